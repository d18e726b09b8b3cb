// Scene movies: a range of the scene's frames rendered by the preview editor
// one after the other, each written into AVI movies (the image with the
// scene's sound, and apart the alpha and the depth images) or into numbered
// BMP, JPEG or PNG files. The set-up asks for the movie's spec and opens the
// writers; the preview editor then calls back after every frame, and the
// callback writes it, moves the scene on and says whether to go on.
#include "edit/scene/EditScene.h"

#include "anim/scene/Element.h"
#include "anim/scene/Scene.h"
#include "anim/sound/SoundBase.h"
#include "anim/sound/SoundList.h"
#include "anim/sound/SoundObject.h"
#include "app/FilePaths.h"
#include "app/FrameWindow.h"
#include "app/GraphEditorWindow.h"
#include "app/SoundWindow.h"
#include "app/StatusWindow.h"
#include "app/TimelineWindows.h"
#include "dialogs/FrameSpecDialogs.h"
#include "edit/preview/EditPreview.h"
#include "edit/base/GraphicsWindow.h"
#include "edit/base/ViewPane.h"
#include "foundation/Messages.h"
#include "foundation/OSLayer.h"
#include "foundation/Paths.h"
#include "model/Bitmap.h"
#include "model/BmpFile.h"
#include "model/ImageFiles.h"
#include "model/Project.h"
#include "render/AVIWriter.h"
#include "render/FrameSpec.h"
#include "render/RenderDriver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// One box for a movie writer that failed: what failed, the movie's file and,
// in words, why (a refused frame of the wrong size has no reason to give).
void ShowWriterError(const AVIWriter* writer, const std::string& file, const char* text)
{
    const std::string why = writer ? writer->ErrorText() : std::string();
    if (why.empty()) ShowMessage2(text, file.c_str());
    else ShowMessage3(text, file.c_str(), why.c_str());
}

// The first sound reference over the frame whose sound has the stream's
// format; none gives silence.
const SoundEl* MatchingReference(Scene* scene, int32_t frame, const AVIWriter& writer)
{
    for (const SoundEl* r = scene->soundList.First(); r; r = SoundList::Next(r)) {
        if (frame < r->startFrame || frame > r->endFrame || !r->sound) continue;
        if (r->sound->GetBitsPerSample() == writer.audioBits && r->sound->GetChannels() == writer.audioChannels &&
            r->sound->GetSampleRate() == writer.audioRate)
            return r;
    }
    return nullptr;
}

} // namespace

void DeleteAVIWriter(AVIWriter* writer)
{
    if (!writer) return;
    if (writer->open) writer->Close();
    delete writer;
}

std::string MovieFrameFileName(const std::string& pattern, int32_t frame)
{
    static const char kMark[] = "%04d";
    const size_t at = pattern.rfind(kMark);
    char number[16];
    std::snprintf(number, sizeof number, "%04d", static_cast<int>(frame));
    if (at == std::string::npos) return pattern + number;
    return pattern.substr(0, at) + number + pattern.substr(at + std::strlen(kMark));
}

int32_t EditScene::MovieFrameCallback(void* context, int32_t event, void* value)
{
    auto* editor = dynamic_cast<EditScene*>(static_cast<EditKx*>(context));
    return editor ? editor->HandleMovieFrame(event, value) : 0;
}

void EditScene::RenderMovie()
{
    if (!PrepareMovie()) {
        // Nothing was handed over: the player group and the tools come back.
        SetPlayerState(0);
        ShowPlayerButton(CMD_STOP);
        UpdateToolbar();
        return;
    }
    EditPreview* preview = theGraphicsWindow ? theGraphicsWindow->previewEditor.get() : nullptr;
    ViewPane* current = theGraphicsWindow ? theGraphicsWindow->currentPane : nullptr;
    preview->requesterMode = EDIT_SCENE;
    preview->requesterLayout = theFrame ? theFrame->viewLayout : viewLayout;
    preview->SetPageSetupState(2);
    preview->printPreview = false;
    preview->printWhenDone = false;
    preview->askOutputSettings = false;
    preview->requestArgument = 0;
    preview->requester = this;
    preview->savedClay[0] = current && current->clay;
    if (preview->requesterLayout == 17) {
        HandleMovieFrame(-1, GetViewPane(0));
        HandleMovieFrame(-2, GetViewPane(1));
        preview->SetStereoViews(GetViewPane(0), GetViewPane(1));
    } else {
        HandleMovieFrame(-1, current);
        preview->SetViewFromPane(current);
    }
    preview->frameCallback = MovieFrameCallback;
    preview->sequenceMode = true;
    previewPending = true;
    // The evaluations of the render record nothing in the scene's history;
    // the preview's 1113 puts it back when it ends.
    scene->PushUndoList();
    if (OSutils* utils = OS() ? OS()->utils.get() : nullptr; utils && theFrame) {
        utils->SendCommandTo(theFrame, CMD_SET_EDIT_MODE, EDIT_PREVIEW);
        utils->SendCommandTo(theFrame, CMD_BEGIN_RENDER, 0);
    }
}

