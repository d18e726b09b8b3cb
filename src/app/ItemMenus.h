// Menu entries that follow the data of the open projects: the Window menu's
// projects, the Object, Figure, Sequence and Scene menus' items (one submenu
// per folder name) and the object editor's Morph Targets submenu. The project
// code decides when they change and calls these, through its hooks.
#pragma once

#include <cstdint>

class EditableScreen;
class MorphTarget;
namespace plat {
struct Menu;
}

// The Window menu: one entry per open project after its fixed part.
bool AddWindowMenuItem(const char* text, int32_t id);
// Keeps the entry's check mark.
bool RenameWindowMenuItem(const char* text, int32_t id);
bool RemoveWindowMenuItem(int32_t id);
bool CheckWindowMenuItem(int32_t id, bool checked);

// The item menu of a screen kind (0 object, 1 figure, 2 sequence, 3 scene) and
// the position where its items start (8, or 9 in the Scene menu); null and 0
// for another kind.
plat::Menu* ItemMenuOf(int kind);
int ItemMenuFirstPosition(int kind);

// Add appends at the end of the menu (not into a folder) and redraws the bar;
// rename finds the entry by id, folders included, and keeps its check mark;
// remove deletes it and redraws. An id of 0 (a document past its kind's id
// block) has no entry: nothing happens.
bool AddItemMenuEntry(int kind, const char* text, int32_t id);
bool RenameItemMenuEntry(int kind, const char* text, int32_t id);
bool RemoveItemMenuEntry(int kind, int32_t id);
// Checks or unchecks an item's entry; position, when above 0, is the item's
// folder position, whose submenu entry follows the same mark.
bool CheckItemMenuEntry(int kind, int32_t id, int32_t position, bool checked);
// Empties the menu from its first item position on and fills it again.
void RebuildItemMenu(int kind, EditableScreen* first, EditableScreen* current);

bool AddObjectMenuItem(const char* text, int32_t id);
bool RenameObjectMenuItem(const char* text, int32_t id);
void RebuildObjectMenu(EditableScreen* first, EditableScreen* current);
bool AddFigureMenuItem(const char* text, int32_t id);
bool RenameFigureMenuItem(const char* text, int32_t id);
bool RemoveFigureMenuItem(int32_t id);
void RebuildFigureMenu(EditableScreen* first, EditableScreen* current);
bool AddSequenceMenuItem(const char* text, int32_t id);
bool RenameSequenceMenuItem(const char* text, int32_t id);
bool RemoveSequenceMenuItem(int32_t id);
void RebuildSequenceMenu(EditableScreen* first, EditableScreen* current);
bool AddSceneMenuItem(const char* text, int32_t id);
bool RenameSceneMenuItem(const char* text, int32_t id);
bool RemoveSceneMenuItem(int32_t id);
void RebuildSceneMenu(EditableScreen* first, EditableScreen* current);

// Fills an item menu from firstPosition on: one submenu per distinct folder
// name (sorted byte by byte, so case tells names apart) holding its items in
// list order, then the items without a folder. Each item's folder position is
// written; the current item's entry, and its folder's, are checked.
void BuildItemMenu(plat::Menu* menu, EditableScreen* first, EditableScreen* current, int firstPosition);

// The Morph Targets submenu: "&New ..." and, with targets, the edit entries,
// "-- None --" and one entry per target ("&0 " to "&9 " before the first ten
// names).
void RebuildMorphTargetMenu(MorphTarget* first);
// Its enables and check marks for count targets and the current one's number
// (0: none).
void UpdateMorphTargetMenu(int32_t count, int32_t current);

// Hands these to the project and object code; the removal takes them back.
void InstallProjectMenuHooks();
void RemoveProjectMenuHooks();
