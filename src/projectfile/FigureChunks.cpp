// The figure chunk: the bone tree with joint limits, influence volumes and the
// bones' components, the named objects with their painted weights, the IK
// chains, and the hooks through which whole-project and partial files read
// and write figures.
#include "projectfile/FigureChunks.h"

#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/IKChain.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "draw/Material.h"
#include "model/ComRec.h"
#include "model/Object.h"
#include "model/Project.h"
#include "projectfile/ChunkHelpers.h"
#include "projectfile/ChunkTrail.h"
#include "projectfile/ObjectChunks.h"
#include "projectfile/ProjectKeywords.h"
#include "projectfile/ReadNames.h"
#include "projectfile/RecordCursor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

NamedObjectCom* AsNamed(ComRec* c) { return c && c->kind == SHAPE_NAMED ? static_cast<NamedObjectCom*>(c) : nullptr; }

// The bones of the figure, parents before children.
std::vector<Bone*> AllBones(Figure* figure)
{
    std::vector<Bone*> bones;
    Bone::CollectBones(bones, figure->root, false);
    return bones;
}

template <class F>
void ForEachNamedObject(Figure* figure, F f)
{
    for (Bone* b : AllBones(figure))
        for (ComRec* c = b->components; c; c = static_cast<ComRec*>(c->next))
            if (NamedObjectCom* named = AsNamed(c)) f(named);
}

// Appends at the tail the reader keeps: a bone of many components or children
// must not walk its list for each one it reads.
template <class T>
void AppendAt(T*& head, T*& tail, T* item)
{
    item->next = nullptr;
    if (tail) tail->next = item;
    else head = item;
    tail = item;
}

template <class T>
T* LastOf(T* head)
{
    while (head && head->next) head = static_cast<T*>(head->next);
    return head;
}

// A component read in a bone joins the figure's component names (a missing
// or taken name gets the kind's first free one) and the bone's list.
void AttachComponent(Figure* figure, Bone* bone, ComRec*& tail, ComRec* c)
{
    if (c->name.empty() || figure->componentNames.Find(c->GetName()))
        c->SetName(figure->componentNames.UniqueName(c->GetKindName()).c_str());
    figure->componentNames.Insert(c);
    AppendAt(bone->components, tail, c);
    if (NamedObjectCom* named = AsNamed(c)) {
        named->figure = figure;
        named->ownerBone = bone;
    }
}

// The names of the figure's bones while its chunk is read: the one open,
// or, for a bone chunk read alone, one made for it.
class BoneNames {
public:
    explicit BoneNames(Figure* figure) : names_(ReadNames::Open(figure->boneNames))
    {
        if (!names_) names_ = &own_.emplace(figure->boneNames, ReadNames::Joining::AtOnce);
    }
    ReadNames& operator*() { return *names_; }

private:
    std::optional<ReadNames> own_;
    ReadNames* names_;
};

// The root takes the name of its chunk unless another bone holds it.
void RenameRoot(Figure* figure, Bone* root, const std::string& name)
{
    if (name.empty() || name == root->name) return;
    (*BoneNames(figure)).Move(root, name);
}

// A new bone of a bone chunk: named by the file's rules for names (ReadNames:
// a taken name is renamed and told, an unnamed bone gets "bone%02d") and
// entered in the figure's bone names, which the names read join at once.
// Colours are given once the tree is read.
void RegisterReadBone(Figure* figure, Bone* bone, const std::string& name)
{
    bone->figure = figure;
    (*BoneNames(figure)).Name(bone, name, "bone", "bone");
}

bool ReadInfluence(Bone* bone)
{
    if (!ExpectOpenBrace()) return false;
    float v[6];
    for (float& value : v)
        if (!ReadFloat(&value)) return false;
    if (!ExpectCloseBrace()) return false;
    // An invalid volume leaves the one the bone has, flagged as edited all
    // the same.
    bone->MarkInfluenceEdited();
    BoneInfluence r;
    r.baseOffset = v[0];
    r.baseInner = v[1];
    r.baseOuter = v[2];
    r.endOffset = v[3];
    r.endInner = v[4];
    r.endOuter = v[5];
    bone->SetInfluence(r);
    return true;
}