bool EditScene::PrepareMovie()
{
    EditPreview* preview = theGraphicsWindow ? theGraphicsWindow->previewEditor.get() : nullptr;
    if (!scene || !preview) return false;
    FrameSpec& spec = MovieImageSpec;
    if (project) spec.SetSize(project->film.width, project->film.height);
    spec.depthNear = scene->nearPlane;
    spec.depthFar = scene->farPlane;
    if (RunFrameSpecDialog(spec) != 1) return false;

    spec.background = GetBackgroundColor();
    movie.movieMode = spec.formatAvi ? 1 : 0;
    movie.jpeg = spec.formatJpg;
    movie.png = spec.formatPng;
    movie.jpegQuality = spec.quality;
    movie.pixelDensity = static_cast<float>(spec.pixelDensity);
    movie.pngAlpha = spec.fileAlpha;

    const int32_t count = scene->GetFrameCount();
    movie.firstFrame = 0;
    movie.lastFrame = count - 1;
    if (spec.useFrameRange) {
        // Both ends within the scene: a range past its end renders nothing
        // rather than a frame the scene does not have.
        movie.firstFrame = std::clamp(spec.firstFrame, 0, std::max(count - 1, 0));
        movie.lastFrame = std::min(spec.lastFrame, count - 1);
        if (spec.firstFrame > movie.lastFrame) {
            ShowMessagef("Nothing to render: the range %d to %d lies outside the scene's frames 0 to %d.",
                         static_cast<int>(spec.firstFrame), static_cast<int>(spec.lastFrame),
                         static_cast<int>(count - 1));
            return false;
        }
    }
    if (movie.firstFrame > movie.lastFrame) {
        ShowMessage("Nothing to render: the scene has no frames.");
        return false;
    }

    movie.imageName.clear();
    movie.alphaName.clear();
    movie.depthName.clear();
    movie.failureTold = false;
    // A name the requester gave goes before the one the dialog holds.
    movie.baseName = !spec.outputName.empty() ? spec.outputName : spec.fileName;
    // A movie or frames left unnamed take their default names in the image
    // folder, as named ones do, not in whatever folder the program runs in.
    const bool unnamed = movie.baseName.empty();
    if (unnamed) movie.baseName = movie.movieMode ? "movie.avi" : "frame";
    movie.baseName = ResolveImagePath(movie.baseName.c_str());
    if (movie.movieMode) {
        const int32_t rate = FrameRateOf(project);
        if (spec.wantColour) movie.imageName = AVIMovieFileName(movie.baseName, std::string(), 0);
        if (spec.wantAlpha) movie.alphaName = AVIMovieFileName(movie.baseName, std::string(), 'a');
        if (spec.wantDepth) movie.depthName = AVIMovieFileName(movie.baseName, std::string(), 'd');
        movie.baseName.clear();
        // Each file asks how its frames are stored, offering what the one
        // before it chose; Motion JPEG first at the settings' quality.
        AVICompression offered;
        if (spec.quality >= AVICompression::kMinQuality && spec.quality <= AVICompression::kMaxQuality)
            offered.quality = spec.quality;
        auto open = [&](AVIWriter** slot, const std::string& name, const char* failure) {
            if (name.empty()) return true;
            *slot = new AVIWriter();
            (*slot)->compression = offered;
            if ((*slot)->Open(name, spec.width, spec.height, rate)) {
                offered = (*slot)->compression;
                return true;
            }
            if ((*slot)->lastError) ShowWriterError(*slot, name, failure);
            // The movies opened so far are given up, not closed: closing would
            // put frameless movies in the place of files of those names.
            for (AVIWriter** w : {&movie.imageWriter, &movie.alphaWriter, &movie.depthWriter}) {
                delete *w;
                *w = nullptr;
            }
            return false;
        };
        if (!open(&movie.imageWriter, movie.imageName, "Create image .avi failed")) return false;
        if (movie.imageWriter && scene->HasSounds()) {
            SoundSampleFormat format;
            bool source = false;
            if (MergedSoundtrackSetting()) {
                scene->BuildSoundTrack();
                if (SoundObject* track = scene->GetSoundTrack()) {
                    format = track->GetSampleFormat();
                    source = true;
                }
            }
            if (!source)
                if (const SoundEl* first = scene->soundList.First()) {
                    format = {first->GetBitsPerSample(), first->GetChannels(), first->GetSampleRate()};
                    source = true;
                }
            // A sound the movie cannot carry leaves it silent, as told.
            if (source) movie.imageWriter->AddAudioStream(format);
        }
        if (!open(&movie.alphaWriter, movie.alphaName, "Create alpha .avi failed")) return false;
        if (!open(&movie.depthWriter, movie.depthName, "Create depth .avi failed")) return false;
    } else {
        const char* extension = spec.formatJpg ? "jpg" : spec.formatPng ? "png" : "bmp";
        std::string pattern;
        if (unnamed) {
            pattern = movie.baseName + "%04d." + extension;
        } else {
            pattern = ChangeFileExtension(movie.baseName.c_str(), extension);
            pattern.resize(pattern.size() - 4);
            pattern += std::string("%04d.") + extension;
        }
        movie.baseName.clear();
        const std::string alphaPattern =
            pattern.substr(0, pattern.size() - 8) + "a" + pattern.substr(pattern.size() - 8);
        if (spec.wantColour && spec.wantAlpha) {
            movie.imageName = pattern;
            movie.alphaName = alphaPattern;
        } else if (spec.wantColour) {
            movie.imageName = pattern;
        } else {
            movie.alphaName = pattern;
        }
    }

    SetStatusLeft("%s", "Rendering scene... ESC to halt");
    SetStatusRight("%s", "");
    if (StatusWindow* status = theFrame ? theFrame->GetStatusWindow() : nullptr) {
        status->progressShown = true;
        status->progress = 0;
    }
    if (theFrame) theFrame->DrawStatusWindow();

    for (Element* e = scene->root; e; e = e->NextSibling()) {
        e->UpdateControllers();
        UpdateControllersInTree(e->firstChild);
    }
    movie.currentFrame = movie.firstFrame;
    scene->EvaluateAtFrame(movie.currentFrame);
    ShowFrame(movie.currentFrame, 0);
    return true;
}

