// The dialogs of the figure editor: a bone's settings and influence, an IK
// chain, the bone to insert, the weight brush, the default joint limits of
// new bones and the user attributes of a document (the object to attach is
// picked from a list: PickListDialogs.h).
//
// Each launcher fills a subject with the values the dialog edits and runs
// the dialog by its template name; the subject's values are written back on
// OK only. Until the dialogs themselves are built the installed responder
// answers for them (a test plays the user on the subject); without one the
// dialog is cancelled.
#pragma once

#include "dialogs/UserAttributeDialog.h"

#include <string>

class AttributeTree;
class Bone;
class Figure;
class IKChain;

// "EditBone" and "EditBoneInfluence": the responder changes the bone itself.
struct BoneDialogSubject {
    Figure* figure = nullptr;
    Bone* bone = nullptr;
    bool nameChanged = false;
};
int RunBoneDialog(Figure* figure, Bone* bone, bool* nameChanged = nullptr);
int RunBoneInfluenceDialog(Figure* figure, Bone* bone, bool* nameChanged = nullptr);

// "EditIKChain": the chain's start and end bone and name; whether "Delete"
// was pressed.
struct IKChainDialogSubject {
    Figure* figure = nullptr;
    IKChain* chain = nullptr;
    std::string name;
    Bone* startBone = nullptr;
    Bone* endBone = nullptr;
    bool rotateChildren = false;
    bool deletePressed = false;
};
// On OK the chain takes the bones and the option; a new chain takes the name
// as it is, while a chain of the figure is renamed through the figure.
int RunEditIKChainDialog(Figure* figure, IKChain* chain, bool* deletePressed);

// "EditInsertBone": name (proposed: the figure's next free name), length
// and whether the bone goes between the current bone and its parent.
struct InsertBoneSubject {
    Figure* figure = nullptr;
    Bone* bone = nullptr;
    std::string name;
    float length = 10.0f;
    bool asParent = false;
};
int RunInsertBoneDialog(Figure* figure, Bone* bone, std::string* name, float* length, bool* asParent);

// "EditBoneWeightBrush": WeightBrushStrength and WeightBrushRadius.
struct WeightBrushSubject {
    float strength = 0.1f;
    float radius = 25.0f;
};
int RunBoneWeightBrushDialog();

// "EditBoneDefault": the joint limits new bones get (X, Y, Z) and the
// default bone diameter.
struct DefaultJointSettingsRecord {
    bool enabled[3] = {true, true, true};
    bool restricted[3] = {false, false, false};
    int minimum[3] = {0, 0, 0};
    int initial[3] = {0, 0, 0};
    int maximum[3] = {0, 0, 0};
    float diameter = 1.0f;
};
extern DefaultJointSettingsRecord DefaultJointSettings;
struct BoneDefaultSubject {
    Figure* figure = nullptr;
    DefaultJointSettingsRecord settings;
};
int RunBoneDefaultDialog(Figure* figure);
