// The environment, lighting, film, image, default-font, view, layers and
// attribute chunks.
#include "foundation/Attribute.h"
#include "foundation/LayerTable.h"
#include "model/Project.h"
#include "model/UserViewpoint.h"
#include "projectfile/ChunkHelpers.h"
#include "projectfile/ProjectFile.h"
#include "projectfile/ProjectKeywords.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// With the grid keyword current, reads four numbers in a fixed order: the auto flag, then the
// object, scene and third spacings. The spacings gather in a local array and reach the project
// only when all three have been read, so a chunk that breaks off leaves the old spacings; the auto
// flag is stored as soon as it is read.
bool ReadGrid(Project* project)
{
    AdvanceToken();
    if (!ExpectOpenBrace()) return false;
    int32_t autoFlag = 0;
    if (ReadInt(&autoFlag, true)) project->gridAuto = autoFlag != 0;
    float spacing[3] = {0, 0, 0};
    const float defaults[3] = {10.0f, 50.0f, 50.0f};
    for (int i = 0; i < 3; i++) {
        if (!ReadFloat(&spacing[i])) return false;
        // Zero stands for the default of that position: "{ 1 0 25 0 }" turns auto on and gives
        // spacings of 10, 25 and 50.
        if (spacing[i] == 0.0f) spacing[i] = defaults[i];
    }
    project->objectGridSpacing = spacing[0];
    project->sceneGridSpacing = spacing[1];
    project->thirdGridSpacing = spacing[2];
    return ExpectCloseBrace();
}

}  // namespace

// Dispatches on each entry's keyword. The handler returns true when it has consumed the entry and
// false to have ReadChunkBody skip it, so a case must not do both. ReadGrid, ReadFilm,
// ReadLighting and ReadImageSize step past their own keyword, which is why their cases call no
// AdvanceToken.
bool ReadEnvironment(Project* project)
{
    AdvanceToken();
    return ReadChunkBody([&](int32_t keyword) {
        switch (keyword) {
        case KW_IMAGE: ReadImageSize(project); return true;
        case KW_GRID: ReadGrid(project); return true;
        case KW_LIMITPLAYBACK:
            project->limitPlayback = true;
            return false;  // skipped whole: its braces are required
        case KW_FRAMERATE: {
            AdvanceToken();
            int32_t rate = 0;
            if (ReadIntValue(&rate)) project->SetFrameRate(rate);
            return true;
        }
        case KW_FILM: ReadFilm(project); return true;
        case KW_LIGHTING: ReadLighting(&project->lighting); return true;
        case KW_SOUNDSPEC:
            AdvanceToken();
            // Raised only while the read is still good, so an error ReadSoundSpec has already
            // reported is not replaced by this general one.
            if (!ReadSoundSpec(project) && ReadIsGood()) ReadError(READ_ERROR_SOUND_FORMAT);
            return true;
        default: return false;
        }
    });
}

// The grid values carry no keywords, so their order here must stay the one ReadGrid expects. A
// spacing of zero would come back as that position's default.
void WriteEnvironment(Project* project)
{
    OpenChunk(KW_ENVIRONMENT);
    OpenChunk(KW_GRID);
    PutIntToken(project->gridAuto ? 1 : 0);
    PutNumberToken(project->objectGridSpacing);
    PutNumberToken(project->sceneGridSpacing);
    PutNumberToken(project->thirdGridSpacing);
    CloseChunk();
    WriteLighting(project->lighting);
    WriteIntChunk(KW_FRAMERATE, project->frameRate);
    if (project->limitPlayback) WriteFlagChunk(KW_LIMITPLAYBACK);
    WriteFilm(project);
    WriteImageSize(project);
    // A project without sound channels gets no sound entry at all.
    if (project->channels > 0) WriteSoundSpec(project);
    CloseChunkOnNewLine();
}

// Sets useDefaults first and clears it once either intensity is read, so an empty lighting chunk
// leaves the defaults in force and a single value is enough to turn them off.
bool ReadLighting(ProjectLighting* lighting)
{
    AdvanceToken();
    lighting->useDefaults = true;
    return ReadChunkBody([&](int32_t keyword) {
        float value = 0;
        switch (keyword) {
        case KW_INTENSITY:
        case KW_AMBIENTINTENSITY:
            AdvanceToken();
            if (ReadFloatValue(&value)) {
                (keyword == KW_INTENSITY ? lighting->intensity : lighting->ambientIntensity) = value;
                lighting->useDefaults = false;
            }
            return true;
        default: return false;
        }
    });
}

