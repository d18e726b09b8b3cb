// Controller: animates one named channel of a scene element ("position",
// "fov", "joint.arm-X", ...). It owns the channel's track with its key curve
// and its row in the item list, and holds the three callbacks through which
// the value reaches the element. Its value comes from the track's curve or
// from an expression script. Figure elements attach sequence frame ranges to
// joint controllers; snapshots keep a channel's state for undo.
//
// An element owns its controllers as one list in creation order, chained
// through the NamedItem next links; the free functions below walk such a list.
#pragma once

#include "anim/tracks/ChannelValue.h"
#include "anim/tracks/ControllerScript.h"
#include "anim/tracks/TrackVariable.h"
#include "foundation/NamedItem.h"
#include "model/ItemListNode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Bone;
class ChannelGroup;
class Controller;
class Element;
class Scene;

// The key dialogs of a channel, which the dialogs install: point3 and
// rotation keys in the dialog of the template "EditKeyPoint3", float and bool
// keys in "EditKeyFloat". The result is 1 when the user confirmed a change;
// the base opens nothing and answers 0.
class ControllerKeyDialogs {
public:
    virtual ~ControllerKeyDialogs() = default;
    virtual int32_t Run(const char* templateName, Element* element, Scene* scene, Controller* controller,
                        int32_t frame)
    {
        (void)templateName;
        (void)element;
        (void)scene;
        (void)controller;
        (void)frame;
        return 0;
    }
};
extern Installed<ControllerKeyDialogs> theControllerKeyDialogs;

// A frame range a sequence reference attached to the channel; ends included.
struct SequenceRange {
    int32_t start = 0, end = 0;
};

class Controller : public NamedItem {
public:
    // A value controller: its track is a curve channel of the type.
    Controller(const char* name, Element* element, int32_t type, ChannelApply apply, ChannelGet get,
               ChannelSet set);
    // A bone-joint controller: its track is the joint-angle channel of the bone axis.
    Controller(const char* name, Element* element, int32_t type, ChannelApply apply, ChannelGet get,
               ChannelSet set, Bone* bone, int32_t axis);
    ~Controller() override;

    // Stores the full name.
    const char* SetName(const char* text) override;
    NamedItem* GetSubItems() override { return nullptr; }
    Controller* Next() const { return static_cast<Controller*>(next); }

    // Full name, NamedItem name, short name (after the first dot that has
    // something after it), and the track's and the row's names.
    void SetNames(const char* text);
    bool RenameBone(const char* oldName, const char* newName);

    bool Select();
    // 1 when it was selected, plus the keys deselected, plus 1 when its row was.
    int32_t Deselect();

    // Keys; each lengthens the track to reach the frame.
    void SetPointKey(int32_t frame, const Point3& value);
    void SetRotationKey(int32_t frame, const Quaternion& value);
    void SetBoolKey(int32_t frame, int32_t value);
    // A key at frame 0 of the value's type.
    void SetInitialKey(const ChannelValue& value);
    // Sets the key bit of the frame in the track and its parent row.
    void MarkKeyFrame(int32_t frame);
    // Opens the key dialog of the channel type at the frame; its result.
    int32_t EditKey(Scene* scene, int32_t frame);

    // The track takes the curve (and owns it); its other curves are deleted.
    void SetBezier(std::unique_ptr<Bezier> curve, int32_t type);
    void SetBezierQ(std::unique_ptr<BezierQ> curve);
    void SetBezierB(std::unique_ptr<BezierB> curve);
    // The new track takes the old one's click commands and the open value.
    void ReplaceTrack(std::unique_ptr<TrackVariable> replacement);

    // Keeps one range per (start, end); the newest first.
    void AddSequenceRange(int32_t start, int32_t end);
    bool RemoveSequenceRange(int32_t start, int32_t end);
    // Keys of the curve outside every range: those the project file stores.
    int32_t CountStoredKeys() const;

    // The channel's state for undo.
    std::unique_ptr<class ControllerSnapshot> TakeSnapshot();

    // Values at a frame: the expression's when one is usable (its failure
    // value when the run fails), else the track's, as the track reads it: an
    // expression kept but unusable leaves the curve in charge. False, with
    // out untouched, when the channel has another type.
    bool GetPointValue(int32_t frame, Point3& out);
    bool GetRotationValue(int32_t frame, Quaternion& out);
    bool GetFloatValue(int32_t frame, float& out);
    bool GetBoolValue(int32_t frame, int32_t& out);
    // The least and greatest value over the frames: the point curve's bounds,
    // or those of the expression's values, cached until the expression or the
    // frame count changes. (0, 0, 0) for both without frames or a curve.
    void GetValueRange(Point3& minimum, Point3& maximum);

    // Replaces the expression; null removes it. A text that does not compile
    // or that would make the element depend on itself is kept but unused:
    // false, with the script's error line (-1 when it compiled) when asked.
    bool SetExpression(const char* text, int32_t* errorLine);
    // Sets "$name = value;" for the value and answers the expression text,
    // or null when it is unusable.
    const char* MakeDefaultExpression(const ChannelValue& value);
    // False (with a notice) when a channel the expression reads leads back
    // to the controller's own element.
    bool CheckExpressionDependencies();
    // Gives each channel the script reads its value at the frame.
    bool BindExpressionInputs(int32_t frame);
    // The expression's value at a frame; false, with 0, 0.0, (0, 0, 0) or the
    // identity in out, without a usable expression or while the expression is
    // already being evaluated (two expressions reading each other).
    bool EvalFloatExpression(float& out, int32_t frame);
    bool EvalPointExpression(Point3& out, int32_t frame);
    bool EvalRotationExpression(Quaternion& out, int32_t frame);
    bool EvalBoolExpression(int32_t& out, int32_t frame);
    // The same, answering the value alone.
    float EvalFloatExpression(int32_t frame);
    Point3 EvalPointExpression(int32_t frame);
    Quaternion EvalRotationExpression(int32_t frame);
    int32_t EvalBoolExpression(int32_t frame);
    // Evaluates a value-only controller's expression into userValue; false
    // without a usable expression.
    bool RunValueOnlyExpression(int32_t frame);
    // Renames "$joint.old" to "$joint.new" in the text where old ends at a
    // character that cannot continue an identifier.
    void RenameJointReferences(const char* oldText, const char* newText);
    // Forgets the expression: text, script and the track's expression state.
    void ClearExpression();
    bool ExpressionUsable() const { return hasExpression && expressionCompiled && expressionScript; }
    // Drops the dependency links the script's references made.
    void RemoveExpressionDependencies();

