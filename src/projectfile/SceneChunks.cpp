// The scene chunk: a scene's frames, ground grid, background, fog, clipping
// range and lighting, its attributes and layers, the controllers of its root
// "world" and the elements under it; and the hooks through which
// whole-project and partial files read and write scenes.
#include "projectfile/SceneChunks.h"

#include "anim/scene/ElementKinds.h"
#include "anim/scene/Scene.h"
#include "foundation/Attribute.h"
#include "foundation/LayerTable.h"
#include "foundation/ReadProgress.h"
#include "model/Bitmap.h"
#include "model/Object.h"
#include "model/Project.h"
#include "projectfile/ChunkHelpers.h"
#include "projectfile/ChunkTrail.h"
#include "projectfile/FigureChunks.h"
#include "projectfile/ObjectChunks.h"
#include "projectfile/ProjectKeywords.h"
#include "projectfile/ReadNames.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

// The new scene's background colour: a scene of it writes no background chunk.
constexpr uint32_t kDefaultBackground = 0x999999;

// Red goes in the lowest byte, green in the next and blue in bits 16 to 23. Each part is masked to
// eight bits first, so 256 becomes 0 and -1 becomes 255 instead of spilling into its neighbour.
// The triple 255, 128, 0 gives 0x0080FF.
uint32_t PackRGB(int32_t r, int32_t g, int32_t b)
{
    return uint32_t(r & 0xFF) | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF) << 16;
}

// Undoes PackRGB: 0x0080FF is written as 255, 128, 0. Bits above the lowest 24 are dropped.
void WriteRGBChunk(int32_t keyword, uint32_t colour)
{
    WriteIntTripleChunk(keyword, int32_t(colour & 0xFF), int32_t((colour >> 8) & 0xFF), int32_t((colour >> 16) & 0xFF));
}

// Entered with the keyword still current. The four bounds are read as one quaternion: x and y are
// the longitude range, z and w the latitude range. *panoramaRead is set only once they are in, for
// ReadBackgroundImage to look at when the image chunk comes later.
bool ReadPanorama(Scene* scene, bool* panoramaRead)
{
    AdvanceToken();
    if (!ExpectOpenBrace()) return ReadError(READ_ERROR_NAME_MISSING);
    SceneBackground& b = scene->background;
    Quaternion q;
    if (ReadQuaternion(&q)) {
        b.longitudeMin = q.x, b.longitudeMax = q.y, b.latitudeMin = q.z, b.latitudeMax = q.w;
        // WriteScene puts the image chunk before this one, so ReadBackgroundImage has usually
        // turned the plain image on already. It is turned off here, as the picture belongs to the
        // panorama.
        b.image = false;
        b.panorama = true;
        *panoramaRead = true;
    }
    if (!ReadIsGood()) return false;
    // The flag is looked for only after the four bounds, the order WriteScene uses.
    if (CurrentToken() == GPScan::IDENT_SY && LookupKeyword() == KW_LAMBERT) {
        AdvanceToken();
        b.lambert = true;
        ReadEmptyChunk();
    }
    if (!ExpectCloseBrace()) return ReadError(READ_ERROR_NAME_MISSING);
    return true;
}

// The name is stored whether or not the picture can be loaded, so a scene whose file is missing
// still knows what it refers to.
void ReadBackgroundImage(Scene* scene, bool panoramaRead)
{
    AdvanceToken();
    std::string file;
    if (!ReadStringValue(&file)) return;
    SceneBackground& b = scene->background;
    // When the panorama chunk came first, the picture is the panorama's and the plain image stays
    // off.
    if (!panoramaRead) b.image = true;
    b.SetImageName(file.c_str());
    std::string path = file;
    const std::string folder = ProjectReader.progress ? ProjectReader.progress->folder : std::string();
    if (std::unique_ptr<TBBitmap24> image = LoadTextureImage(path, folder, false)) b.SetImage(std::move(image));
}

// A reference of a name to a sound of a name, placed at its frame; the length
// it was written with is the program's own bookkeeping and not read.
bool ReadSoundRef(Scene* scene)
{
    AdvanceToken();
    std::string name, sound;
    bool named = false, sounded = false;
    int32_t frame = 0, length = 0;
    bool read = ReadChunkBody([&](int32_t keyword) {
        switch (keyword) {
        case KW_NAME:
        case KW_SOUNDNAME:
            AdvanceToken();
            // One case serves both strings: the keyword picks the target and the flag. The flag is
            // set only when a value was read, and both flags are needed below.
            if (ReadStringValue(keyword == KW_NAME ? &name : &sound)) (keyword == KW_NAME ? named : sounded) = true;
            return true;
        case KW_FRAME:
        case KW_LENGTH:
            AdvanceToken();
            ReadIntValue(keyword == KW_FRAME ? &frame : &length);
            return true;
        default: return false;
        }
    });
    // A well-formed chunk that lacks its name or its sound adds nothing and is not reported as an
    // error.
    if (!read || !named || !sounded) return read;
    // A scene without a project counts 30 frames a second.
    const int32_t rate = scene->project ? scene->project->frameRate : 30;
    auto reference = std::make_unique<SoundEl>(name.c_str(), frame, rate);
    reference->SetSoundName(sound.c_str());
    scene->AddSoundRef(reference.release());
    return true;
}