// The useDefaults flag has no entry of its own; ReadLighting derives it from the presence of the
// intensities.
void WriteLighting(const ProjectLighting& lighting)
{
    OpenChunk(KW_LIGHTING);
    WriteFloatChunk(KW_INTENSITY, lighting.intensity);
    WriteFloatChunk(KW_AMBIENTINTENSITY, lighting.ambientIntensity);
    CloseChunkOnNewLine();
}

// Size and ratio may come in either order. With no ratio entry the film ends unlocked, whatever it
// was before.
bool ReadFilm(Project* project)
{
    AdvanceToken();
    RenderImageSize& film = project->film;
    // Read unlocked, so that neither entry changes the size the file gives;
    // the film is locked exactly when it names a ratio.
    film.locked = false;
    bool ratioRead = false;
    bool good = ReadChunkBody([&](int32_t keyword) {
        switch (keyword) {
        case KW_SIZE: {
            AdvanceToken();
            int32_t w = 0, h = 0;
            if (ReadIntPairValue(&w, &h)) film.SetSize(w, h);
            return true;
        }
        case KW_RATIO: {
            AdvanceToken();
            float x = 0, y = 0;
            if (ReadFloatPairValue(&x, &y)) {
                film.SetAspect(x, y);
                ratioRead = true;
            }
            return true;
        }
        default: return false;
        }
    });
    // Set after the body, outside any test of good, so the lock also matches what was read when
    // the chunk breaks off part way.
    film.locked = ratioRead;
    return good;
}

// The ratio is written only for a locked film, since its mere presence is what makes ReadFilm lock
// it.
void WriteFilm(Project* project)
{
    OpenChunk(KW_FILM);
    WriteSizeChunk(project->film.width, project->film.height);
    if (project->film.locked) WriteFloatPairChunk(KW_RATIO, project->film.aspectX, project->film.aspectY);
    CloseChunkOnNewLine();
}

// Entries other than size are skipped, and a size that cannot be read leaves the project's image
// size as it was.
bool ReadImageSize(Project* project)
{
    AdvanceToken();
    return ReadChunkBody([&](int32_t keyword) {
        if (keyword != KW_SIZE) return false;
        AdvanceToken();
        int32_t w = 0, h = 0;
        if (ReadIntPairValue(&w, &h)) project->imageSize = {w, h};
        return true;
    });
}

// A size of 400 by 300 is left out. Reading changes nothing when the chunk is absent, so this
// relies on a project starting out at that size; change the two together.
void WriteImageSize(Project* project)
{
    if (project->imageSize.width == 400 && project->imageSize.height == 300) return;
    OpenChunk(KW_IMAGE);
    WriteSizeChunk(project->imageSize.width, project->imageSize.height);
    CloseChunkOnNewLine();
}

// Collects into locals and commits only when the whole chunk was read, so a damaged one leaves the
// project's font untouched. An entry missing from a complete chunk is stored as an empty typeface,
// size 0, or not bold or italic.
bool ReadDefaultFont(Project* project)
{
    AdvanceToken();
    std::string typeface;
    int32_t size = 0;
    bool bold = false, italic = false;
    bool complete = ReadChunkBody([&](int32_t keyword) {
        switch (keyword) {
        case KW_TYPEFACE: AdvanceToken(); ReadStringValue(&typeface); return true;
        case KW_SIZE: AdvanceToken(); ReadIntValue(&size); return true;
        // The read stands before the "or" on purpose: with bold first, a repeated entry would
        // short-circuit and leave its braces unread.
        case KW_BOLD: AdvanceToken(); bold = ReadEmptyChunk() || bold; return true;
        case KW_ITALIC: AdvanceToken(); italic = ReadEmptyChunk() || italic; return true;
        default: return false;
        }
    });
    if (!complete) return false;
    project->defaultFontSet = true;
    project->typeface = typeface;
    project->fontSize = size;
    project->bold = bold;
    project->italic = italic;
    return true;
}

void WriteDefaultFont(Project* project)
{
    if (!project->defaultFontSet) return;
    OpenChunk(KW_DEFAULTFONT);
    WriteStringChunk(KW_TYPEFACE, project->typeface.c_str());
    WriteIntChunk(KW_SIZE, project->fontSize);
    if (project->bold) WriteFlagChunk(KW_BOLD);
    if (project->italic) WriteFlagChunk(KW_ITALIC);
    CloseChunkOnNewLine();
}