// Weight tables index the weighted-by list: a name dropped from the list
// takes its slots with it, and the later indices move down.
void DropMissingWeightBones(Figure* figure)
{
    ForEachNamedObject(figure, [figure](NamedObjectCom* named) {
        const auto count = static_cast<int32_t>(named->weightedByNames.size());
        std::vector<int32_t> index(static_cast<size_t>(count), -1);
        int32_t kept = 0;
        for (int32_t j = 0; j < count; j++)
            if (figure->FindBone(named->weightedByNames[static_cast<size_t>(j)].c_str())) index[static_cast<size_t>(j)] = kept++;
        if (kept < count) {
            for (auto& table : named->weightTables)
                for (int32_t& b : table->bones) b = b >= 0 && b < count ? index[static_cast<size_t>(b)] : -1;
        }
    });
    figure->root->DropMissingWeightBones(figure);
    // Slots naming no bone of the list (a damaged file) go, the rest of the
    // point renormalised.
    ForEachNamedObject(figure, [](NamedObjectCom* named) { named->ValidateWeightTables(); });
}

const char* SolverName(int32_t kind)
{
    switch (kind) {
    case IK_SOLVER_JACOBIAN_TRANSPOSE: return "jacobiantranspose";
    case IK_SOLVER_MONTE_CARLO: return "montecarlo";
    default: return "jacobianinverse";
    }
}

int32_t SolverKind(const std::string& name)
{
    if (name == "jacobianinverse") return IK_SOLVER_JACOBIAN_INVERSE;
    if (name == "montecarlo") return IK_SOLVER_MONTE_CARLO;
    return IK_SOLVER_JACOBIAN_TRANSPOSE;
}

}  // namespace

// ---------------------------------------------------------------- figure

Figure* ReadFigure(Project* project)
{
    std::string name;
    if (!ReadDocumentOpening(&name)) return nullptr;
    auto figure = std::make_unique<Figure>(name.c_str());
    // Each bone joins the figure's names as soon as it is named.
    ReadNames boneNames(figure->boneNames, ReadNames::Joining::AtOnce);
    UnnamedMaterialList unnamed;
    Project* outer = ProjectBeingRead;
    ProjectBeingRead = project;
    ReadChunkRest([&](int32_t keyword) {
        switch (keyword) {
        case KW_BONE:
            AdvanceToken();
            ReadBone(figure.get(), nullptr, 0, &unnamed);
            return true;
        case KW_MATERIAL:
            AdvanceToken();
            if (Material* material = ReadMaterial(&unnamed)) {
                if (!unnamed.Contains(material)) figure->AddMaterial(std::unique_ptr<Material>(material));
            }
            return true;
        case KW_IKCHAIN:
            AdvanceToken();
            ReadIKChain(figure.get());
            return true;
        default: return ReadDocumentKey(keyword, figure.get());
        }
    });
    ProjectBeingRead = outer;
    unnamed.HoldAll();
    if (!unnamed.materials.empty()) NameUnnamedMaterials(figure.get(), &unnamed);
    if (!ReadIsGood()) return figure.release();
    Bone* root = figure->root;
    if (figure->HoldsComponents()) {
        DropMissingWeightBones(figure.get());
        root->ResolveWeightBones(figure.get());
    }
    root->AssignChildColors();
    // Every bone's drawing shapes from its length and diameter.
    root->SetDiameter(root->diameter);
    figure->ResolveMaterials(project);
    return figure.release();
}

