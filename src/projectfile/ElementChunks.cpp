// Element chunks: cameras, null targets, lights, and object and figure
// elements of a scene, each with the
// entries every element shares (place, orientation mode, target, flags,
// controllers, attributes, child elements) and those of its kind; and the
// path element of old files, read into a target moving along its curve.
#include "anim/curves/Bezier.h"
#include "anim/scene/ElementKinds.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/ObjectElement.h"
#include "anim/scene/Scene.h"
#include "foundation/Attribute.h"
#include "projectfile/ChunkHelpers.h"
#include "projectfile/ObjectChunks.h"
#include "projectfile/ProjectKeywords.h"
#include "projectfile/ReadNames.h"
#include "projectfile/SceneChunks.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

static_assert(kMaxKeyFrame == kLastKeyFrame, "the reader refuses the keys the scene never makes");

namespace {

template <class List>
struct ReversedList {
    const List& list;
    auto begin() const { return list.rbegin(); }
    auto end() const { return list.rend(); }
};
template <class List>
ReversedList<List> Reversed(const List& list)
{
    return {list};
}

bool IsIdentity(const Quaternion& q) { return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f; }

void SetMode(Element* e, int32_t keyword)
{
    e->facesPath = keyword == KW_FACESPATH;
    e->facesTarget = keyword == KW_FACESTARGET;
    e->orientsLikeTarget = keyword == KW_ORIENTTARGET;
}

// The entries every kind shares; false, consuming nothing, for any other
// keyword. The controllers of an element come one after another: they share
// one index of the element's controllers, made again after any other entry.
bool ReadElementEntry(Scene* scene, Element* e, int32_t keyword, std::optional<ControllerIndex>* controllers)
{
    if (keyword != KW_CONTROLLER) controllers->reset();
    switch (keyword) {
    case KW_ORIENTATION: {
        AdvanceToken();
        Quaternion q;
        if (ReadQuaternionValue(&q)) e->SetOrientationValue(q);
        return true;
    }
    case KW_FACESPATH:
    case KW_FACESTARGET:
    case KW_ORIENTTARGET:
        AdvanceToken();
        SetMode(e, keyword);
        ReadEmptyChunk();
        return true;
    case KW_LOCKED:
        AdvanceToken();
        if (ReadEmptyChunk()) e->SetLocked(true);
        return true;
    case KW_ROLL: {
        AdvanceToken();
        int32_t roll = 0;
        if (ReadIntValue(&roll)) e->rollEnabled = roll != 0;
        return true;
    }
    case KW_LOC: {
        AdvanceToken();
        Point3 p;
        if (ReadPointValue(&p)) e->SetPositionValue(p);
        return true;
    }
    case KW_SCALE: {
        AdvanceToken();
        float scale = 1;
        if (ReadFloatValue(&scale)) e->scale = scale;
        return true;
    }
    case KW_TARGET: {
        AdvanceToken();
        std::string name;
        if (!ReadStringValue(&name)) return true;
        e->SetTargetName(name.c_str());
        if (!e->facesPath && !e->facesTarget && !e->orientsLikeTarget) e->facesTarget = true;
        return true;
    }
    case KW_CONTROLLER:
        AdvanceToken();
        if (!*controllers) controllers->emplace(e->controllers);
        ApplyControllerChunk(scene, e, &**controllers);
        return true;
    case KW_VISIBILITY: {
        AdvanceToken();
        int32_t visible = 1;
        if (ReadIntValue(&visible)) e->SetVisibilityValue(visible != 0);
        return true;
    }
    case KW_CASTSHADOW:
    case KW_RECEIVESHADOWS:
        if (!SkipChunk()) return true;
        if (keyword == KW_CASTSHADOW) e->SetFlag2(true);
        else e->SetFlag1(true);
        return true;
    case KW_LAYER: {
        AdvanceToken();
        int32_t layer = 0;
        if (ReadIntValue(&layer)) e->SetLayer(std::clamp(layer, 0, 7));
        return true;
    }
    case KW_ATTRIBUTE:
        AdvanceToken();
        if (Attribute* attribute = ReadAttribute()) {
            if (!e->attributes.Add(attribute)) delete attribute;
        }
        return true;
    case KW_FOLDER: {
        AdvanceToken();
        std::string folder;
        if (ReadStringValue(&folder)) e->SetFolder(folder.c_str());
        return true;
    }
    default: {
        // A child element.
        const int64_t at = ProjectReader.scanner->tokenStart;
        ReadElementChunk(scene, e);
        return !ReadIsGood() || ProjectReader.scanner->tokenStart != at;
    }
    }
}

// Field of view of files before 0.81: converted to the angle this version keeps.
float FieldOfViewOfFile(float value)
{
    if (ProjectReader.FileVersion >= 81) return value;
    const double half = 0.5 * std::tan(value / 2.0 * kDegreesToRadians);
    return static_cast<float>(2.0 * std::atan(half) / kDegreesToRadians);
}

bool ReadCameraEntry(Camera* camera, int32_t keyword)
{
    switch (keyword) {
    case KW_FOV: {
        AdvanceToken();
        float fov = 0;
        if (ReadFloatValue(&fov)) camera->fieldOfView = FieldOfViewOfFile(fov);
        return true;
    }
    case KW_NUMBER: {
        AdvanceToken();
        int32_t number = 1;
        if (ReadIntValue(&number)) camera->cameraNumber = number;
        return true;
    }
    case KW_DIRECTION: {
        AdvanceToken();
        Point3 toward;
        if (!ReadPointValue(&toward)) return true;
        Quaternion q;
        q.SetLookAt(Point3(), toward, {0.0f, 1.0f, 0.0f});
        camera->SetOrientationValue(q);
        return true;
    }
    default: return false;
    }
}

bool ReadLightEntry(Light* light, int32_t keyword)
{
    LightParameters& p = light->parameters;
    float* floatField = nullptr;
    int32_t* intField = nullptr;
    bool* flag = nullptr;
    switch (keyword) {
    case KW_INTENSITY: floatField = &p.intensity; break;
    case KW_INRADIUS: floatField = &p.innerRadius; break;
    case KW_OUTRADIUS: floatField = &p.outerRadius; break;
    case KW_SOFTSIZE: floatField = &p.softSize; break;
    case KW_PERCENTSHADOW: intField = &p.percentShadow; break;
    case KW_MINSAMPLES: intField = &p.minSamples; break;
    case KW_MAXSAMPLES: intField = &p.maxSamples; break;
    case KW_RAYTRACESHADOW: flag = &p.rayTracedShadow; break;
    case KW_SOFT: flag = &p.soft; break;
    case KW_MONTECARLO: flag = &p.monteCarlo; break;
    case KW_INFINITE:
    case KW_LOCAL:
    case KW_SPOTLIGHT:
        if (SkipChunk()) p.kind = keyword == KW_INFINITE ? LIGHT_INFINITE : keyword == KW_LOCAL ? LIGHT_LOCAL : LIGHT_SPOT;
        return true;
    case KW_INANGLE:
    case KW_OUTANGLE: {
        AdvanceToken();
        float angle = 0;
        if (!ReadFloatValue(&angle)) return true;
        if (keyword == KW_INANGLE) p.SetSpotInnerAngle(angle);
        else p.SetSpotOuterAngle(angle);
        return true;
    }
    case KW_RGB: {
        AdvanceToken();
        int32_t r = 0, g = 0, b = 0;
        if (ReadIntTripleValue(&r, &g, &b))
            light->SetColor(uint32_t(r & 0xFF) | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF) << 16 | 0xFF000000u);
        return true;
    }
    case KW_COLOR: {
        AdvanceToken();
        Point3 c;
        if (ReadPointValue(&c)) light->SetColorRGB(c.x, c.y, c.z);
        return true;
    }
    default: return false;
    }
    if (flag) {
        if (SkipChunk()) *flag = true;
        return true;
    }
    AdvanceToken();
    if (floatField) ReadFloatValue(floatField);
    else ReadIntValue(intField);
    return true;
}

