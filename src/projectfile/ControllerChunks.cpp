// Controller chunks: the animated channels of scene elements, with their keys
// (a track chunk) or their open value, lock, user channel type and
// expression text.
#include "anim/scene/Element.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/Scene.h"
#include "anim/skeleton/Bone.h"
#include "anim/tracks/Controller.h"
#include "anim/tracks/TrackVariable.h"
#include "foundation/Messages.h"
#include "projectfile/ChunkHelpers.h"
#include "projectfile/ProjectKeywords.h"
#include "projectfile/SceneChunks.h"
#include "projectfile/TrackChunks.h"

#include <cmath>
#include <string>

namespace {

const char* const kTypeNames[] = {"point3", "float", "bool", "rotation"};

// Expressions are compiled as they are read. Without a scripting language
// nothing compiles: the text is kept (and written back) and nobody is told,
// as when a language refuses it. False, with the script's error line, when a
// language refused the text.
bool SetReadExpression(Controller* controller, const std::string* text, int32_t* errorLine)
{
    if (controller->SetExpression(text ? text->c_str() : nullptr, errorLine)) return true;
    return !theControllerScripts->CanCompile();
}

void TellExpressionError(Scene* scene, Element* element, const std::string& name, int32_t line)
{
    const std::string where = "line " + std::to_string(line) + " of " + (scene ? scene->name : std::string()) + "." +
                              element->name + "." + name;
    ShowMessage2("error in expression script:", where.c_str());
}

// The type of the element's channel of that name: -1 when it has none.
int32_t TypeOfChannel(Element* element, const std::string& name)
{
    int32_t type = -1;
    if (!element->FindChannel(name.c_str(), &type)) return -1;
    return type;
}

bool HasStoredKeys(const Controller* c) { return c->track && c->track->curve && c->CountStoredKeys() > 0; }

// What a controller carries of its own: keys, an open value other than its
// channel's rest, or an expression.
bool KeepController(Controller* c)
{
    if (HasStoredKeys(c)) return true;
    // An expression is the controller's own whatever its open value: kept,
    // so that it comes back from the file.
    if (c->hasExpression) return true;
    if (!c->hasOpenValue) return false;
    if (c->isBoneJoint && c->bone) {
        if (const JointDOF* dof = c->bone->GetJointDOF(static_cast<char>(c->axis)))
            return c->openValue != dof->defaultAngle;
    }
    return c->openValue != 0.0f || std::isnan(c->openValue);
}

}  // namespace

bool ReadControllerChunk(ControllerChunk* chunk)
{
    *chunk = ControllerChunk{};
    if (!ExpectOpenBrace()) return false;
    if (CurrentToken() != GPScan::SCONST_SY) return ReadError(READ_ERROR_VALUE_MISSING);
    chunk->name = ProjectReader.stringText;
    AdvanceToken();
    if (ParseJointChannelName(chunk->name.c_str(), nullptr, nullptr)) chunk->joint = true;
    else if (ParseIKChannelName(chunk->name.c_str(), "ikpos")) chunk->flat = true;
    bool read = ReadChunkRest([&](int32_t keyword) {
        switch (keyword) {
        case KW_FLAT:
        case KW_LOCKED:
        case KW_USER:
            AdvanceToken();
            (keyword == KW_FLAT ? chunk->flat : keyword == KW_LOCKED ? chunk->locked : chunk->user) = true;
            ReadEmptyChunk();
            return true;
        case KW_TYPE: {
            AdvanceToken();
            std::string text;
            if (!ReadStringValue(&text)) return true;
            int32_t type = 0;
            while (type < 4 && text != kTypeNames[type]) type++;
            if (type == 4) ReadError(READ_ERROR_NOT_A_KEYWORD);
            else chunk->type = type;
            return true;
        }
        case KW_TRACK:
            AdvanceToken();
            ReadTrackChunk(&chunk->track, chunk->joint);
            return true;
        case KW_OPENVALUE:
            AdvanceToken();
            if (ReadFloatValue(&chunk->openValue)) chunk->hasOpenValue = true;
            return true;
        case KW_SCRIPT:
            AdvanceToken();
            chunk->script.clear();
            ReadTextLines(&chunk->script);
            chunk->hasScript = true;
            return true;
        default: return false;
        }
    });
    if (!read || !ReadIsGood()) {
        chunk->track.reset();
        chunk->locked = false;
        return false;
    }
    if (TrackVariable* track = chunk->track.get()) {
        track->Recompute();
        if (chunk->flat && track->curve) {
            BezierBase* curve = track->curve;
            curve->flatten = true;
            for (int32_t i = 0; i < curve->knotCount; i++) curve->UpdateKnotTangents(i);
            curve->Recompute();
        }
    } else if (chunk->joint && chunk->hasScript) {
        chunk->track = std::make_unique<TrackVarBone>();
        chunk->track->expression = true;
    }
    return true;
}