void WriteSoundRef(const SoundEl* reference)
{
    OpenChunk(KW_SOUNDREF);
    if (!reference->name.empty()) WriteStringChunk(KW_NAME, reference->name.c_str());
    if (!reference->soundName.empty()) WriteStringChunk(KW_SOUNDNAME, reference->soundName.c_str());
    WriteIntChunk(KW_FRAME, reference->startFrame);
    WriteIntChunk(KW_LENGTH, reference->length);
    CloseChunkOnNewLine();
}

}  // namespace

// The count is read in 64 bits, so a number too large for an int32_t is still seen as too large
// and is not wrapped into a small or negative one. At the other end -5000000000 becomes INT32_MIN,
// and smaller negative counts pass through unchanged. On failure neither output is touched.
// *shortened is never cleared here, so the caller must start it at false.
bool ReadFrameCount(int32_t* frames, bool* shortened)
{
    int64_t count = 0;
    if (!ReadWideIntValue(&count)) return false;
    // Every channel of the document keeps a byte per frame: a count no key
    // can reach would only take the memory.
    if (count > kMaxFrameCount) {
        *shortened = true;
        count = kMaxFrameCount;
    }
    *frames = static_cast<int32_t>(std::max<int64_t>(count, INT32_MIN));
    return true;
}

// The brace is only checked here, as ReadChunkBody takes it itself. Fog is on from that point, so
// an empty chunk turns it on with the values the scene already has, and any field left out keeps
// its value.
bool ReadFogChunk(Scene* scene)
{
    if (CurrentToken() != GPScan::LBRACE_SY) return ReadError(READ_ERROR_VALUE_MISSING);
    scene->fogOn = true;
    return ReadChunkBody([&](int32_t keyword) {
        switch (keyword) {
        case KW_FOGSTART:
        case KW_FOGEND:
            AdvanceToken();
            ReadFloatValue(keyword == KW_FOGSTART ? &scene->fogStart : &scene->fogEnd);
            return true;
        case KW_RADIAL:
            AdvanceToken();
            // The presence of the chunk is the value: WriteScene leaves it out when the fog is not
            // radial.
            scene->fogRadial = true;
            ReadEmptyChunk();
            return true;
        case KW_COLOR: {
            AdvanceToken();
            int32_t r = 0, g = 0, b = 0;
            if (ReadIntTripleValue(&r, &g, &b)) scene->fogColour = PackRGB(r, g, b);
            return true;
        }
        case KW_PERCENT:
            AdvanceToken();
            ReadIntValue(&scene->fogPercent);
            return true;
        default: return false;
        }
    });
}

