// The texture, texture-parameter, texture-generator, sound and sound-format
// chunks.
#include "anim/sound/SoundMetaData.h"
#include "anim/sound/SoundObject.h"
#include "foundation/Messages.h"
#include "foundation/ReadProgress.h"
#include "model/Bitmap.h"
#include "draw/Material.h"
#include "model/Project.h"
#include "model/ProjectTexture.h"
#include "mesh/TexGen.h"
#include "projectfile/ChunkHelpers.h"
#include "projectfile/ProjectFile.h"
#include "projectfile/ProjectKeywords.h"

#include <algorithm>
#include <memory>

namespace {

// The set decides whether a name is new, and the list keeps the names in the order they were first
// missed.
void NoteMissingTextureFile(const std::string& file)
{
    // A cube map or several textures naming the same file say it once; the
    // message counts every file, however many there are.
    if (ProjectReader.missingTextureNames.insert(file).second) ProjectReader.missingTextureFiles.push_back(file);
}

}  // namespace

// Reads the name, then collects pictures and file names by face, and builds the texture only after
// the closing brace, when it is known whether it is a cube map. Null is returned after an error or
// when no file was named; a file that was named but could not be loaded still gives a texture.
ProjectTexture* ReadTexture()
{
    if (!ExpectOpenBrace()) return nullptr;
    if (CurrentToken() != GPScan::SCONST_SY) {
        ReadError(READ_ERROR_VALUE_MISSING);
        return nullptr;
    }
    // Copied before the scanner moves on, as the next string token replaces the text.
    std::string name = ProjectReader.stringText;
    AdvanceToken();
    bool cubeMap = false, invert = false, fileRead = false;
    int face = 0;
    std::unique_ptr<TBBitmap24> images[TextureObject::kFaceCount];
    std::string faceNames[TextureObject::kFaceCount];
    std::string lastFile;
    ReadChunkRest([&](int32_t keyword) {
        switch (keyword) {
        // Returning false leaves the chunk's braces to be skipped by the caller. The flag must
        // come before the files: faces advance only once it is set, and until then each file
        // replaces the one before it on face 0.
        case KW_CUBEMAP: cubeMap = true; return false;  // skipped: braces required
        case KW_INVERT: {
            AdvanceToken();
            int32_t value = 0;
            if (ReadIntValue(&value)) invert = value != 0;
            return true;
        }
        case KW_FILE: {
            AdvanceToken();
            std::string file;
            if (!ReadStringValue(&file)) return true;
            fileRead = true;
            std::string folder = ProjectReader.progress ? ProjectReader.progress->folder : std::string();
            std::unique_ptr<TBBitmap24> image = LoadTextureImage(file, folder, true, &ProjectReader.textureSearch);
            if (image) {
                images[face] = std::move(image);
                if (ProjectReader.progress) {
                    ProjectReader.progress->scale += 0.05f;
                    ProjectReader.progress->UpdateScaled();
                }
            } else {
                // Told once, after the read, with the other missing files.
                NoteMissingTextureFile(file);
            }
            // Recorded even when the picture did not load, so the face keeps its file name for the
            // next save.
            faceNames[face] = file;
            lastFile = file;
            // The position of a file gives its face. The index stops at the last face, so surplus
            // files replace that one and do not run past the arrays.
            if (cubeMap) face = std::min(face + 1, TextureObject::kFaceCount - 1);
            return true;
        }
        default: return false;
        }
    });
    // A texture whose images are missing is kept all the same, drawn as the
    // missing-texture pattern: materials still name it, and the next save
    // must write it as it was.
    if (!ReadIsGood() || !fileRead) return nullptr;
    std::unique_ptr<TextureObject> object;
    if (cubeMap) {
        object = std::make_unique<TextureObject>(name.c_str(), std::move(images[0]), 0);
        // A face whose file did not load is passed on as a null picture.
        for (int i = 1; i < TextureObject::kFaceCount; i++) object->SetImage(std::move(images[i]), i);
    } else {
        object = std::make_unique<TextureObject>(name.c_str(), std::move(images[0]));
    }
    auto texture = std::make_unique<ProjectTexture>(std::move(object));
    if (cubeMap) {
        for (int i = 0; i < TextureObject::kFaceCount; i++) texture->fileNames[i] = faceNames[i];
    } else {
        texture->fileNames[0] = lastFile;
    }
    texture->SetInvert(invert);
    return texture.release();
}

// A texture without a name or a first file is left out, since ReadTexture needs both to give one
// back. Invert is written only when on, as its absence reads as off.
void WriteTexture(const ProjectTexture* texture)
{
    if (!texture || texture->name.empty() || texture->fileNames[0].empty()) return;
    OpenChunk(KW_TEXTURE);
    WriteSeparator();
    WriteQuotedString(texture->name);
    if (texture->invert) WriteIntChunk(KW_INVERT, 1);
    if (texture->IsCubeMap()) {
        EndLine();
        // Ahead of the files, because ReadTexture moves from face to face only after it has seen
        // this flag.
        WriteFlagChunk(KW_CUBEMAP);
        // Every face is written, even one with an empty name, as the faces after it would
        // otherwise move up by one.
        for (const std::string& file : texture->fileNames) WriteStringChunk(KW_FILE, file.c_str());
    } else {
        WriteStringChunk(KW_FILE, texture->fileNames[0].c_str());
    }
    CloseChunkOnNewLine();
}