void ApplyControllerChunk(Scene* scene, Element* element, ControllerIndex* index)
{
    ControllerChunk chunk;
    if (!ReadControllerChunk(&chunk)) return;
    const char* name = chunk.name.c_str();
    auto find = [&] { return index ? index->Find(chunk.name) : element->FindController(name); };
    if (chunk.user) {
        Controller* made = element->NewUserController(name, chunk.type, index);
        made->scale = 1.0f;
    }
    // Keys of another type than the channel's would be read as that type
    // (a damaged file): they are left out.
    if (chunk.track && !chunk.joint) {
        Controller* existing = find();
        const int32_t type = existing ? existing->channelType : TypeOfChannel(element, chunk.name);
        if (type >= 0 && type != chunk.track->channelType) chunk.track.reset();
    }
    if (chunk.track) element->SetChannelTrack(name, std::move(chunk.track), index);
    Controller* controller = find();
    if (controller) controller->locked = chunk.locked;
    if (!controller && chunk.hasScript) {
        controller = element->NewChannelController(name, chunk.joint, nullptr, 0, index);
        if (!controller) ShowMessage2("Can't find controller:", name);
    }
    if (controller) {
        int32_t line = 0;
        if (!SetReadExpression(controller, chunk.hasScript ? &chunk.script : nullptr, &line))
            TellExpressionError(scene, element, chunk.name, line);
    }
    if (chunk.hasOpenValue) element->SetChannelOpenValue(name, chunk.joint, chunk.openValue, index);
}

void WriteControllers(Element* element)
{
    for (Controller* c = element->controllers; c; c = c->Next()) {
        if (!KeepController(c)) continue;
        TrackVariable* track = c->track.get();
        OpenChunk(KW_CONTROLLER);
        WriteSeparator();
        WriteQuotedString(c->fullName);
        if (c->valueOnly) {
            WriteFlagChunk(KW_USER);
            if (c->channelType >= 0 && c->channelType < 4) WriteStringChunk(KW_TYPE, kTypeNames[c->channelType]);
        }
        if (c->locked) WriteFlagChunk(KW_LOCKED);
        if (c->hasExpression) WriteScriptText(c->expressionText.c_str());
        if (track && track->curve && track->curve->flatten) WriteFlagChunk(KW_FLAT);
        const bool keys = HasStoredKeys(c);
        switch (c->channelType) {
        case CT_POINT3:
            if (keys && track->pointCurve) WritePointTrack(*track->pointCurve, c);
            break;
        case CT_FLOAT:
            if (keys && track->pointCurve) WriteFloatTrack(*track->pointCurve, c);
            else WriteFloatChunk(KW_OPENVALUE, c->openValue);
            break;
        case CT_BOOL:
            if (keys && track->boolCurve) WriteBooleanTrack(*track->boolCurve, c);
            break;
        case CT_ROTATION:
            if (keys && track->rotationCurve) WriteRotationTrack(*track->rotationCurve, c);
            break;
        default: break;
        }
        CloseChunkOnNewLine();
    }
}