// Each key is offered to ReadElementChunk first, then to the scene's own settings, then to
// ReadDocumentKey. The cases return true even when their value was bad: the error stays with the
// reader's state, which callers test with ReadIsGood before they keep the scene.
Scene* ReadSceneChunk(Project* project)
{
    std::string name;
    if (!ReadDocumentOpening(&name)) return nullptr;
    // Declared before the row hold, so that if an exception is thrown the hold is destroyed while
    // its scene still exists.
    auto scene = std::make_unique<Scene>(project, name.c_str());
    // The rows are built once, when the scene is whole.
    Scene::RowUpdateHold rowsOnce(scene.get());
    ReadNames elementNames(scene->elementNames);
    // Starts at the new scene's own count, so the call after the loop keeps that count when the
    // file gives none.
    int32_t frames = scene->GetFrameCount();
    bool shortened = false;
    bool panoramaRead = false;
    ReadChunkRest([&](int32_t keyword) {
        if (CurrentToken() != GPScan::IDENT_SY) return false;
        // A null result from ReadElementChunk can mean either that the keyword is no element's or
        // that an element broke off after its keyword. The scanner's position tells them apart:
        // only when it has not moved is the token still there for the switch below.
        const int64_t at = ProjectReader.scanner->tokenStart;
        ReadElementChunk(scene.get(), nullptr);
        if (!ReadIsGood() || ProjectReader.scanner->tokenStart != at) return true;
        switch (keyword) {
        case KW_FRAMES:
            AdvanceToken();
            // Applied at once, so that the elements after it are read into a scene of this length.
            // It is applied again after the loop, when the elements that came before it are there
            // too.
            if (ReadFrameCount(&frames, &shortened)) scene->SetFrameCount(frames);
            return true;
        case KW_GROUNDGRID: {
            AdvanceToken();
            int32_t on = 1;
            if (ReadIntValue(&on)) scene->groundGrid = on != 0;
            return true;
        }
        case KW_SHADOWBIAS:
            AdvanceToken();
            ReadFloatValue(&scene->shadowBias);
            return true;
        case KW_BACKGROUND: {
            AdvanceToken();
            int32_t r = 0, g = 0, b = 0;
            if (ReadIntTripleValue(&r, &g, &b)) scene->backgroundColour = PackRGB(r, g, b);
            return true;
        }
        case KW_IMAGE: ReadBackgroundImage(scene.get(), panoramaRead); return true;
        // The cube map replaces a plain image or a panorama read earlier. Only its name is taken
        // here and no picture is loaded, which the pending flag records.
        case KW_CUBEMAP: {
            AdvanceToken();
            std::string cube;
            if (!ReadStringValue(&cube)) return true;
            SceneBackground& b = scene->background;
            b.image = b.panorama = false;
            b.cubeMap = b.cubeMapPending = true;
            b.SetCubeMapName(cube.c_str());
            return true;
        }
        case KW_PANORAMA: ReadPanorama(scene.get(), &panoramaRead); return true;
        case KW_FOG:
            AdvanceToken();
            ReadFogChunk(scene.get());
            return true;
        // Either plane alone marks the range as set. The other keeps the scene's value, and
        // WriteScene then writes both.
        case KW_ZNEAR:
        case KW_ZFAR:
            AdvanceToken();
            if (ReadFloatValue(keyword == KW_ZNEAR ? &scene->nearPlane : &scene->farPlane)) scene->clipPlanesSet = true;
            return true;
        // ReadLighting is called with the keyword still current, unlike the value readers above.
        // It fills a fresh ProjectLighting, which is then copied field by field under the scene's
        // own names.
        case KW_LIGHTING: {
            ProjectLighting lighting;
            ReadLighting(&lighting);
            scene->lighting.lightLevel = lighting.intensity;
            scene->lighting.ambientLevel = lighting.ambientIntensity;
            scene->lighting.useProjectDefault = lighting.useDefaults;
            return true;
        }
        // A controller directly inside the scene chunk belongs to the root, where WriteScene takes
        // it from.
        case KW_CONTROLLER:
            AdvanceToken();
            ApplyControllerChunk(scene.get(), scene->root);
            return true;
        case KW_SOUNDREF: ReadSoundRef(scene.get()); return true;
        default: return ReadDocumentKey(keyword, scene.get());
        }
    });
    if (ReadIsGood()) scene->SetFrameCount(frames);
    // Counts the document once, however many of its frame counts were cut down.
    if (shortened) ProjectReader.notices.shortenedDocuments++;
    // Must come before the cameras are counted, so that a camera added here is part of the count.
    scene->EnsureCamera();
    // Switching needs two cameras: a lone camera gains no "active" channel
    // (a scene written without one reads back as it was written), while a
    // file's own channels stay as they were read.
    if (Element::CountKindInTree(scene->root, ELEMENT_CAMERA) >= 2) scene->SetupCameraSwitching(false);
    // Out of memory here goes to the read's caller with the scene freed.
    rowsOnce.Release();
    return scene.release();
}