// The old path element: its curve drives the position channel, made at the
// first bezier or knot entry.
struct PathReading {
    Bezier* curve = nullptr;

    Bezier* Curve(Element* e)
    {
        if (curve) return curve;
        e->SetControllerBezier("position", std::make_unique<Bezier>(), CT_POINT3);
        if (Controller* c = e->FindController("position")) curve = c->track->pointCurve.get();
        return curve;
    }
};

bool ReadPathEntry(Element* e, PathReading* path, int32_t keyword)
{
    switch (keyword) {
    case KW_BEZIER:
        if (Bezier* curve = path->Curve(e)) {
            ReadBezier(curve);
            SetMode(e, KW_FACESPATH);
        } else {
            SkipChunk();
        }
        return true;
    case KW_KNOT:
        AdvanceToken();
        if (Bezier* curve = path->Curve(e)) {
            if (ReadKnot(curve)) curve->Recompute();
        } else {
            ReadError(READ_ERROR_VALUE_MISSING);
        }
        return true;
    case KW_STARTFRAME: {
        AdvanceToken();
        int32_t unused = 0;
        ReadIntValue(&unused);
        return true;
    }
    default: return false;  // extendable and the rest: skipped
    }
}

// With "{" current: one phoneme, or null (the chunk read) when it has no
// name or no frame.
bool ReadPhoneme(std::unique_ptr<PhonemeRef>* out)
{
    std::string name;
    bool named = false, framed = false;
    int32_t frame = 0, length = 1, lead = 2, tail = 2;
    float value = 1.0f, endValue = 1.0f;
    bool read = ReadChunkBody([&](int32_t keyword) {
        int32_t* integer = nullptr;
        float* number = nullptr;
        switch (keyword) {
        case KW_NAME:
            AdvanceToken();
            if (ReadStringValue(&name)) named = true;
            return true;
        case KW_FRAME:
            AdvanceToken();
            if (ReadIntValue(&frame)) framed = true;
            return true;
        case KW_LENGTH: integer = &length; break;
        case KW_LEAD: integer = &lead; break;
        case KW_TAIL: integer = &tail; break;
        case KW_VALUE: number = &value; break;
        case KW_ENDVALUE: number = &endValue; break;
        default: return false;
        }
        AdvanceToken();
        if (integer) ReadIntValue(integer);
        else ReadFloatValue(number);
        return true;
    });
    if (!read || !named || !framed || name.empty()) return read;
    *out = std::make_unique<PhonemeRef>(name.c_str(), frame, length);
    (*out)->lead = lead;
    (*out)->tail = tail;
    (*out)->value = value;
    (*out)->endValue = endValue;
    return true;
}