// Starts at the opening brace, so the caller has already passed the view keyword. Fills a local
// ViewParams and copies it and the name out only after the closing brace; on failure both outputs
// keep their old values. Entries the file omits keep what ViewParams is constructed with.
bool ReadUserView(ViewParams* view, std::string* name)
{
    if (!ExpectOpenBrace()) return false;
    ViewParams params;
    params.viewType = 11;
    std::string readName;
    // Runs its own loop in place of ReadChunkBody, so each case has to move past its keyword or
    // the loop would not advance.
    while (ReadIsGood() && CurrentToken() == GPScan::IDENT_SY) {
        float value = 0;
        switch (LookupKeyword()) {
        case KW_NAME: AdvanceToken(); ReadStringValue(&readName); break;
        case KW_FOV:
            AdvanceToken();
            if (ReadFloatValue(&value)) params.SetFOV(value);
            break;
        case KW_SIZE:
            AdvanceToken();
            // A zero or broken size would divide by zero in the pane's mappings.
            if (ReadFloatValue(&value)) params.SetSize(value);
            break;
        case KW_ZNEAR: AdvanceToken(); ReadFloatValue(&params.znear); break;
        case KW_ZFAR: AdvanceToken(); ReadFloatValue(&params.zfar); break;
        case KW_CENTER: AdvanceToken(); ReadPointValue(&params.center); break;
        case KW_EYEPOINT: AdvanceToken(); ReadPointValue(&params.eyepoint); break;
        case KW_UP: AdvanceToken(); ReadPointValue(&params.up); break;
        case KW_PERSPECTIVE:
            params.perspective = true;
            AdvanceToken();
            // The braces are optional here: the bare keyword is accepted as well as the keyword
            // followed by "{}".
            if (CurrentToken() == GPScan::LBRACE_SY) {
                AdvanceToken();
                ExpectCloseBrace();
            }
            break;
        default: SkipChunk(); break;
        }
    }
    if (!ReadIsGood() || !ExpectCloseBrace()) return false;
    *view = params;
    *name = readName;
    return true;
}

// Flattens the name tree into an array sized by its count, then writes the views in that order.
// The cast requires every item in this tree to be a UserViewpoint.
void WriteUserViews(Project* project)
{
    int count = project->userViewpoints.Count();
    std::vector<NamedItem*> views(static_cast<size_t>(count));
    int counter = 0;
    NameTree::FlattenSubtree(project->userViewpoints.root, views.data(), count, &counter);
    for (NamedItem* item : views) WriteUserView(static_cast<const UserViewpoint*>(item));
}

void WriteUserView(const UserViewpoint* viewpoint)
{
    const ViewParams& v = viewpoint->view;
    OpenChunk(KW_VIEW);
    if (!viewpoint->name.empty()) WriteStringChunk(KW_NAME, viewpoint->GetName());
    WritePointChunk(KW_CENTER, v.center);
    WritePointChunk(KW_EYEPOINT, v.eyepoint);
    WritePointChunk(KW_UP, v.up);
    WriteFloatChunk(KW_SIZE, v.size);
    // Field of view and the near and far distances are written for perspective views only; other
    // views read back with the ViewParams defaults for them.
    if (v.perspective) {
        WriteFlagChunk(KW_PERSPECTIVE);
        WriteFloatChunk(KW_FOV, v.fov);
        WriteFloatChunk(KW_ZNEAR, v.znear);
        WriteFloatChunk(KW_ZFAR, v.zfar);
    }
    CloseChunkOnNewLine();
}

namespace {

// "{" up to eight unsigned integers "}": flags of layers 0 to 7.
void ReadLayerFlags(LayerTable* table, bool locked)
{
    AdvanceToken();
    if (!ExpectOpenBrace()) return;
    int layer = 0;
    while (ReadIsGood() && CurrentToken() == GPScan::ICONST_SY) {
        // Numbers past the last layer are consumed but ignored, so that the closing brace is still
        // found. Fewer numbers leave the remaining layers alone: "{ 1 0 }" sets layer 0, clears
        // layer 1 and does not touch 2 to 7.
        if (layer < LayerTable::kLayerCount) {
            bool set = ProjectReader.scanner->intValue != 0;
            if (locked) table->SetLocked(layer, set);
            else table->SetVisible(layer, set);
        }
        layer++;
        AdvanceToken();
    }
    ExpectCloseBrace();
}

}  // namespace

// Starts at the opening brace and returns a table the caller owns. Null comes back only when that
// brace is missing; after an error further in, the table is returned with what was read so far.
LayerTable* ReadLayers()
{
    if (CurrentToken() != GPScan::LBRACE_SY) {
        ReadError(READ_ERROR_OPEN_BRACE);
        return nullptr;
    }
    auto table = std::make_unique<LayerTable>();
    ReadChunkBody([&](int32_t keyword) {
        switch (keyword) {
        case KW_LOCKED: ReadLayerFlags(table.get(), true); return true;
        case KW_VISIBLE: ReadLayerFlags(table.get(), false); return true;
        case KW_DEFAULT: {
            AdvanceToken();
            int32_t layer = 0;
            // A default layer out of range is dropped without an error, and the table keeps the
            // one it had.
            if (ReadIntValue(&layer) && LayerTable::IsValidLayer(layer)) table->defaultLayer = layer;
            return true;
        }
        default: return false;
        }
    });
    return table.release();
}