void WriteFigure(Figure* figure)
{
    WriteDocumentOpening(KW_FIGURE, figure);
    for (Material* m = figure->materials; m; m = m->next) WriteMaterial(m);
    if (figure->root) WriteBone(figure->root);
    for (IKChain* c = figure->ikChains; c; c = static_cast<IKChain*>(c->next))
        if (c->startBone && c->endBone) WriteIKChain(c);
    CloseChunkOnNewLine();
}

void ReadFigureDocument(Project* project)
{
    AdvanceToken();
    std::unique_ptr<Figure> figure{ReadFigure(project)};
    if (!figure || !ReadIsGood()) return;
    if (!AddReadItem(project->figures, figure.get(), "figure")) return;
    // The first figure of the file is the one the figure editor shows.
    if (!project->currentFigure) project->currentFigure = figure.get();
    figure.release();
}

void WriteFigureDocument(EditableScreen* document) { WriteFigure(static_cast<Figure*>(document)); }

void MarkFigureDependencies(Project* project, EditableScreen* document)
{
    auto* figure = static_cast<Figure*>(document);
    if (!figure->root) return;
    // The objects the named objects show, with what their components use.
    figure->root->MarkReferencedObjects();
    for (NamedItem* item = project ? project->objects.first : nullptr; item; item = item->next)
        if (item->tag) MarkObjectDependencies(project, static_cast<EditableScreen*>(item));
    for (Bone* b : AllBones(figure)) {
        for (ComRec* c = b->components; c; c = static_cast<ComRec*>(c->next)) {
            c->MarkTexturesUsed();
            c->MarkMaterialsUsed(true);
        }
    }
}

void ResolveReadFigures(Project* project)
{
    for (NamedItem* item = project->figures.first; item; item = item->next) {
        auto* figure = static_cast<Figure*>(item);
        figure->ResolveObjectReferences(project);
        figure->ResolveMaterials(project);
        figure->PrepareIKChains();
        figure->UpdateBoneMatrices();
    }
}

// ------------------------------------------------------------------ bones

namespace {

// Leaf bones in the plain form the writer gives them, parsed straight from
// the bytes: `{ "name" length { 2 } }`, a diameter chunk after the length or
// not. A flat figure is almost all such bones, and reading them token by
// token cost most of its read. Anything else (another chunk in the bone, no
// name, a string with escapes, a number in another form, a comment) fails,
// and the token reader takes that bone from its keyword, giving the same
// values and reporting errors where they stand.
class PlainBoneParser {
public:
    // Bytes enough for a few hundred bones at once.
    static constexpr int32_t kWindow = 16 << 10;

    struct PlainBone {
        std::string_view name;
        float length = 0.0f;
        float diameter = 0.0f;
        bool diameterGiven = false;
    };

    PlainBoneParser(const unsigned char* bytes, int32_t length, bool lineEndsAreBlanks)
        : bytes_(bytes), length_(length), lineEndsAreBlanks_(lineEndsAreBlanks), cursor_(bytes, length, 0, lineEndsAreBlanks)
    {
    }

    int32_t Position() const { return cursor_.Position(); }

    // A bone chunk from its "{" to its "}".
    bool Bone(PlainBone* bone)
    {
        RecordCursor& c = cursor_;
        if (!c.Take('{') || c.Peek() != '"') return false;
        const int32_t first = c.Position() + 1;
        int32_t at = first;
        for (; at < length_ && bytes_[at] != '"'; at++)
            if (bytes_[at] < 0x20 || bytes_[at] > 0x7E || bytes_[at] == '\\') return false;
        if (at >= length_ || at == first) return false;
        bone->name = std::string_view(reinterpret_cast<const char*>(bytes_ + first), size_t(at - first));
        c = RecordCursor(bytes_, length_, at + 1, lineEndsAreBlanks_);
        if (!Keyword("length") || !c.Take('{') || !c.Float(&bone->length) || !c.Take('}')) return false;
        bone->diameterGiven = Keyword("diameter");
        if (bone->diameterGiven && (!c.Take('{') || !c.Float(&bone->diameter) || !c.Take('}'))) return false;
        return c.Take('}');
    }