    std::string fullName;
    std::string shortName;
    bool selected = false;
    bool locked = false;
    bool angleChannel = false;
    std::unique_ptr<TrackVariable> track;
    std::unique_ptr<ItemListNode> listNode;
    Element* element = nullptr;
    void* userField = nullptr;
    int32_t frameCount = 0;
    int32_t channelType = CT_FLOAT;
    ChannelApply apply = nullptr;
    ChannelGet get = nullptr;
    ChannelSet set = nullptr;
    std::vector<SequenceRange> sequenceRanges;
    bool hasExpression = false;
    bool expressionCompiled = false;
    std::unique_ptr<ControllerScript> expressionScript;
    std::string expressionText;
    Point3 rangeMin, rangeMax;
    std::vector<Point3> valueCache;
    bool valuesChanged = true;
    float scale = 1.0f;
    bool valueOnly = false;
    ChannelValue userValue;
    bool isBoneJoint = false;
    Bone* bone = nullptr;
    int32_t axis = 0;
    bool hasOpenValue = false;
    float openValue = 0.0f;
    // Set while the expression runs: a read that comes back to it fails.
    bool evaluating = false;

private:
    void Init(const char* name);
    // Binds the inputs and runs the script; false without a usable
    // expression or on a read that comes back to this one.
    bool RunExpression(int32_t frame);
};

// The saved state of one channel: a copy of its curve, its value at frame 0
// (or what the element's get callback gave), its expression and its lock.
class ControllerSnapshot {
public:
    // A channel without controller: point3 with zero values, no curves.
    ControllerSnapshot(const char* name, ChannelSet set);

    // Puts the state back into the element's channel: the curve, or the value
    // through the set callback when there is none (the controller then goes).
    bool Restore(void* unused, Element* element, void* user);

    std::string name;
    ChannelValue value;
    ChannelSet set = nullptr;
    std::unique_ptr<Bezier> pointCurve;
    std::unique_ptr<BezierQ> rotationCurve;
    std::unique_ptr<BezierB> boolCurve;
    bool locked = false;
    bool hasExpression = false;
    std::string expressionText;
    bool hasOpenValue = false;
};

// Links each element the controller's expression reads (by name in the
// scene's tree) as a source of the dependent element, so that the scene
// evaluates it first.
void AddExpressionDependencies(Controller* controller, Scene* scene, Element* dependent);
// The text with every character but a digit, a letter, '_' and '.' made '_':
// how a channel name reads in an expression.
std::string ExpressionIdentifier(const std::string& name);

// The first controller of the list whose full name is the text, or null.
Controller* FindController(Controller* list, const char* fullName);

// A controller list by full name, for work that looks up or appends many
// channels at once: each lookup finds what FindController would, without
// walking the list, and appending needs no walk to the list's end either.
// It stays true while the list changes only through ListAppended; a list
// changed otherwise is read again with Rebuild.
class ControllerIndex {
public:
    explicit ControllerIndex(Controller* list) { Rebuild(list); }
    void Rebuild(Controller* list);
    Controller* Find(const std::string& fullName) const;
    // The list's last controller, null for an empty list.
    Controller* Last() const { return last; }
    // The controller was linked after Last().
    void ListAppended(Controller* c);

private:
    std::unordered_map<std::string, Controller*> byName;
    Controller* last = nullptr;
};
// Every controller gives its element its value at the frame.
void ApplyControllers(Controller* list, int32_t frame);
int32_t SelectControllers(Controller* list);
int32_t DeselectControllers(Controller* list);
int32_t SetControllersFrameCount(Controller* list, int32_t frames);
// Each track takes its controller's open value and recomputes.
void RefreshControllerTracks(Controller* list);
// Writes the sequence ranges into the tracks' flag bytes: 2 at a start, 4 at
// an end, 6 inside, 8 for a one-frame range. Frames below 0 are left out.
void MarkControllerRanges(Controller* list);
// Bone-joint controllers with a bone go first, ordered by the bone's folder,
// its name and the axis; the others keep their order behind them.
void SortJointControllers(Controller** head);
// Links the controllers' tracks into a row chain: joint controllers after
// their bone's group row, the others in front of rows. The new first row.
Track* LinkControllerTrackRows(Controller* list, Track* rows, Track* parent,
                               std::vector<std::unique_ptr<ChannelGroup>>* groups);
// Appends the controllers' item rows under the parent row (joint controllers
// under their bone's group row).
void LinkControllerListNodes(Controller* list, ItemListNode* parent, std::vector<std::unique_ptr<ChannelGroup>>* groups);

// The row group of a bone's folder in its figure element, -1 when none; and
// the bone's folder.
int32_t BoneRowGroup(const Bone* bone);
const char* BoneFolder(const Bone* bone);
