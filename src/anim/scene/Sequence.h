// Sequence: the keyed motion of one figure. For every bone axis the figure
// lets rotate, a joint angle holds a track of the bone's rotation about that
// axis in degrees over the sequence's own frames. The sequence knows its
// figure by name and binds to the project's figure of that name; its joint
// angles bind to the figure's bones by bone name. A joint angle whose bone is
// gone or whose axis is no longer enabled survives only while its track
// holds keys.
//
// The timeline: the sequence track is the root of the joint-angle tracks'
// chain and its length follows the frame count (at least 1 frame); the item
// row is the root of the joint-angle rows.
#pragma once

#include "anim/scene/JointAngle.h"
#include "anim/tracks/Track.h"
#include "model/EditableScreen.h"
#include "model/ItemListNode.h"

#include <cstdint>
#include <string>

class Bone;
class Figure;
class KeyframeClipboard;
class TrackVarBone;

class Sequence : public EditableScreen {
public:
    // 40 frames, play range 0..39, figure name "unknown", no joint angles.
    explicit Sequence(const char* name);
    ~Sequence() override;

    // ---- EditableScreen ----
    // The sequence track and the item row take the name too.
    const char* SetName(const char* text) override;
    int GetScreenKind() override { return SCREEN_SEQUENCE; }
    const char* GetClassName() override { return "Sequence"; }
    int32_t GetFrameCount() override { return frameCount; }
    void SetFrameRange(int32_t first, int32_t last) override { playFirst = first, playLast = last; }
    void GetFrameRange(int32_t* first, int32_t* last) override;
    // The sequence row's flag and the figure's selection; how many were set.
    int DeselectAll() override;
    // Keys in the selected range (or at the current frame) of the selected
    // joint-angle tracks.
    int CountSelectable(int mode) override;
    Animatable* GetItems() override;
    void SetCurrentFrame(int32_t frame) override { SetCurrentFrame(frame, 0, false); }
    int32_t GetCurrentFrame() override { return currentFrame; }
    bool GetKeyRange(int32_t* first, int32_t* last) override;
    void RecomputeTracks() override;
    int GetBounds(float* box, const Float4x4* matrix, int mode, int flag1, int flag2) override;
    int CheckRenderRebuild() override;
    void Draw(Draw3D* drawer, int shadingMode, int pass) override;
    void ResolveMaterials(Project*) override {}
    void ResolveObjectReferences(Project*) override {}
    void ResolveFigureReferences(Project* project) override;
    void ResolveSequenceReferences(Project*) override {}
    void RenameFigureReference(Project* project, const char* oldName, const char* newName) override;
    // 1 without a figure (asking about it while *keepAsking), else 0.
    int ReportMissingReferences(bool* keepAsking) override;
    // 1 when the referenced item is the sequence's figure (asking while *ask).
    int CountObjectReferences(NamedItem* referenced, bool* ask) override;
    int CountMaterialReferences(Material*, bool*) override { return 0; }
    void DropDanglingObjectReferences(Project*) override {}

    // ---- Frames ----
    // Below 1: no frames, no selection, every track 1 frame long. Otherwise
    // the play range and the selection are cut to the new last frame (a play
    // range that ended at the old last frame ends at the new one).
    // A count past kMaxFrameCount (anim/curves/Knots.h) is taken as that.
    void SetFrameCount(int32_t count);
    // Whether the arguments differ from the stored range; first > last clears it.
    bool SetSelectedFrameRange(int32_t first, int32_t last);
    // Mode 2 poses without invalidating the windows.
    void SetCurrentFrame(int32_t frame, int32_t mode, bool force);

    // ---- The figure and the joint angles ----
    // Adds a joint angle for every enabled axis of the figure that has none
    // yet, binds and prunes the list, and rebuilds the rows.
    void SetFigure(Figure* figure);
    // Deletes the joint angles whose bone is missing or axis disabled and
    // whose track holds no keys.
    void PruneJointAngles();
    JointAngle* FindJointAngle(const char* boneName, char axisLetter);
    // A deep copy of the joint angles for undo records; the caller owns it.
    JointAngle* CopyJointAngles() const;
    // Each saved track and default angle goes back to the joint angle of the
    // same bone and axis; then the rows, the tracks and the pose follow.
    void RestoreJointAngles(const JointAngle* saved);

    // ---- Rows ----
    void BuildTrackTree();
    void LayoutTrackRows();
    // The track window shows the sequence's rows.
    void ShowInTrackWindow();
    // Tree, key marks, tree again.
    void RebuildTrackRows();
    // The selection of the rows follows the sequence and the bones; how many
    // flags changed.
    int32_t SyncTrackRowSelection();

    // ---- Keys ----
    // The current value of every joint-angle track (the selected ones unless
    // all) keyed at the current frame; how many.
    int32_t KeyAllJointAngles(bool all);
    // False when the track is no bone joint track or has no key at the frame.
    bool DeleteJointKey(Track* track, int32_t frame);
    // The keys of the selected tracks in the selected range (or at the
    // current frame); how many.
    int32_t DeleteSelectedKeys();
    // The keys of the selected tracks in the selected range (or at the
    // current frame), as float tracks named after the bone with the axis
    // letter. The clipboard is cleared only when there is something to copy.
    void CopyKeys(KeyframeClipboard* clipboard);
    // Copied tracks land at the current frame on the joint angles of their
    // bone and axis, cut at the last frame; tracks copied from scene
    // elements carry no axis letter and land nowhere.
    void PasteKeys(KeyframeClipboard* clipboard);
    // Frames inserted or deleted at a frame in every joint-angle track (the
    // selected ones unless all); keys pushed past the last frame are deleted.
    // How many tracks.
    int32_t InsertFrames(int32_t at, int32_t count, bool all);
    int32_t DeleteFrames(int32_t at, int32_t count, bool all);

    // ---- The figure's pose ----
    int32_t SkinFigure();
    int32_t PoseFigure();
    // The root when active, else the first active bone below it.
    bool GetFirstActiveBone(Bone** out);

    int32_t frameCount = 0;
    int32_t currentFrame = 0;
    int32_t selectedFirst = -1, selectedLast = -1;
    int32_t playFirst = -1, playLast = -1;
    bool sequenceRowSelected = false;
    // The figure's name a sequence made without one holds.
    static constexpr const char* kNoFigureName = "unknown";
    std::string figureName = kNoFigureName;
    Figure* figure = nullptr;
    Track sequenceTrack{CK_SUMMARY};
    ItemListNode itemRow;
    JointAngle* jointAngles = nullptr;  // owned list

private:
    // The selected range, or the current frame alone.
    void KeyRange(int32_t* first, int32_t* last) const;
    // The joint-angle tracks with a curve (the selected ones unless all).
    template <typename F>
    int32_t ForEachCurveTrack(bool all, F f);
};

// The track window's row layout for a shown sequence; other documents are
// left alone.
void LayoutSequenceTrackRowsHook(EditableScreen* document);