    // Takes the keyword when it is the next word whole.
    bool Keyword(std::string_view keyword) { return cursor_.TakeWord(keyword); }

private:
    const unsigned char* bytes_;
    int32_t length_;
    bool lineEndsAreBlanks_;
    RecordCursor cursor_;
};

// With the keyword "bone" current in the chunk of parent: the bones in the
// plain form standing next, each made, named and appended as the token
// reader makes them, and the token after them read. How many; none taken
// leaves the current token.
int32_t ReadPlainBones(Figure* figure, Bone* parent, Bone*& parentTail)
{
    // Too deep for another bone: the token reader says so.
    if (ProjectReader.componentDepth >= kMaxComponentNesting) return 0;
    GPScan& scanner = *ProjectReader.scanner;
    const unsigned char* bytes = nullptr;
    const int32_t count = scanner.Lookahead(&bytes, PlainBoneParser::kWindow);
    const char* text = ProjectKeywordText(KW_BONE);
    if (count == 0 || !text) return 0;
    PlainBoneParser parser(bytes, count, scanner.newlinesAreBlanks != 0);
    int32_t taken = 0, end = 0;
    std::string_view lastName;
    // The bones of the window, each holding the name the file gives it,
    // named together once all are read.
    std::vector<std::unique_ptr<Bone>> made;
    do {
        PlainBoneParser::PlainBone plain;
        if (!parser.Bone(&plain)) break;
        auto& bone = made.emplace_back(std::make_unique<Bone>(nullptr));
        bone->name.assign(plain.name);
        bone->figure = figure;
        bone->parent = parent;
        bone->SetLength(plain.length);
        if (plain.diameterGiven) bone->SetDiameter(plain.diameter);
        lastName = plain.name;
        taken++;
        end = parser.Position();
    } while (parser.Keyword(text));
    if (taken == 0) return 0;
    // Names neither held nor given twice, the usual case, join the figure's
    // names in one walk; otherwise each bone is named in turn, as its
    // chunk alone would name it. The figure's names own each bone named.
    std::vector<NamedItem*> bones(made.size());
    for (size_t i = 0; i < made.size(); i++) bones[i] = made[i].get();
    BoneNames names(figure);
    const bool together = (*names).NameAllAtOnce(bones);
    for (std::unique_ptr<Bone>& bone : made) {
        if (!together) (*names).Name(bone.get(), std::string(bone->name), "bone", "bone");
        AppendAt(parent->firstChild, parentTail, bone.release());
    }
    // The trail as the bones one by one would leave it, each labelled by its
    // name.
    ReadTrailWholeChunks(KW_BONE, taken, &lastName);
    // As the token reader leaves it: the text of the last string read.
    ProjectReader.stringText.assign(lastName);
    AdvancePastParsedBytes(end, GPScan::RBRACE_SY);
    return taken;
}

// parentTail: the last child of parent, which a new bone follows.
Bone* ReadBoneChunk(Figure* figure, Bone* parent, Bone*& parentTail, int32_t depth, UnnamedMaterialList* unnamed)
{
    if (!ExpectOpenBrace()) return nullptr;
    // Bones nest as deep as the file says: bounded as components are, so a
    // damaged file cannot take the stack.
    if (ProjectReader.componentDepth >= kMaxComponentNesting) {
        ReadError(READ_ERROR_TOO_DEEP);
        return nullptr;
    }
    Bone* bone = nullptr;
    if (depth == 0 || !parent) {
        bone = figure->root;
        if (CurrentToken() == GPScan::SCONST_SY) {
            RenameRoot(figure, bone, ProjectReader.stringText);
            AdvanceToken();
        }
    } else {
        std::string name;
        if (CurrentToken() == GPScan::SCONST_SY) {
            name = ProjectReader.stringText;
            AdvanceToken();
        }
        // The figure's bone names own the bone once it is registered.
        auto made = std::make_unique<Bone>(nullptr);
        RegisterReadBone(figure, made.get(), name);
        bone = made.release();
        AppendAt(parent->firstChild, parentTail, bone);
        bone->parent = parent;
    }
    ProjectReader.componentDepth++;
    ComRec* lastComponent = LastOf(bone->components);
    Bone* lastChild = LastOf(bone->firstChild);
    ReadChunkRest([&](int32_t keyword) {
        if (CurrentToken() != GPScan::IDENT_SY) return false;
        const int64_t at = ProjectReader.scanner->tokenStart;
        if (ComRec* component = ReadComponent(figure, unnamed)) {
            AttachComponent(figure, bone, lastComponent, component);
            return true;
        }
        // A component keyword without its chunk was consumed.
        if (!ReadIsGood() || ProjectReader.scanner->tokenStart != at) return true;
        switch (keyword) {
        case KW_BONE:
            if (ReadPlainBones(figure, bone, lastChild) > 0) return true;
            AdvanceToken();
            ReadBoneChunk(figure, bone, lastChild, depth + 1, unnamed);
            return true;
        case KW_NAMEDOBJECT:
            if (NamedObjectCom* named = ReadNamedObject(unnamed)) AttachComponent(figure, bone, lastComponent, named);
            return true;
        case KW_ORIENTATION: {
            AdvanceToken();
            Quaternion q;
            if (ReadQuaternionValue(&q)) bone->SetOrientation(q);
            return true;
        }
        case KW_LOCKED:
            AdvanceToken();
            bone->SetLocked(true);
            ReadEmptyChunk();
            return true;
        case KW_LENGTH: {
            AdvanceToken();
            float length = 0;
            if (ReadFloatValue(&length)) bone->SetLength(length);
            return true;
        }
        case KW_DIAMETER: {
            AdvanceToken();
            float diameter = 0;
            if (ReadFloatValue(&diameter)) bone->SetDiameter(diameter);
            return true;
        }
        case KW_LAYER: {
            AdvanceToken();
            int32_t layer = 0;
            if (ReadIntValue(&layer)) bone->SetLayer(std::clamp(layer, 0, 7));
            return true;
        }
        case KW_DOF: {
            AdvanceToken();
            std::string axis;
            JointDOF record;
            if (!ReadDof(&axis, &record)) return true;
            if (axis == "X") bone->SetJointDOFX(record);
            else if (axis == "Y") bone->SetJointDOFY(record);
            else if (axis == "Z") bone->SetJointDOFZ(record);
            return true;
        }
        case KW_INFLUENCE:
            AdvanceToken();
            ReadInfluence(bone);
            return true;
        case KW_FOLDER: {
            AdvanceToken();
            std::string folder;
            if (ReadStringValue(&folder)) bone->SetFolder(folder.c_str());
            return true;
        }
        default: return false;
        }
    });
    ProjectReader.componentDepth--;
    return bone;
}

}  // namespace

