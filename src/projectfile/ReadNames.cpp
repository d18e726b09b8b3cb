#include "projectfile/ReadNames.h"

#include "foundation/NamedItem.h"
#include "projectfile/ProjectReader.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

// Names are compared as C strings everywhere else (the name tree, the
// items' own names): a name the file gives with a zero byte in it is the name
// up to that byte, or two names would be one to the tree and two here.
std::string AsItemName(const std::string& text) { return text.substr(0, text.find('\0')); }

// The ReadNames open now, innermost last.
std::vector<ReadNames*> openNames;

std::string Numbered(const std::string& stem, int64_t number)
{
    char digits[24];
    std::snprintf(digits, sizeof digits, "%02lld", static_cast<long long>(number));
    return stem + digits;
}

}  // namespace

ReadNames::ReadNames(NameTree& tree) : tree_(tree)
{
    std::vector<NamedItem*> items(static_cast<size_t>(tree.Count()));
    int count = 0;
    NameTree::CollectSubtree(tree.root, items.data(), &count, static_cast<int>(items.size()));
    for (int i = 0; i < count; i++) held_[items[size_t(i)]->name] = Holder{items[size_t(i)], {}};
    openNames.push_back(this);
}

ReadNames::ReadNames(NameTree& tree, Joining) : tree_(tree), joinAtOnce_(true) { openNames.push_back(this); }

ReadNames::~ReadNames()
{
    auto at = std::find(openNames.begin(), openNames.end(), this);
    if (at != openNames.end()) openNames.erase(at);
}

ReadNames* ReadNames::Open(const NameTree& tree)
{
    for (auto i = openNames.rbegin(); i != openNames.rend(); ++i)
        if (&(*i)->tree_ == &tree) return *i;
    return nullptr;
}

bool ReadNames::Held(const std::string& name) const
{
    return joinAtOnce_ ? tree_.Find(name.c_str()) != nullptr : held_.count(name) != 0;
}

std::string ReadNames::FreeName(const std::string& stem, int64_t& cursor) const
{
    while (Held(Numbered(stem, cursor))) cursor++;
    return Numbered(stem, cursor);
}

std::string ReadNames::Generate(NamedItem* item, const std::string& base)
{
    std::string name = FreeName(base, generatedCursors_.try_emplace(base, 1).first->second);
    if (joinAtOnce_) generated_[item] = base;
    else held_[name] = Holder{item, base};
    return name;
}

void ReadNames::SetItemName(NamedItem* item, const std::string& name)
{
    if (tree_.Contains(item)) tree_.Rename(item, name.c_str());
    else item->SetName(name.c_str());
}

void ReadNames::Name(NamedItem* item, const std::string& givenName, const char* base, const char* emptyStem)
{
    const std::string fileName = AsItemName(givenName);
    if (joinAtOnce_) {
        NameJoining(item, fileName, base, emptyStem);
        return;
    }
    if (fileName.empty()) {
        SetItemName(item, Generate(item, base));
        return;
    }
    // One look-up for a name not held yet, the usual case: the entry is made
    // by the search itself.
    auto [at, fresh] = held_.try_emplace(fileName);
    if (!fresh && at->second.base.empty()) {
        // A name the file gave an earlier item: this one is renamed.
        std::string stem = fileName;
        while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') stem.pop_back();
        if (stem.empty()) stem = emptyStem;
        at = held_.try_emplace(FreeName(stem, renameCursors_.try_emplace(stem, 0).first->second)).first;
        fresh = true;
        ProjectReader.notices.renamedItems++;
    }
    Holder unnamed;
    if (!fresh) unnamed = std::move(at->second);
    at->second = Holder{item, {}};
    // Entries stay where they are as the map grows: the name is read from it.
    const std::string& name = at->first;
    // An unnamed item took it first: it takes the next name of its kind,
    // the tree letting the name go before this item takes it.
    if (unnamed.item) SetItemName(unnamed.item, Generate(unnamed.item, unnamed.base));
    SetItemName(item, name);
}

void ReadNames::NameJoining(NamedItem* item, const std::string& fileName, const char* base, const char* emptyStem)
{
    // The item is in no tree yet: it is named directly and inserted.
    if (fileName.empty()) {
        item->SetName(Generate(item, base).c_str());
        tree_.Insert(item);
        return;
    }
    // One walk down the tree for a name not held yet, the usual case.
    item->SetName(fileName.c_str());
    if (tree_.Insert(item)) return;
    NamedItem* holder = tree_.Find(fileName.c_str());
    auto made = generated_.find(holder);
    if (made == generated_.end()) {
        // A name the file gave an earlier item: this one is renamed.
        std::string stem = fileName;
        while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') stem.pop_back();
        if (stem.empty()) stem = emptyStem;
        item->SetName(FreeName(stem, renameCursors_.try_emplace(stem, 0).first->second).c_str());
        ProjectReader.notices.renamedItems++;
    } else {
        // An unnamed item took it first: it takes the next name of its kind,
        // the tree letting the name go before this item takes it.
        const std::string holderBase = made->second;
        tree_.Rename(holder, Generate(holder, holderBase).c_str());
    }
    tree_.Insert(item);
}

bool ReadNames::NameAllAtOnce(const std::vector<NamedItem*>& items)
{
    if (!joinAtOnce_) return false;
    for (const NamedItem* item : items)
        if (item->name.empty() || item->name.find('\0') != std::string::npos) return false;
    std::vector<NamedItem*> ascending(items);
    std::sort(ascending.begin(), ascending.end(),
              [](const NamedItem* a, const NamedItem* b) { return CompareNames(a->GetName(), b->GetName()) < 0; });
    // A name given twice fails the tree's insert, as a held one does.
    return tree_.InsertAscending(ascending.data(), ascending.size());
}

bool ReadNames::Move(NamedItem* item, const std::string& givenName)
{
    const std::string newName = AsItemName(givenName);
    if (joinAtOnce_) {
        if (newName.empty() || tree_.Find(newName.c_str())) return false;
        generated_.erase(item);
        SetItemName(item, newName);
        return true;
    }
    if (newName.empty() || held_.count(newName)) return false;
    auto at = held_.find(item->name);
    Holder holder = at != held_.end() && at->second.item == item ? at->second : Holder{item, {}};
    if (at != held_.end() && at->second.item == item) held_.erase(at);
    holder.base.clear();
    held_[newName] = holder;
    SetItemName(item, newName);
    return true;
}