bool ReadPhonemeTrack(Element* e)
{
    AdvanceToken();
    if (CurrentToken() != GPScan::LBRACE_SY) return ReadError(READ_ERROR_OPEN_BRACE);
    e->hasPhonemeTrack = true;
    return ReadChunkBody([&](int32_t keyword) {
        if (keyword != KW_PHONEME) return false;
        AdvanceToken();
        std::unique_ptr<PhonemeRef> phoneme;
        if (ReadPhoneme(&phoneme) && phoneme) e->phonemes.InsertSorted(phoneme.release());
        return true;
    });
}

void WritePhonemeTrack(const PhonemeRefList& list)
{
    OpenChunk(KW_PHONEMETRACK);
    for (PhonemeRef* p = list.First(); p; p = p->Next()) {
        OpenChunk(KW_PHONEME);
        if (!p->name.empty()) WriteStringChunk(KW_NAME, p->name.c_str());
        WriteIntChunk(KW_FRAME, p->frame);
        WriteIntChunk(KW_LENGTH, p->length);
        WriteFloatChunk(KW_VALUE, p->value);
        WriteFloatChunk(KW_ENDVALUE, p->endValue);
        WriteIntChunk(KW_LEAD, p->lead);
        WriteIntChunk(KW_TAIL, p->tail);
        CloseChunkOnNewLine();
    }
    CloseChunkOnNewLine();
}