Bone* ReadBone(Figure* figure, Bone* parent, int32_t depth, UnnamedMaterialList* unnamed)
{
    Bone* tail = parent ? LastOf(parent->firstChild) : nullptr;
    return ReadBoneChunk(figure, parent, tail, depth, unnamed);
}

void WriteBone(Bone* bone)
{
    OpenChunk(KW_BONE);
    if (!bone->name.empty()) {
        WriteSeparator();
        WriteQuotedString(bone->GetName());
    }
    if (!bone->folder.empty()) WriteStringChunk(KW_FOLDER, bone->folder.c_str());
    WriteFloatChunk(KW_LENGTH, bone->length);
    if (bone->diameter != 1.0f) WriteFloatChunk(KW_DIAMETER, bone->diameter);
    const Quaternion& q = bone->orientation;
    if (q.x != 0.0f || q.y != 0.0f || q.z != 0.0f || q.w != 1.0f) WriteQuaternionChunk(KW_ORIENTATION, q);
    if (bone->locked) WriteFlagChunk(KW_LOCKED);
    if (bone->layer != 0) WriteIntChunk(KW_LAYER, bone->layer);
    if (bone->dofX.enabled) WriteDof('X', bone->dofX);
    if (bone->dofY.enabled) WriteDof('Y', bone->dofY);
    if (bone->dofZ.enabled) WriteDof('Z', bone->dofZ);
    if (bone->influence.edited) {
        const BoneInfluence& r = bone->influence;
        OpenChunk(KW_INFLUENCE);
        for (float value : {r.baseOffset, r.baseInner, r.baseOuter, r.endOffset, r.endInner, r.endOuter})
            PutNumberToken(value);
        CloseChunk();
    }
    for (ComRec* c = bone->components; c; c = static_cast<ComRec*>(c->next)) WriteComponent(c);
    for (Bone* child = bone->firstChild; child; child = static_cast<Bone*>(child->next)) WriteBone(child);
    CloseChunkOnNewLine();
}