// Writes what ReadSceneChunk reads. The frame count goes ahead of the elements so that they are
// read at their final length, and the image goes ahead of the panorama that uses it.
void WriteScene(Scene* scene)
{
    OpenChunk(KW_SCENE);
    WriteSeparator();
    WriteQuotedString(scene->GetName());
    if (scene->GetFolder()[0]) WriteStringChunk(KW_FOLDER, scene->GetFolder());
    WriteIntChunk(KW_FRAMES, scene->GetFrameCount());
    WriteIntChunk(KW_GROUNDGRID, scene->groundGrid ? 1 : 0);
    WriteFloatChunk(KW_SHADOWBIAS, scene->shadowBias);
    // Left out for the colour a scene read without it takes.
    if ((scene->backgroundColour & 0xFFFFFF) != kDefaultBackground) WriteRGBChunk(KW_BACKGROUND, scene->backgroundColour);
    const SceneBackground& b = scene->background;
    // At most one kind of background is written. An image or a panorama wins over a cube map when
    // the flags of both are set.
    if (b.image || b.panorama) {
        WriteStringChunk(KW_IMAGE, b.imageFile.c_str());
        if (b.panorama) {
            OpenChunk(KW_PANORAMA);
            WriteSeparator();
            WriteQuaternion(b.longitudeMin, b.longitudeMax, b.latitudeMin, b.latitudeMax);
            if (b.lambert) {
                WriteFlagChunk(KW_LAMBERT);
                CloseChunkOnNewLine();
            } else {
                CloseChunk();
            }
        }
    } else if (b.cubeMap) {
        WriteStringChunk(KW_CUBEMAP, b.cubeMapName.c_str());
    }
    if (scene->fogOn) {
        OpenChunk(KW_FOG);
        WriteRGBChunk(KW_COLOR, scene->fogColour);
        WriteFloatChunk(KW_FOGSTART, scene->fogStart);
        WriteFloatChunk(KW_FOGEND, scene->fogEnd);
        // Written only below 100, so a full percentage adds no chunk.
        if (scene->fogPercent < 100) WriteIntChunk(KW_PERCENT, scene->fogPercent);
        if (scene->fogRadial) WriteFlagChunk(KW_RADIAL);
        CloseChunkOnNewLine();
    }
    if (scene->clipPlanesSet) {
        WriteFloatChunk(KW_ZNEAR, scene->nearPlane);
        WriteFloatChunk(KW_ZFAR, scene->farPlane);
    }
    // A scene that follows the project's lighting writes no chunk. Its own two levels go out
    // through a ProjectLighting, the form ReadSceneChunk gets them back in.
    if (!scene->lighting.useProjectDefault) {
        ProjectLighting lighting;
        lighting.intensity = scene->lighting.lightLevel;
        lighting.ambientIntensity = scene->lighting.ambientLevel;
        WriteLighting(lighting);
    }
    WriteAttributes(scene->attributes.First());
    WriteLayers(scene->GetLayerTable());
    WriteControllers(scene->root);
    // The root has no chunk of its own: its children stand directly in the scene chunk, and
    // reading them with a null parent puts them under the new scene's root again.
    for (Element* e = scene->root->firstChild; e; e = e->NextSibling()) WriteElement(e);
    for (const SoundEl* s = scene->soundList.First(); s; s = SoundList::Next(s)) WriteSoundRef(s);
    CloseChunkOnNewLine();
}

// The scene is held by the unique_ptr until AddReadItem has taken it, so a scene with an error, or
// one that was not added, is freed on return.
void ReadSceneDocument(Project* project)
{
    AdvanceToken();
    std::unique_ptr<Scene> scene{ReadSceneChunk(project)};
    if (!scene || !ReadIsGood()) return;
    if (!AddReadItem(project->scenes, scene.get(), "scene")) return;
    // The first scene added becomes the current one; later scenes leave that choice alone.
    if (!project->currentScene) project->currentScene = scene.get();
    // The project's list holds the scene now, so ownership is given up. The changes made while
    // reading must not count as edits.
    scene.release()->SetModified(false);
}

void WriteSceneDocument(EditableScreen* document) { WriteScene(static_cast<Scene*>(document)); }

// The scene tags what it refers to, then the tags are followed. Figures go before objects, so an
// object tagged on a figure's behalf is still met by the second loop. Tags are not cleared here,
// so items already tagged for another document are followed as well.
void MarkSceneDependencies(Project* project, EditableScreen* document)
{
    if (!project) return;
    static_cast<Scene*>(document)->MarkReferencedItems(project);
    // What the marked figures carry, and what the marked objects use.
    for (NamedItem* item = project->figures.first; item; item = item->next)
        if (item->tag) MarkFigureDependencies(project, static_cast<EditableScreen*>(item));
    for (NamedItem* item = project->objects.first; item; item = item->next)
        if (item->tag) MarkObjectDependencies(project, static_cast<EditableScreen*>(item));
}

// Runs after the whole read because a scene may name a document that stands later in the file.
// Sequences get their figures before any scene is bound to the sequences.
void ResolveReadScenes(Project* project)
{
    for (NamedItem* item = project->sequences.first; item; item = item->next)
        static_cast<EditableScreen*>(item)->ResolveFigureReferences(project);
    for (NamedItem* item = project->scenes.first; item; item = item->next) {
        auto* scene = static_cast<Scene*>(item);
        scene->ResolveObjectReferences(project);
        scene->ResolveFigureReferences(project);
        scene->ResolveSequenceReferences(project);
        // Comes last and takes no project: targets are looked for by name within the scene itself.
        scene->ResolveElementTargets();
    }
}