// Settings left out of the chunk keep the channel's values. The channel's texture and its bump
// flag must be set before the call, as the alpha and percent cases depend on them.
bool ReadTextureParams(TextureChannel* channel)
{
    return ReadChunkBody([&](int32_t keyword) {
        int32_t value = 0;
        switch (keyword) {
        case KW_BLENDMODE:
            AdvanceToken();
            // The value is a keyword number: darken gives 1, lighten 2, and any other word, decal
            // included, 0. WriteTextureParams turns the numbers back into the words.
            if (ReadKeywordValue(&value)) channel->blendMode = value == KW_DARKEN ? 1 : value == KW_LIGHTEN ? 2 : 0;
            return true;
        case KW_ALPHAMODE:
            AdvanceToken();
            if (!ReadKeywordValue(&value)) return true;
            if (value == KW_FINAL) {
                channel->alphaMode = 2;
                const TBBitmap24* image = channel->texture ? channel->texture->GetImage(0) : nullptr;
                // Only a picture of 32 bits per pixel has an alpha channel to use. Without a
                // texture or its first picture this is false.
                channel->textureAlpha = image && image->bitsPerPixel == 32;
            } else {
                channel->alphaMode = value == KW_LAYER ? 1 : 0;
                channel->textureAlpha = false;
            }
            return true;
        case KW_PERCENT:
            AdvanceToken();
            // Bump channels may go negative: -150 becomes -100 for a bump channel and 0 for any
            // other, while 250 becomes 100 for both.
            if (ReadIntValue(&value)) channel->percent = std::clamp(value, channel->bump ? -100 : 0, 100);
            return true;
        default: return false;
        }
    });
}

// The texture's name goes in a chunk of its own before the parameters, not inside them. The
// percentage is left out at 100.
void WriteTextureParams(const TextureChannel& channel)
{
    WriteStringChunk(KW_TEXTURENAME, channel.textureName.c_str());
    OpenChunk(KW_TEXTUREPARAMS);
    EndLine();
    WriteWordChunk(KW_BLENDMODE, channel.blendMode == 1 ? "darken" : channel.blendMode == 2 ? "lighten" : "decal");
    WriteWordChunk(KW_ALPHAMODE, channel.alphaMode == 1 ? "layer" : channel.alphaMode == 2 ? "final" : "none");
    if (channel.percent < 100) WriteIntChunk(KW_PERCENT, channel.percent);
    CloseChunkOnNewLine();
}

namespace {
// The place of a word in this table is the mode's number, for reading and for writing, so the
// order must not change.
const char* const kTexGenModes[] = {"planar", "spherical", "cylindrical", "normal"};
}

// Resetting first means that settings the chunk leaves out do not keep values from an earlier use.
// The generator is enabled only after the whole chunk was read without error.
bool ReadTexGen(TexGen* generator)
{
    generator->Reset();
    ReadChunkBody([&](int32_t keyword) {
        bool good = true;
        switch (keyword) {
        case KW_SCALE: AdvanceToken(); good = ReadFloatPairValue(&generator->scaleU, &generator->scaleV); break;
        case KW_MODE: {
            AdvanceToken();
            std::string mode;
            if (!ReadStringValue(&mode)) return true;
            // The word must match the table exactly; "cylindrical" gives mode 2. An unknown word
            // is an error and leaves the mode as Reset set it.
            auto found = std::find(std::begin(kTexGenModes), std::end(kTexGenModes), mode);
            if (found == std::end(kTexGenModes)) ReadError(READ_ERROR_VALUE_MISSING);
            else generator->mode = static_cast<int32_t>(found - std::begin(kTexGenModes));
            return true;
        }
        case KW_CENTER: AdvanceToken(); good = ReadPointValue(&generator->centre); break;
        case KW_UP: AdvanceToken(); good = ReadPointValue(&generator->up); break;
        case KW_FORWARD: AdvanceToken(); good = ReadPointValue(&generator->forward); break;
        default: return false;
        }
        if (!good) ReadError(READ_ERROR_VALUE_MISSING);
        return true;
    });
    if (!ReadIsGood()) return false;
    generator->enabled = true;
    // The matrices are worked out once at the end, as the keys may come in any order.
    generator->UpdateMatrices();
    return true;
}

void WriteTexGen(const TexGen& generator)
{
    if (!generator.enabled) return;
    // A mode outside the table is written as planar: 7 becomes 0, which also keeps the index
    // within the table.
    int mode = generator.mode >= 1 && generator.mode <= 3 ? generator.mode : 0;
    OpenChunk(KW_TEXGEN);
    WriteStringChunk(KW_MODE, kTexGenModes[mode]);
    WriteFloatPairChunk(KW_SCALE, generator.scaleU, generator.scaleV);
    WritePointChunk(KW_CENTER, generator.centre);
    WritePointChunk(KW_UP, generator.up);
    WritePointChunk(KW_FORWARD, generator.forward);
    CloseChunkOnNewLine();
}