bool ReadDof(std::string* axis, JointDOF* record)
{
    *record = JointDOF{};
    if (!ExpectOpenBrace()) return false;
    if (CurrentToken() != GPScan::SCONST_SY) {
        // No axis: the record is dropped, the bone read on.
        SkipChunkBody();
        return false;
    }
    *axis = ProjectReader.stringText.substr(0, 31);
    AdvanceToken();
    float angles[3];
    for (float& angle : angles)
        if (!ReadFloat(&angle)) return false;
    bool locked = false, unlimited = false;
    while (ReadIsGood() && CurrentToken() == GPScan::IDENT_SY) {
        const int32_t keyword = LookupKeyword();
        if (keyword == KW_LOCKED || keyword == KW_UNLIMITED) {
            AdvanceToken();
            (keyword == KW_LOCKED ? locked : unlimited) = true;
            ReadEmptyChunk();
        } else {
            SkipChunk();
        }
    }
    if (!ReadIsGood() || !ExpectCloseBrace()) return false;
    record->minAngle = angles[0];
    record->defaultAngle = angles[1];
    record->maxAngle = angles[2];
    record->enabled = true;
    record->locked = locked;
    record->unlimited = unlimited;
    return true;
}

void WriteDof(char axis, const JointDOF& record)
{
    OpenChunk(KW_DOF);
    WriteSeparator();
    const char name[2] = {axis, '\0'};
    WriteQuotedString(name);
    // The limits keep their own narrow format, not the project's numbers; an
    // angle that is no number is written as 0, as every number of the file
    // is, so the file stays readable.
    auto angle = [](float value) { return std::isfinite(value) ? double(value) : 0.0; };
    char angles[3 * 48];
    std::snprintf(angles, sizeof angles, "%2g %2g %2g", angle(record.minAngle), angle(record.defaultAngle),
                  angle(record.maxAngle));
    WriteSeparator();
    WriteToken(angles);
    if (record.locked) WriteFlagChunk(KW_LOCKED);
    if (record.unlimited) WriteFlagChunk(KW_UNLIMITED);
    if (record.locked || record.unlimited) CloseChunkOnNewLine();
    else CloseChunk();
}

// ---------------------------------------------------------------- IK chains

