// Undo history of a document: a doubly linked chain of records, oldest first.
// An editing operation is bracketed by Begin and End; in between, the code that
// changes things adds one record per changed thing before changing it.
// Checkpoints separate the operations, so undo and redo move by whole
// operations. The list counts the bytes its records hold and drops the oldest
// operations once the total passes the "UndoBufferSize" setting.
#pragma once

#include "foundation/Installed.h"

#include <cstdint>
#include <memory>
#include <string>

class Project;

// The "UndoBufferSize" setting as undo lists read it: megabytes of history kept
// per document. The shell installs the one that reads the program settings;
// the base answers the setting's default.
class UndoMemoryLimit {
public:
    virtual ~UndoMemoryLimit() = default;
    virtual int32_t Megabytes() { return 25; }
};
extern Installed<UndoMemoryLimit> theUndoMemoryLimit;

// Base of every undo record. The creator sets size to the bytes the record
// holds; the project passed to Undo and Redo owns the list's document.
class UndoObj {
public:
    UndoObj() = default;
    UndoObj(const UndoObj&) = delete;
    UndoObj& operator=(const UndoObj&) = delete;
    virtual ~UndoObj() = default;

    // The operation's menu name.
    virtual const char* GetName() const { return "UndoObj"; }
    virtual bool IsCheckpoint() const { return false; }
    virtual int32_t Undo(Project*) { return 1; }
    virtual int32_t Redo(Project*) { return 1; }

    UndoObj* previous = nullptr;  // null only for the list's head
    UndoObj* next = nullptr;
    int32_t size = 0;
};

// Separates operations. Named "" for the head and for an operation's opening
// checkpoint, the operation's name when it closes one.
class UndoCheckpoint : public UndoObj {
public:
    explicit UndoCheckpoint(const char* name) : name(name ? name : "") {}

    const char* GetName() const override { return "Checkpoint"; }
    bool IsCheckpoint() const override { return true; }

    std::string name;
};

// Detaches the record from its predecessor, destroys it and every record
// after it, and answers the sum of their sizes; null gives 0.
int32_t FreeUndoChain(UndoObj* first);

class UndoList {
public:
    UndoList();
    UndoList(const UndoList&) = delete;
    UndoList& operator=(const UndoList&) = delete;
    ~UndoList();

    // Keeps only the head.
    void Clear();
    // Destroys the redo tail, then links the record after current and makes it
    // current. True when it directly follows the head.
    bool Add(std::unique_ptr<UndoObj> record);
    // Destroys every record after current.
    void DiscardRedo();

    // Opens an operation of that name.
    void Begin(const char* name);
    // Closes the open operation with a checkpoint of its name, then drops the
    // oldest operations beyond the undo buffer size. False, recording nothing,
    // when nothing was added since Begin.
    bool End();

    // Takes back the operation before current; false at the head.
    bool Undo(Project* project);
    // Does the operation after current again; false when there is none.
    bool Redo(Project* project);

    // "Undo <name>" or "Redo <name>" as last shown in the status window.
    const std::string& GetStatusText() const { return statusText; }

    UndoObj* head;      // always a checkpoint
    UndoObj* current;   // newest record in effect; after it the redo tail
    int32_t total = 0;  // bytes held by the chain
    std::string pendingName;
    bool open = false;

private:
    void ShowStatus(const char* prefix, const char* name);
    std::string statusText;
};