// With the keyword namedsequence current: { "name" start }, the sequence
// placed on the figure element, bound later by name. Each goes to the front of
// the element's list, as placing does.
void ReadNamedSequence(EFigure* e)
{
    AdvanceToken();
    if (!ExpectOpenBrace()) return;
    if (CurrentToken() != GPScan::SCONST_SY) {
        ReadError(READ_ERROR_VALUE_MISSING);
        return;
    }
    const std::string name = ProjectReader.stringText;
    AdvanceToken();
    const bool negative = CurrentToken() == GPScan::MINUS_SY;
    if (negative) AdvanceToken();
    if (CurrentToken() != GPScan::ICONST_SY) {
        ReadError(READ_ERROR_VALUE_MISSING);
        return;
    }
    // Every digit counts: a start is bounded by the frames a key may have,
    // not cut to 32 bits.
    const double digits = ProjectReader.scanner->realValue;
    AdvanceToken();
    if (!ExpectCloseBrace()) return;
    if ((negative && digits > 0) || digits > kMaxKeyFrame) {
        // Its keys could not stand in the scene: left out, and the user told.
        ProjectReader.notices.droppedPlacements++;
        return;
    }
    const auto start = static_cast<int32_t>(digits);
    auto reference = std::make_unique<SequenceReference>();
    reference->name = name;
    reference->start = reference->end = start;
    e->sequenceReferences.insert(e->sequenceReferences.begin(), std::move(reference));
}

bool ReadInstanceEntry(Element* e, int32_t keyword, bool figure)
{
    if (keyword == KW_PHONEMETRACK) {
        ReadPhonemeTrack(e);
        return true;
    }
    if (!(figure && keyword == KW_NAMEDSEQUENCE)) return false;
    ReadNamedSequence(static_cast<EFigure*>(e));
    return true;
}

// The names after "{" of an object or figure element: null, with code 0 for a
// figure element without both, when none can be made.
Element* MakeInstanceElement(int32_t keyword)
{
    std::string names[2];
    int32_t count = 0;
    while (count < 2 && CurrentToken() == GPScan::SCONST_SY) {
        names[count++] = ProjectReader.stringText;
        AdvanceToken();
    }
    if (keyword == KW_FIGUREELEMENT) {
        if (count < 2) {
            ReadError(READ_ERROR_VALUE_MISSING);
            return nullptr;
        }
        auto* figure = new EFigure(names[0].c_str(), names[1].c_str());
        // Only the file's entries set them.
        figure->SetFlag1(false);
        figure->SetFlag2(false);
        return figure;
    }
    auto* object = new EObject(count > 0 ? names[0].c_str() : "Unnamed");
    if (count > 1) object->SetObjectName(names[1].c_str());
    return object;
}

Element* MakeElement(int32_t keyword)
{
    switch (keyword) {
    case KW_CAMERA: {
        auto* camera = new Camera;
        camera->cameraNumber = 1;
        return camera;
    }
    case KW_LIGHT: return new Light;
    default: return new Target;
    }
}

// An element's chunk opens with its keyword and name.
void OpenElement(const char* keyword, Element* e)
{
    OpenChunk(keyword);
    WriteSeparator();
    WriteQuotedString(e->GetName());
}

void WriteOrientation(Element* e, bool always)
{
    if (always || !IsIdentity(e->orientation)) WriteQuaternionChunk(KW_ORIENTATION, e->orientation);
    if (e->facesPath) WriteFlagChunk(KW_FACESPATH);
    else if (e->facesTarget) WriteFlagChunk(KW_FACESTARGET);
    else if (e->orientsLikeTarget) WriteFlagChunk(KW_ORIENTTARGET);
}

// Folder to roll.
void WritePlacement(Element* e, bool alwaysOrientation = false)
{
    if (!e->folder.empty()) WriteStringChunk(KW_FOLDER, e->folder.c_str());
    WritePointChunk(KW_LOC, e->position);
    WriteOrientation(e, alwaysOrientation);
    if (!e->rollEnabled) WriteIntChunk(KW_ROLL, 0);
}

void WriteTarget(Element* e)
{
    if (e->target) WriteStringChunk(KW_TARGET, e->target->GetName());
}

// Name to target, the entries the plain kinds write first.
void WriteElementStart(const char* keyword, Element* e, bool alwaysOrientation)
{
    OpenElement(keyword, e);
    WritePlacement(e, alwaysOrientation);
    WriteTarget(e);
}