IKChain* ReadIKChain(Figure* figure)
{
    if (!ExpectOpenBrace()) return nullptr;
    std::string name = "noname";
    if (CurrentToken() == GPScan::SCONST_SY) {
        name = ProjectReader.stringText;
        AdvanceToken();
    }
    auto chain = std::make_unique<IKChain>(name.c_str());
    Bone* start = nullptr;
    Bone* end = nullptr;
    std::string startName, endName;
    bool read = ReadChunkRest([&](int32_t keyword) {
        switch (keyword) {
        case KW_SCALE: {
            AdvanceToken();
            float scale = 1;
            if (ReadFloatValue(&scale)) chain->scaleFactor = scale;
            return true;
        }
        case KW_START:
        case KW_END: {
            AdvanceToken();
            std::string& bone = keyword == KW_START ? startName : endName;
            if (ReadStringValue(&bone)) (keyword == KW_START ? start : end) = figure->FindBone(bone.c_str());
            return true;
        }
        case KW_OFFSET: {
            AdvanceToken();
            Point3 offset;
            if (ReadPointValue(&offset)) chain->handleOffset = offset;
            return true;
        }
        case KW_ROTATECHILDREN: {
            AdvanceToken();
            int32_t flag = 0;
            if (ReadIntValue(&flag)) chain->rotateChildren = flag != 0;
            return true;
        }
        case KW_SOLVER: {
            AdvanceToken();
            chain->SetSolverKind(IK_SOLVER_MONTE_CARLO);
            std::string solver;
            if (ReadStringValue(&solver)) chain->SetSolverKind(SolverKind(solver));
            return true;
        }
        default: return false;
        }
    });
    if (!read) return nullptr;
    // A chain naming a bone the figure lacks cannot be built: it is left
    // out, and the read tells the user which chain and bone.
    if (!start || !end) {
        std::string missing = "Missing Bone \"" + (start ? endName : startName) + "\"";
        if (!start && !end && startName != endName)
            missing = "Missing Bones \"" + startName + "\" and \"" + endName + "\"";
        ProjectReader.notices.droppedChains.push_back(missing + "\nin IK Chain \"" + name + "\" of Figure \"" +
                                                      figure->GetName() + "\"");
        return nullptr;
    }
    chain->SetBones(figure, start, end, false);
    figure->AddIKChain(chain.get());
    return chain.release();
}

void WriteIKChain(const IKChain* chain)
{
    OpenChunk(KW_IKCHAIN);
    WriteSeparator();
    WriteQuotedString(chain->name);
    WriteStringChunk(KW_START, chain->startBone->GetName());
    WriteStringChunk(KW_END, chain->endBone->GetName());
    WritePointChunk(KW_OFFSET, chain->handleOffset);
    if (chain->rotateChildren) WriteIntChunk(KW_ROTATECHILDREN, 1);
    if (chain->scaleFactor != 1.0f) WriteFloatChunk(KW_SCALE, chain->scaleFactor);
    WriteStringChunk(KW_SOLVER, SolverName(chain->solverKind));
    CloseChunkOnNewLine();
}

// ------------------------------------------------------------ named objects

NamedObjectCom* ReadNamedObject(UnnamedMaterialList* unnamed)
{
    AdvanceToken();
    if (CurrentToken() != GPScan::LBRACE_SY) return nullptr;
    AdvanceToken();
    auto named = std::make_unique<NamedObjectCom>();
    if (CurrentToken() == GPScan::SCONST_SY) {
        named->objectName = ProjectReader.stringText;
        named->object = nullptr;
        AdvanceToken();
    }
    ReadChunkRest([&](int32_t keyword) {
        switch (keyword) {
        case KW_SCALE: {
            AdvanceToken();
            float scale = 1;
            if (ReadFloatValue(&scale)) named->SetScale(scale);
            return true;
        }
        case KW_WEIGHTEDBY: {
            AdvanceToken();
            std::string bone;
            if (!ReadStringValue(&bone)) return true;
            auto& names = named->weightedByNames;
            if (std::find(names.begin(), names.end(), bone) == names.end()) named->AddWeightedByName(bone.c_str());
            if (named->skinningMode == SKINNING_PAINTED) named->weightTables.clear();
            named->skinningMode = SKINNING_INFLUENCE;
            return true;
        }
        case KW_WEIGHTS:
            AdvanceToken();
            named->SetSkinningMode(SKINNING_PAINTED);
            ReadWeightTable(named.get());
            return true;
        default:
            // No material: a named object keeps the one it was made with.
            if (CurrentToken() != GPScan::IDENT_SY) return false;
            return ReadCommonComponentKey(keyword, named.get(), unnamed, COMMON_ORIENTATION);
        }
    });
    return named.release();
}