// Gives a sound only when both a name and a file were read. The opening brace is checked but not
// consumed, because ReadChunkBody takes it.
SoundObject* ReadSound(Project*)
{
    if (CurrentToken() != GPScan::LBRACE_SY) {
        ReadError(READ_ERROR_OPEN_BRACE);
        return nullptr;
    }
    std::string name, file;
    bool haveName = false, haveFile = false, stop = false;
    ReadChunkBody([&](int32_t keyword) {
        if (keyword != KW_NAME && keyword != KW_FILE) return false;
        AdvanceToken();
        // After one bad value no further values are read, though the keywords still count as
        // known.
        if (stop) return true;
        // Assigned on each reading, so when a key is repeated the last value stands.
        bool& have = keyword == KW_NAME ? haveName : haveFile;
        have = ReadStringValue(keyword == KW_NAME ? &name : &file);
        stop = !have;
        return true;
    });
    if (!haveName || !haveFile) return nullptr;
    auto sound = std::make_unique<SoundObject>(name.c_str());
    // Opened to learn its sample format, closed at once.
    sound->SetFileName(file.c_str());
    sound->Close();
    return sound.release();
}

// The file is always written, even when the name is left out.
void WriteSound(const SoundObject* sound)
{
    OpenChunk(KW_SOUND);
    EndLine();
    if (!sound->name.empty()) WriteStringChunk(KW_NAME, sound->GetName());
    WriteStringChunk(KW_FILE, sound->GetFileName());
    CloseChunkOnNewLine();
}

// All or nothing: the project's format changes only when all three numbers were read and accepted,
// so it never holds a mix of old and new values.
bool ReadSoundSpec(Project* project)
{
    int32_t values[3] = {0, 0, 0};  // channels, bits per sample, sample rate
    bool read[3] = {false, false, false};
    bool stop = false;
    // Only a format the soundtrack's writer and its readers take: the
    // merged soundtrack is sized and written from these numbers. The number
    // is judged whole (not cut to 32 bits) while it is the current token,
    // so that the error names its own line.
    const auto Taken = [](int index, double value) {
        // One test for each slot of the values array. Judging the whole number matters: 4294967298
        // cut to 32 bits would be 2 and pass as a channel count.
        if (index == 0) return value == 1 || value == 2;
        if (index == 1) return value == 8 || value == 16;
        return value >= kLowestSampleRate && value <= kHighestSampleRate;
    };
    const auto ReadValue = [&](int index) {
        // A value may stand bare or in braces; an opening brace makes the closing one required.
        const bool braced = CurrentToken() == GPScan::LBRACE_SY;
        if (braced) AdvanceToken();
        // The sign is a token of its own. It is applied before the test, so -16 is refused as a
        // sample size while +16 is taken as 16.
        const bool negative = CurrentToken() == GPScan::MINUS_SY;
        if (negative || CurrentToken() == GPScan::PLUS_SY) AdvanceToken();
        if (CurrentToken() != GPScan::ICONST_SY) return ReadError(READ_ERROR_VALUE_MISSING);
        const double exact = negative ? -ProjectReader.scanner->realValue : ProjectReader.scanner->realValue;
        if (!Taken(index, exact)) return ReadError(READ_ERROR_SOUND_FORMAT);
        values[index] = static_cast<int32_t>(exact);
        // Moves on only after the value was accepted, which keeps a refused number current while
        // its error is reported.
        AdvanceToken();
        return ReadIsGood() && (!braced || ExpectCloseBrace());
    };
    ReadChunkBody([&](int32_t keyword) {
        // The index ties the keyword to its slot in both arrays; -1 hands an unknown key back to
        // ReadChunkBody.
        int index = keyword == KW_CHANNELS ? 0 : keyword == KW_BITSPERSAMPLE ? 1 : keyword == KW_SAMPLERATE ? 2 : -1;
        if (index < 0) return false;
        AdvanceToken();
        if (stop) return true;
        read[index] = ReadValue(index);
        stop = !read[index];
        return true;
    });
    if (!read[0] || !read[1] || !read[2]) return false;
    project->channels = values[0];
    project->bitsPerSample = values[1];
    project->sampleRate = values[2];
    return true;
}

// All three are written every time, as ReadSoundSpec refuses a chunk that lacks one.
void WriteSoundSpec(const Project* project)
{
    OpenChunk(KW_SOUNDSPEC);
    EndLine();
    WriteIntChunk(KW_CHANNELS, project->channels);
    WriteIntChunk(KW_BITSPERSAMPLE, project->bitsPerSample);
    WriteIntChunk(KW_SAMPLERATE, project->sampleRate);
    CloseChunkOnNewLine();
}