int32_t EditScene::HandleMovieFrame(int32_t event, void* value)
{
    switch (event) {
    case -1:
        movie.view = static_cast<ViewPane*>(value);
        movie.secondView = nullptr;
        movie.stereo = false;
        return 2;
    case -2:
        movie.secondView = static_cast<ViewPane*>(value);
        movie.stereo = true;
        return 2;
    case 0:
        movie.rendering = true;
        return 2;
    case 2:
        movie.rendering = false;
        for (auto [w, name] : {std::pair{&movie.imageWriter, &movie.imageName},
                               std::pair{&movie.alphaWriter, &movie.alphaName},
                               std::pair{&movie.depthWriter, &movie.depthName}}) {
            // After a failure was told, a movie that cannot be finished (the
            // failed one, or another on the same full disk) goes unsaid.
            if (*w && (*w)->open && !(*w)->Close() && !movie.failureTold)
                ShowWriterError(*w, *name, "Error finishing the AVI file");
            DeleteAVIWriter(*w);
            *w = nullptr;
        }
        movie.failureTold = false;
        movie.baseName.clear();
        movie.imageName.clear();
        movie.alphaName.clear();
        movie.depthName.clear();
        movie.silence8 = {};
        movie.silence16 = {};
        return 2;
    case 3:
        SetPreviewFlag(true);
        return 0;
    case 1: break;
    default: return 2;
    }

    auto* images = static_cast<RenderImages*>(value);
    const TBBitmap24* colour = images ? images->slot[0].get() : nullptr;
    const TBBitmap24* alpha = images ? images->slot[1].get() : nullptr;
    const TBBitmap24* depth = images ? images->slot[2].get() : nullptr;
    auto abort = [this](AVIWriter* writer, const std::string& file, const char* text) {
        ShowWriterError(writer, file, text);
        movie.failureTold = true;
        SetPlayerState(0);
        return 0;
    };
    if (movie.movieMode) {
        if (movie.imageWriter && colour && !movie.imageWriter->WriteFrame(*colour))
            return abort(movie.imageWriter, movie.imageName, "Error making Image AVI frame");
        AVIWriter* writer = movie.imageWriter;
        if (writer && writer->audioBits && scene && scene->HasSounds()) {
            const int32_t rate = FrameRateOf(project);
            const int32_t samplesPerSecond = writer->audioRate;
            // The sample frame where the movie's frame k begins: the movie
            // carries exactly the sample frames of its time, so that N frames
            // hold N x rate / frame rate of them, truncated once, and the
            // sound keeps pace with the pictures.
            auto startOf = [&](int64_t k) {
                const int64_t scaled = k * samplesPerSecond;
                return scaled >= 0 ? scaled / rate : -((-scaled + rate - 1) / rate);
            };
            const int64_t k = movie.currentFrame - movie.firstFrame;
            const int64_t share = startOf(k + 1) - startOf(k);
            const int32_t blockAlign = writer->audioBits / 8 * writer->audioChannels;
            // A frame's share is rate / frame rate sample frames or one more.
            const size_t capacity = size_t(samplesPerSecond / rate + 1) * size_t(writer->audioChannels);
            void* buffer = nullptr;
            if (writer->audioBits == 8) {
                if (movie.silence8.size() < capacity) movie.silence8.resize(capacity);
                std::fill(movie.silence8.begin(), movie.silence8.end(), uint8_t(0x80));
                buffer = movie.silence8.data();
            } else {
                if (movie.silence16.size() < capacity) movie.silence16.resize(capacity);
                std::fill(movie.silence16.begin(), movie.silence16.end(), int16_t(0));
                buffer = movie.silence16.data();
            }
            SoundObject* source = nullptr;
            int32_t start = 0;
            if (MergedSoundtrackSetting() && scene->GetSoundTrack()) {
                source = scene->GetSoundTrack();
            } else if (const SoundEl* reference = MatchingReference(scene, movie.currentFrame, *writer)) {
                source = reference->sound;
                start = reference->startFrame;
            }
            // The source's first sample frame plays where its start frame
            // begins in the movie; the frames after it read on without a gap.
            if (source && source->GetPlayer())
                source->GetPlayer()->ReadSamples(buffer, static_cast<int32_t>(share),
                                                 startOf(k) - startOf(start - int64_t(movie.firstFrame)));
            if (!writer->WriteAudio(buffer, static_cast<int32_t>(share) * blockAlign))
                return abort(writer, movie.imageName, "Error adding sound frame to Image AVI");
        }
        if (movie.alphaWriter && alpha && !movie.alphaWriter->WriteFrame(*alpha))
            return abort(movie.alphaWriter, movie.alphaName, "Error making Alpha AVI frame");
        if (movie.depthWriter && depth && !movie.depthWriter->WriteFrame(*depth))
            return abort(movie.depthWriter, movie.depthName, "Error making Depth AVI frame");
    } else {
        auto write = [this](const std::string& pattern, const TBBitmap24* image) {
            if (pattern.empty() || !image) return true;
            const std::string path = MovieFrameFileName(pattern, movie.currentFrame);
            errno = 0;
            bool written = false;
            if (movie.jpeg) written = WriteFileJPEG(*image, path, movie.jpegQuality, movie.pixelDensity);
            else if (movie.png) written = WriteFilePNG(*image, path, movie.pngAlpha, movie.pixelDensity);
            else written = WriteFileBMP(*image, path, movie.pixelDensity);
            if (!written) {
                // The first failed file stops the render: the frames after
                // it would fail the same way, unseen.
                ShowMessage3("Unable to write the movie's image file:", path.c_str(),
                             errno ? std::strerror(errno) : "");
                SetPlayerState(0);
            }
            return written;
        };
        if (!write(movie.imageName, colour) || !write(movie.alphaName, alpha)) return 0;
    }

    movie.currentFrame += 1;
    if (movie.currentFrame > movie.lastFrame || PlayerState != 1 || !scene) return 1;
    // Evaluates the scene at the frame, within the scene's own frames.
    scene->SetCurrentFrame(movie.currentFrame, 2, true);
    EditPreview* preview = theGraphicsWindow ? theGraphicsWindow->previewEditor.get() : nullptr;
    if (movie.stereo) {
        for (ViewPane* eye : {movie.view, movie.secondView})
            if (eye) {
                UpdateUserView(eye);
                eye->UpdateMatrices();
            }
        if (preview) preview->SetStereoViews(movie.view, movie.secondView);
    } else if (movie.view) {
        UpdateUserView(movie.view);
        movie.view->UpdateMatrices();
        if (preview) preview->SetViewFromPane(movie.view);
    }
    return 2;
}