bool ReadWeightTable(NamedObjectCom* named)
{
    if (!ExpectOpenBrace()) return false;
    // Without a mesh name the chunk ends here; what follows is read on as
    // the named object's.
    if (CurrentToken() != GPScan::SCONST_SY) return false;
    const std::string mesh = ProjectReader.stringText;
    AdvanceToken();
    std::vector<int32_t> bones;
    std::vector<float> weights;
    while (ReadIsGood() && CurrentToken() == GPScan::LPAREN_SY) {
        AdvanceToken();
        int32_t count = 0;
        if (!ReadInt(&count)) return false;
        int32_t b[4] = {0, 0, 0, 0};
        float w[4] = {0, 0, 0, 0};
        // Each pair takes tokens of the file: a large count ends at the
        // first token that is no pair.
        for (int32_t i = 0; i < count; i++) {
            if (CurrentToken() != GPScan::LPAREN_SY) return ReadError(READ_ERROR_OPEN_BRACE);
            AdvanceToken();
            int32_t bone = 0;
            float weight = 0;
            if (!ReadInt(&bone) || !ReadFloat(&weight) || !ExpectCloseParen()) return false;
            if (i < 4) {
                b[i] = bone;
                w[i] = weight;
            }
        }
        if (!ExpectCloseParen()) return false;
        bones.insert(bones.end(), std::begin(b), std::end(b));
        weights.insert(weights.end(), std::begin(w), std::end(w));
    }
    if (!ReadIsGood() || !ExpectCloseBrace()) return false;
    WeightTable* table = nullptr;
    for (auto& t : named->weightTables)
        if (t->meshName == mesh) table = t.get();
    if (!table) {
        named->weightTables.insert(named->weightTables.begin(), std::make_unique<WeightTable>());
        table = named->weightTables.front().get();
        table->meshName = mesh;
    }
    table->bones = std::move(bones);
    table->weights = std::move(weights);
    named->weightsChanged = 1;
    for (auto& instance : named->instances) instance->weightsChanged = 1;
    return true;
}

void WriteNamedObject(NamedObjectCom* named)
{
    OpenChunk(KW_NAMEDOBJECT);
    WriteSeparator();
    WriteQuotedString(named->objectName);
    WriteComponentCommon(named, false, false);
    if (named->scale != 1.0f) WriteFloatChunk(KW_SCALE, named->scale);
    const bool bound = named->skinningMode != SKINNING_NONE && !named->weightedByNames.empty();
    if (bound)
        for (const std::string& bone : named->weightedByNames) WriteStringChunk(KW_WEIGHTEDBY, bone.c_str());
    if (bound && named->skinningMode == SKINNING_PAINTED) {
        for (const auto& table : named->weightTables) {
            OpenChunk(KW_WEIGHTS);
            WriteSeparator();
            WriteQuotedString(table->meshName);
            EndLine();
            WriteIndent();
            char weight[kFormatNumberSize];
            for (int32_t p = 0; p < table->Count(); p++) {
                const float* w = &table->weights[4 * static_cast<size_t>(p)];
                const int32_t* b = &table->bones[4 * static_cast<size_t>(p)];
                int32_t n = 0;
                while (n < 4 && w[n] > 0.0f) n++;
                std::string token = "(" + std::to_string(n);
                for (int32_t k = 0; k < n; k++)
                    token += " (" + std::to_string(b[k]) + " " + FormatNumber(weight, 3, w[k]) + ")";
                token += ")";
                WriteToken(token);
            }
            CloseChunkOnNewLine();
        }
    }
    CloseChunkOnNewLine();
}