void WriteLockAndLayer(Element* e)
{
    if (e->locked) WriteFlagChunk(KW_LOCKED);
    if (e->layer != 0) WriteIntChunk(KW_LAYER, e->layer);
}

// Controllers, attributes, the phoneme track and children, then the closing
// brace.
void WriteElementEnd(Element* e)
{
    WriteControllers(e);
    WriteAttributes(e->attributes.First());
    if (e->hasPhonemeTrack) WritePhonemeTrack(e->phonemes);
    for (Element* child = e->firstChild; child; child = child->NextSibling()) WriteElement(child);
    CloseChunkOnNewLine();
}

void WriteLightEntries(Light* light)
{
    const LightParameters& p = light->parameters;
    if (p.intensity != 1.0f) WriteFloatChunk(KW_INTENSITY, p.intensity);
    WritePointChunk(KW_COLOR, Point3{float(light->Red()), float(light->Green()), float(light->Blue())});
    switch (p.kind) {
    case LIGHT_INFINITE: WriteFlagChunk(KW_INFINITE); break;
    case LIGHT_LOCAL:
    case LIGHT_SPOT:
        WriteFlagChunk(p.kind == LIGHT_LOCAL ? KW_LOCAL : KW_SPOTLIGHT);
        WriteFloatChunk(KW_INRADIUS, p.innerRadius);
        WriteFloatChunk(KW_OUTRADIUS, p.outerRadius);
        if (p.kind == LIGHT_SPOT) {
            WriteFloatChunk(KW_INANGLE, p.spotInnerAngle);
            WriteFloatChunk(KW_OUTANGLE, p.spotOuterAngle);
        }
        break;
    default: break;
    }
    if (p.castShadow) WriteFlagChunk(KW_CASTSHADOW);
    WriteIntChunk(KW_PERCENTSHADOW, p.percentShadow);
    if (p.rayTracedShadow) WriteFlagChunk(KW_RAYTRACESHADOW);
    if (p.soft) {
        WriteFlagChunk(KW_SOFT);
        WriteFloatChunk(KW_SOFTSIZE, p.softSize);
        WriteIntChunk(KW_MINSAMPLES, p.minSamples);
        WriteIntChunk(KW_MAXSAMPLES, p.maxSamples);
        if (p.monteCarlo) WriteFlagChunk(KW_MONTECARLO);
    }
}

}  // namespace

namespace {
// The element's name and entries, up to its closing brace.
void ReadElementBody(Scene* scene, Element* e, int32_t keyword, bool instance);
}  // namespace

Element* ReadElementChunk(Scene* scene, Element* parent)
{
    const int32_t keyword = LookupKeyword();
    switch (keyword) {
    case KW_CAMERA:
    case KW_NULL:
    case KW_LIGHT:
    case KW_PATH:
    case KW_OBJECTELEMENT:
    case KW_FIGUREELEMENT: break;
    default: return nullptr;
    }
    AdvanceToken();
    if (!ExpectOpenBrace()) return nullptr;
    // Elements nest as deep as the file says: bounded as components are, so a
    // damaged file cannot take the stack.
    if (ProjectReader.componentDepth >= kMaxComponentNesting) {
        ReadError(READ_ERROR_TOO_DEEP);
        return nullptr;
    }
    const bool instance = keyword == KW_OBJECTELEMENT || keyword == KW_FIGUREELEMENT;
    Element* e = instance ? MakeInstanceElement(keyword) : MakeElement(keyword);
    if (!e) return nullptr;
    // Known to its scene from the start: channels made while it is read take
    // the scene's frames.
    e->scene = scene;
    try {
        ReadElementBody(scene, e, keyword, instance);
    } catch (...) {
        // Out of memory part way: the scene takes it all the same, as after
        // any other error (its children, which it already holds, point at it).
        scene->AddElement(e, parent);
        throw;
    }
    // Added also after an error: the scene owns it, and goes with the read.
    scene->AddElement(e, parent);
    if (e->hasPhonemeTrack) scene->AddPhonemeTrack(e);
    return e;
}