// Nothing is written for a table in its plain state: no layer locked, all eight visible (255 has
// the low eight bits set) and layer 0 as default.
void WriteLayers(const LayerTable* table)
{
    if (!table || (table->lockedMask == 0 && table->visibleMask == 255 && table->defaultLayer == 0)) return;
    OpenChunk(KW_LAYERS);
    EndLine();
    OpenChunk(KW_VISIBLE);
    for (int i = 0; i < LayerTable::kLayerCount; i++) PutIntToken(table->IsVisible(i) ? 1 : 0);
    CloseChunk();
    OpenChunk(KW_LOCKED);
    for (int i = 0; i < LayerTable::kLayerCount; i++) PutIntToken(table->IsLocked(i) ? 1 : 0);
    CloseChunk();
    WriteIntChunk(KW_DEFAULT, table->defaultLayer);
    CloseChunkOnNewLine();
}

// Reads { "name" type value } from the opening brace on, the caller having passed the keyword. The
// caller owns the result; null means that no name, type or value could be read.
Attribute* ReadAttribute()
{
    if (!ExpectOpenBrace()) return nullptr;
    if (CurrentToken() != GPScan::SCONST_SY) {
        ReadError(READ_ERROR_NAME_MISSING);
        return nullptr;
    }
    std::string name = ProjectReader.stringText;
    AdvanceToken();
    if (CurrentToken() != GPScan::IDENT_SY) {
        ReadError(READ_ERROR_NAME_MISSING);
        return nullptr;
    }
    // Copied before the scanner moves on, because the type decides below how the next token is
    // read.
    std::string word = ProjectReader.scanner->TokenText();
    AdvanceToken();
    auto attribute = std::make_unique<Attribute>(name.c_str());
    bool good = false;
    if (word == "float") {
        float v = 0;
        if ((good = ReadFloat(&v))) attribute->SetFloat(v);
    } else if (word == "point3") {
        Point3 p;
        if ((good = ReadPoint(&p))) attribute->SetPoint3(p);
    } else if (word == "quaternion") {
        Quaternion q;
        if ((good = ReadQuaternion(&q))) attribute->SetQuaternion(q);
    } else if (word == "int" || word == "bool") {
        // Both types are stored in the file as an integer; for a bool, any value but zero counts
        // as true.
        int32_t v = 0;
        if ((good = ReadInt(&v))) {
            if (word == "int") attribute->SetInt(v);
            else attribute->SetBool(v != 0);
        }
    } else if (word == "string") {
        if ((good = CurrentToken() == GPScan::SCONST_SY)) {
            attribute->SetString(ProjectReader.stringText.c_str());
            AdvanceToken();
        }
    }
    if (!good) {
        // An unknown type word, or a string type without a string, gets here with no error raised
        // yet. A value reader that has already reported one keeps its own.
        if (ReadIsGood()) ReadError(READ_ERROR_NAME_MISSING);
        return nullptr;
    }
    ExpectCloseBrace();
    return attribute.release();
}

// Follows the next links from the first attribute, writing one chunk for each; a null first writes
// nothing. The type words must match those ReadAttribute compares against.
void WriteAttributes(const Attribute* first)
{
    for (const Attribute* a = first; a; a = static_cast<const Attribute*>(a->next)) {
        OpenChunk(KW_ATTRIBUTE);
        WriteSeparator();
        WriteQuotedString(a->name);
        WriteSeparator();
        switch (a->type) {
        case ATTR_BOOL: WriteToken("bool"); PutIntToken(a->boolValue ? 1 : 0); break;
        case ATTR_INT: WriteToken("int"); PutIntToken(a->intValue); break;
        case ATTR_FLOAT: WriteToken("float"); PutNumberToken(a->floatValue); break;
        case ATTR_POINT3:
            WriteToken("point3");
            WriteSeparator();
            WritePoint3(a->point3Value.x, a->point3Value.y, a->point3Value.z);
            break;
        case ATTR_QUATERNION: {
            WriteToken("quaternion");
            WriteSeparator();
            const Quaternion& q = a->quaternionValue;
            WriteQuaternion(q.x, q.y, q.z, q.w);
            break;
        }
        case ATTR_STRING:
            WriteToken("string");
            WriteSeparator();
            WriteQuotedString(a->stringValue);
            break;
        // ReadAttribute refuses a chunk without a value, so a type not listed above is written as
        // the integer 0 and reads back as an int attribute.
        default: WriteToken("int"); PutIntToken(0); break;
        }
        CloseChunk();
    }
}
