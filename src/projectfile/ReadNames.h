// The names of one list a read fills item by item (the bones of a figure, the
// elements of a scene), where the file's own names come first:
// - an item the file names keeps that name, unless an item it named before
//   holds it: then it is renamed as AddReadItem renames (the name without its
//   trailing digits, or the empty stem for none left, then the first free
//   "%02d" from 00), and counted for the read's notice;
// - an item the file leaves unnamed takes the first free name of its kind
//   (base then "%02d" from 01), and gives it up for the next free one when an
//   item the file names later brings that name.
// So a reference by name in the file finds the first item the file gave that
// name, and an item's name never depends on what follows it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class NameTree;
class NamedItem;

class ReadNames {
public:
    // Over the tree the list's items join (the reader inserts them); the items
    // it holds already keep their names. Open until destroyed: chunk readers
    // inside find it through Open.
    explicit ReadNames(NameTree& tree);
    // The same over a list whose items join the tree as they are named (the
    // bones of a figure): Name inserts each item, which must be in no tree.
    // The tree itself tells which names are held, and only the items holding
    // a name made here are kept apart: a large list is named without a
    // second index of every name, mostly in one walk down the tree each.
    enum class Joining { AtOnce };
    ReadNames(NameTree& tree, Joining);
    ~ReadNames();
    ReadNames(const ReadNames&) = delete;
    ReadNames& operator=(const ReadNames&) = delete;

    // The innermost ReadNames open over tree, or null.
    static ReadNames* Open(const NameTree& tree);

    // Gives the item its name: fileName when the file gave one (empty: none),
    // else a name of base. emptyStem stands for a renamed name of digits
    // alone.
    void Name(NamedItem* item, const std::string& fileName, const char* base, const char* emptyStem);
    // Items the file names, each holding its name (as the file gives it,
    // not empty), named as Name names them in turn when the items join at
    // once and no name among them is held or given twice: they join the
    // tree together, in one walk down it. False, with nothing changed,
    // otherwise (the caller names them one by one).
    bool NameAllAtOnce(const std::vector<NamedItem*>& items);
    // The item, holding oldName, takes newName when no item holds it; false
    // (nothing changed) otherwise.
    bool Move(NamedItem* item, const std::string& newName);

private:
    struct Holder {
        NamedItem* item = nullptr;
        std::string base;  // empty for a name the file gave
    };
    // A free name of base for the item, which holds it from now on.
    std::string Generate(NamedItem* item, const std::string& base);
    // The item's name set, through the tree when the tree holds it.
    void SetItemName(NamedItem* item, const std::string& name);

    // Whether an item holds the name, when the items join at once.
    bool Held(const std::string& name) const;
    void NameJoining(NamedItem* item, const std::string& fileName, const char* base, const char* emptyStem);
    // The first free name of the stem numbered from the cursor, which stays
    // on it (the name is held from now on).
    std::string FreeName(const std::string& stem, int64_t& cursor) const;

    NameTree& tree_;
    const bool joinAtOnce_ = false;
    std::unordered_map<std::string, Holder> held_;
    // When the items join at once: the items holding a name made here, with
    // the base it was made of.
    std::unordered_map<const NamedItem*, std::string> generated_;
    // Per base (unnamed) and per stem (renamed): the number the search for a
    // free name goes on from. Names only join while the list is read.
    std::map<std::string, int64_t> generatedCursors_;
    std::map<std::string, int64_t> renameCursors_;
};