namespace {

void ReadElementBody(Scene* scene, Element* e, int32_t keyword, bool instance)
{
    e->SetFrameCount(scene->GetFrameCount());
    std::string name = e->name;
    if (!instance && CurrentToken() == GPScan::SCONST_SY) {
        name = ProjectReader.stringText;
        AdvanceToken();
    }
    // Named before its children, in the order of the file: the scene adds it
    // under this name once it is read.
    {
        ReadNames* names = ReadNames::Open(scene->elementNames);
        std::optional<ReadNames> own;
        if (!names) names = &own.emplace(scene->elementNames);
        names->Name(e, name, e->GetKindName(), e->GetKindName());
    }
    PathReading path;
    std::optional<ControllerIndex> controllers;
    ProjectReader.componentDepth++;
    ReadChunkRest([&](int32_t entry) {
        if (CurrentToken() != GPScan::IDENT_SY) return false;
        if (ReadElementEntry(scene, e, entry, &controllers)) return true;
        switch (keyword) {
        case KW_CAMERA: return ReadCameraEntry(static_cast<Camera*>(e), entry);
        case KW_LIGHT: return ReadLightEntry(static_cast<Light*>(e), entry);
        case KW_PATH: return ReadPathEntry(e, &path, entry);
        case KW_OBJECTELEMENT:
        case KW_FIGUREELEMENT: return ReadInstanceEntry(e, entry, keyword == KW_FIGUREELEMENT);
        default: return false;
        }
    });
    ProjectReader.componentDepth--;
    if (keyword == KW_LIGHT && ProjectReader.FileVersion < 70 &&
        static_cast<Light*>(e)->parameters.kind == LIGHT_INFINITE) {
        // Infinite lights of old files shone toward the world's origin.
        SetMode(e, KW_FACESTARGET);
        e->SetTargetName("world");
        e->SetOrientationValue(Quaternion());
    }
}

}  // namespace

void WriteElement(Element* e)
{
    switch (e->kind) {
    case ELEMENT_CAMERA: {
        auto* camera = static_cast<Camera*>(e);
        WriteElementStart("camera", e, false);
        WriteFloatChunk(KW_FOV, camera->fieldOfView);
        if (e->scale != 1.0f) WriteFloatChunk(KW_SCALE, e->scale);
        WriteLockAndLayer(e);
        WriteIntChunk(KW_NUMBER, camera->cameraNumber);
        break;
    }
    case ELEMENT_LIGHT:
        WriteElementStart("light", e, true);
        if (e->scale != 1.0f) WriteFloatChunk(KW_SCALE, e->scale);
        WriteLightEntries(static_cast<Light*>(e));
        WriteLockAndLayer(e);
        break;
    case ELEMENT_OBJECT:
    case ELEMENT_FIGURE: {
        const bool figure = e->kind == ELEMENT_FIGURE;
        OpenElement(figure ? "figureelement" : "objectelement", e);
        WriteSeparator();
        WriteQuotedString(figure ? static_cast<EFigure*>(e)->figureName : static_cast<EObject*>(e)->objectName);
        WritePlacement(e);
        if (!e->visible) WriteIntChunk(KW_VISIBILITY, 0);
        WriteTarget(e);
        if (e->scale != 1.0f) WriteFloatChunk(KW_SCALE, e->scale);
        // Last first: the reader puts each at the front, as placing does, so
        // the list comes back in its order (which placement's keys win where
        // two overlap).
        if (figure)
            for (const auto& r : Reversed(static_cast<EFigure*>(e)->sequenceReferences)) {
                OpenChunk(KW_NAMEDSEQUENCE);
                WriteSeparator();
                WriteQuotedString(r->name);
                WriteSeparator();
                WriteToken(std::to_string(r->start));
                CloseChunk();
            }
        if (e->castsShadows) WriteFlagChunk(KW_CASTSHADOW);
        if (e->receivesShadows) WriteFlagChunk(KW_RECEIVESHADOWS);
        WriteLockAndLayer(e);
        break;
    }
    default:
        WriteElementStart("null", e, false);
        if (e->scale != 1.0f) WriteFloatChunk(KW_SCALE, e->scale);
        WriteLockAndLayer(e);
        break;
    }
    WriteElementEnd(e);
}
