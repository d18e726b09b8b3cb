// A scene's sound references and lip-sync tracks, and the merged soundtrack:
// every reference of the scene laid into one WAV file in the project's sound
// format, frame by frame, for playback and movies.
#include "anim/scene/Scene.h"

#include "anim/scene/SoundTrackView.h"
#include "anim/sound/SoundBase.h"
#include "anim/sound/SoundObject.h"
#include "foundation/FrameLink.h"
#include "foundation/Messages.h"
#include "foundation/OSLayer.h"
#include "foundation/Paths.h"
#include "foundation/Trace.h"
#include "model/Project.h"
#include "platform/FileAccess.h"
#include "platform/FilePicker.h"
#include "platform/PrivateFiles.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

Installed<SoundTrackView> theSoundTrackView;
// Shared by all scenes: the folder the next file picker opens in. LoadSoundFile stores it only
// once a sound has been loaded, so a cancelled or failed load leaves it alone.
std::string Scene::lastSoundFolder;

// ---- The sound list ----

bool Scene::AddSoundRef(SoundEl* reference)
{
    // Keeps the list ordered by start frame, with a new reference after those that start on the
    // same frame: starts 0, 10, 10, 20 and a new 10 put it before the 20. BuildSoundTrack relies
    // on this order, since it only moves forward through the frames.
    SoundEl* at = soundList.First();
    while (at && at->startFrame <= reference->startFrame) at = SoundList::Next(at);
    soundList.InsertBefore(reference, at);
    soundtrackDirty = true;
    return true;
}

void Scene::RemoveSoundRef(SoundEl* reference)
{
    // A reference that is not in this scene's list is neither deleted nor counted as a change. One
    // that is in it is freed here, so callers must drop their pointer.
    if (!soundList.Unlink(reference)) return;
    delete reference;
    soundtrackDirty = true;
}

// The start frames the reference can take, at its present length, without running into its
// neighbours. With the reference at 10..19 and others at 0..4 and 30..39, first is 5 and last is
// 30 - 10 = 20. References that already overlap it limit neither side, and with none after it the
// limit is the scene's last frame.
void Scene::GetSoundRefRange(SoundEl* r, int32_t* first, int32_t* last)
{
    int32_t lo = 0, hi = GetFrameCount() - 1;
    const int32_t length = r->endFrame - r->startFrame + 1;
    for (SoundEl* s = soundList.First(); s; s = SoundList::Next(s)) {
        if (s == r) continue;
        if (s->endFrame < r->startFrame) lo = std::max(lo, s->endFrame + 1);
        else if (r->endFrame < s->startFrame) hi = std::min(hi, s->startFrame - length);
    }
    if (first) *first = lo;
    if (last) *last = hi;
}

SoundEl* Scene::FindOverlappingSoundRef(SoundEl* r)
{
    // Both ends are inclusive: 0..9 and 9..12 overlap, 0..9 and 10..12 do not. With several
    // overlaps the first in list order is returned.
    for (SoundEl* s = soundList.First(); s; s = SoundList::Next(s))
        if (s != r && s->startFrame <= r->endFrame && r->startFrame <= s->endFrame) return s;
    return nullptr;
}

// ---- Loading a sound file ----

SoundObject* Scene::LoadSoundFile(std::string* path)
{
    const std::string chosen =
        plat::PickFile(plat::PickMode::Open, theFrameLink->Window(), "Open", "WAV (*.wav)|*.wav",
                       lastSoundFolder.c_str(), nullptr);
    if (chosen.empty()) return nullptr;
    std::string folder, base;
    SplitPath(chosen.c_str(), &folder, &base, nullptr);

    SoundObject* sound = nullptr;
    bool made = true;
    auto* existing = project ? dynamic_cast<SoundObject*>(project->sounds.Find(base.c_str())) : nullptr;
    // The state is brought up to date before the test below, which decides whether this sound
    // takes the chosen file or a second sound is made beside it.
    if (existing) existing->UpdateState();
    if (existing && existing->GetState() <= SOUND_NAMED) {
        sound = existing;
        // The project already owns this sound, so the failure path below must not delete it and it
        // is not added again.
        made = false;
    } else if (existing) {
        // The name must be new to the project, or the project refuses the
        // sound and nobody would own it.
        std::string name;
        char suffix[16];
        // Tries "steps01", "steps02" and so on for a base name "steps". Names in this scene's
        // references count as taken too: one may be waiting for its sound, and
        // BindSoundsAndLipSync would bind it to the new one by name.
        for (int i = 1;; i++) {
            std::snprintf(suffix, sizeof suffix, "%02d", i);
            name = base + suffix;
            if (!project->sounds.Find(name.c_str()) && !soundList.Find(name.c_str())) break;
        }
        sound = new SoundObject(name.c_str());
    } else {
        sound = new SoundObject(base.c_str());
    }

    if (!sound->SetFileName(chosen.c_str())) {
        if (made) delete sound;
        return nullptr;
    }
    // Once AddSound accepts it the sound belongs to the project. Refused, or with no project to
    // own it, it is deleted here and the load answers null.
    if (made && (!project || !project->AddSound(sound))) {
        delete sound;
        return nullptr;
    }
    if (SoundBase* player = sound->GetPlayer()) player->format.frameRate = project ? project->frameRate : 30;
    sound->Close();
    if (path) *path = chosen;
    lastSoundFolder = folder;
    if (!made && project) project->RebindSounds();
    return sound;
}

// ---- Binding ----

void Scene::BindSoundsAndLipSync(Project* p)
{
    // With a null project every reference lets go of its sound but keeps its name and frame rate,
    // so a later call with a project can bind it again.
    for (SoundEl* r = soundList.First(); r; r = SoundList::Next(r)) {
        if (p) r->frameRate = p->frameRate;
        auto* sound = p ? dynamic_cast<SoundObject*>(p->sounds.Find(r->soundName.c_str())) : nullptr;
        if (sound) {
            r->SetSound(sound);
        } else {
            // The name stays: the reference binds when the sound arrives,
            // and a project saved meanwhile still names it.
            const std::string name = r->soundName;
            r->SetSound(nullptr);
            r->SetSoundName(name.c_str());
        }
    }
    BindLipSyncEntries();
}

void Scene::BindLipSyncEntries()
{
    for (auto* entry = static_cast<LipSyncEl*>(lipSyncList.first); entry;
         entry = static_cast<LipSyncEl*>(entry->next)) {
        // Entries already bound are left as they are. One whose name matches no element stays null
        // and is tried again at the next call.
        if (entry->element) continue;
        entry->element = FindElement(entry->elementName.c_str());
        if (entry->element) entry->element->hasPhonemeTrack = true;
    }
}

void Scene::BindPhonemeRefs()
{
    // Works only on entries that have their element, so BindLipSyncEntries has to come first.
    for (auto* entry = static_cast<LipSyncEl*>(lipSyncList.first); entry;
         entry = static_cast<LipSyncEl*>(entry->next)) {
        if (!entry->element) continue;
        for (PhonemeRef* r = entry->element->phonemes.First(); r; r = r->Next()) r->BindElement(entry->element);
    }
}

bool Scene::RebuildLipSyncKeys()
{
    bool made = false;
    // The |= calls BuildPhonemeKeys for each bound entry even after one has answered true; a
    // short-circuiting || would skip the rest.
    for (auto* entry = static_cast<LipSyncEl*>(lipSyncList.first); entry;
         entry = static_cast<LipSyncEl*>(entry->next))
        if (entry->element) made |= entry->element->BuildPhonemeKeys();
    RebuildTrackRows();
    return made;
}

// ---- Lip-sync tracks ----

LipSyncEl* Scene::FindLipSyncEntry(const Element* element) const
{
    for (auto* entry = static_cast<LipSyncEl*>(lipSyncList.first); entry;
         entry = static_cast<LipSyncEl*>(entry->next))
        if (entry->element == element) return entry;
    return nullptr;
}

int32_t Scene::CountLipSyncEntries() const
{
    int32_t count = 0;
    for (SimpleListEl* e = lipSyncList.first; e; e = e->next) count++;
    return count;
}

bool Scene::AddPhonemeTrack(Element* element)
{
    if (!element || FindLipSyncEntry(element)) return false;
    auto* entry = new LipSyncEl(element->GetName());
    entry->element = element;
    lipSyncList.Append(entry);
    UpdateSoundWindow();
    return true;
}

void Scene::RemovePhonemeTrack(const char* elementName)
{
    if (!elementName) return;
    // Matches by name, not by element, so an entry that is still unbound can be removed too. The
    // return follows the delete at once because the loop must not step on from a freed entry.
    for (auto* entry = static_cast<LipSyncEl*>(lipSyncList.first); entry;
         entry = static_cast<LipSyncEl*>(entry->next))
        if (entry->elementName == elementName) {
            lipSyncList.Unlink(entry);
            delete entry;
            return;
        }
}

// Unbinds the entries of elements that leave the scene. Without drop an entry stays with its name,
// ready for BindLipSyncEntries to bind it again; with drop it is deleted, and so is an unbound
// entry that merely bears a leaving element's name.
void Scene::ReleaseLipSyncElements(const std::vector<Element*>& leaving, bool drop)
{
    bool changed = false;
    for (auto* entry = static_cast<LipSyncEl*>(lipSyncList.first); entry;) {
        // Read before the inner loop, which may delete the entry.
        auto* next = static_cast<LipSyncEl*>(entry->next);
        for (Element* e : leaving) {
            const bool held = entry->element == e;
            const bool named = !entry->element && entry->elementName == e->name;
            if (held) entry->element = nullptr, changed = true;
            if (drop && (held || named)) {
                lipSyncList.Unlink(entry);
                delete entry;
                changed = true;
                // The entry is freed, so it must not be compared with the remaining elements.
                break;
            }
        }
        entry = next;
    }
    // The sound window holds the entries: it lets go of them now.
    if (changed) UpdateSoundWindow();
}

void Scene::UpdateSoundWindow()
{
    if (theSoundTrackView->ShownScene() != this) return;
    theSoundTrackView->SetSoundList(&soundList);
    theSoundTrackView->SetLipSyncList(&lipSyncList);
    const int32_t shown = theSoundTrackView->ShownTrack();
    // State 2 goes to the button with no track to step to. At track 1 of 3, previous gets 2 and
    // next gets 0; with no entries both get 2.
    theSoundTrackView->SetButtonState(CMD_PREVIOUS_LIPSYNC_TRACK, shown <= 1 ? 2 : 0);
    theSoundTrackView->SetButtonState(CMD_NEXT_LIPSYNC_TRACK, shown >= CountLipSyncEntries() ? 2 : 0);
}

// ---- The merged soundtrack ----

std::string Scene::MakeSoundTrackFile()
{
    // Only letters, digits, '-' and '_' of the scene's name reach the file
    // name: a name from a project file must not lead out of the folder.
    std::string safe;
    // Each other byte becomes '_', and the result is cut at 40 characters: "Take 1/b" gives
    // "Take_1_b". Different scenes can end up with the same text, which the numbers in the tail
    // keep apart.
    for (char c : name) {
        if (safe.size() >= 40) break;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        safe += plain ? c : '_';
    }
    std::string folder = OS() && OS()->utils ? OS()->utils->GetTempDirectory() : "";
    if (folder.empty()) folder = "./";
    const int32_t pid = OS() && OS()->utils ? OS()->utils->GetCurrentProcessId() : 0;
    // Shared by all scenes and raised at each attempt, so a retry tries a new name; the process id
    // separates programs running side by side.
    static std::atomic<int32_t> serial{0};
    // Made new and exclusively (never a file or link already there), mode 0600.
    for (int attempt = 0; attempt < 100; attempt++) {
        char tail[64];
        std::snprintf(tail, sizeof tail, "_%d.%d.wav", pid, ++serial);
        const std::string path = JoinPath(folder, "Scene_" + safe + tail);
        if (!plat::WriteNewFile(path, nullptr, 0)) continue;
        // Remembered so that DiscardSoundTrack can tell this file from another that has since
        // taken its path.
        soundtrackStamp = plat::StampOfFile(path.c_str());
        return path;
    }
    return std::string();
}

void Scene::DiscardSoundTrack()
{
    if (!soundtrack) return;
    // The sample file is closed before the file is removed below.
    if (SoundBase* player = soundtrack->GetPlayer()) player->CloseSampleFile();
    soundtrack->Close();
    soundtrack.reset();
    if (soundtrackFile.empty()) return;
    // Only the file this scene made: the path may name another by now.
    const plat::FileStamp stamp = plat::StampOfFile(soundtrackFile.c_str());
    if (stamp.exists && stamp.SameContents(soundtrackStamp)) std::remove(soundtrackFile.c_str());
    soundtrackFile.clear();
}

namespace {

// S(f): the sample frames that end frame f, in 64 bits (past half an hour at
// 44.1 kHz the 32-bit product overflows). S(-1) = 0.
int64_t FrameEnd(int64_t frame, int64_t rate, int64_t frameRate) { return (frame + 1) * rate / frameRate; }

// The most data bytes a merged soundtrack holds: a WAV's size fields take
// 32 bits, and readers that take them as signed stop at 2 GB.
constexpr int64_t kLargestSoundtrack = (int64_t(1) << 31) - 1 - kWaveHeaderSize;

// Whether the project's format is one the writer and the readers take.
bool WritableFormat(int32_t rate, int32_t channels, int32_t bits, int32_t frameRate)
{
    // A frame rate of at least 1 also keeps FrameEnd from dividing by zero.
    return (channels == 1 || channels == 2) && (bits == 8 || bits == 16) && rate >= kLowestSampleRate &&
           rate <= kHighestSampleRate && frameRate >= 1;
}

void FillSilence(std::vector<uint8_t>& buffer, int32_t bits)
{
    // Samples of 8 bits are unsigned in a WAV, with silence at the middle value 128; those of 16
    // bits are signed, with silence at 0.
    std::fill(buffer.begin(), buffer.end(), bits == 8 ? uint8_t(128) : uint8_t(0));
}

} // namespace

void Scene::BuildSoundTrack()
{
    if (!soundtrackDirty || !HasSounds() || !project || project->sampleRate == 0) return;
    DebugPrint("Scene::BuildSoundTrack() - rebuiding...\n");
    const int32_t R = project->sampleRate, CH = project->channels, BPS = project->bitsPerSample,
                  F = project->frameRate;
    const int32_t lastSceneFrame = GetFrameCount() - 1;
    // Nothing is written in a format no reader takes, nor past what a WAV
    // file holds: no soundtrack then, rather than a damaged one.
    int64_t lastFrame = -1;
    for (SoundEl* r = soundList.First(); r; r = SoundList::Next(r))
        lastFrame = std::max<int64_t>(lastFrame, std::min(r->endFrame, lastSceneFrame));
    const bool writable = WritableFormat(R, CH, BPS, F);
    // The format is tested first, so FrameEnd never runs with a zero frame rate. At 44100 Hz,
    // 16-bit stereo, a second takes 176400 bytes and the limit falls after about 3 hours 22
    // minutes.
    if (!writable || FrameEnd(lastFrame, R, F) * (CH * BPS / 8) > kLargestSoundtrack) {
        if (writable) ShowMessage2("The merged soundtrack would pass 2 GB and is not made for scene:", name.c_str());
        else DebugPrint("Sound format %d Hz, %d channels, %d bits: no soundtrack.\n", R, CH, BPS);
        DiscardSoundTrack();
        // Cleared although nothing was made, so the message does not return at each call until the
        // sounds change again.
        soundtrackDirty = false;
        return;
    }

    if (!soundtrack) {
        soundtrackFile = MakeSoundTrackFile();
        DebugPrint("File name: \"%s\"\n", soundtrackFile.c_str());
        // The object is made even when no file could be, so that its write state can carry the
        // error.
        soundtrack = std::make_unique<SoundObject>(soundtrackFile.c_str());
        if (soundtrackFile.empty() || !soundtrack->CreateWavFile(soundtrackFile.c_str(), R, CH, BPS, F)) {
            ShowMessage2("Error creating soundtrack file", soundtrackFile.c_str());
            soundtrack->SetWriteState(SOUND_WRITE_ERROR);
        }
    } else if (soundtrack->ResetDataSize()) {
        // The same file is filled again from its start, and the project's format may have changed
        // since the last build.
        soundtrack->SetFormat(R, CH, BPS);
    }

    // One frame's worth of samples and some room: every read stays within
    // it. A sample frame takes the bytes the writer writes of it.
    const int32_t capacity = R / F + 100;
    const int32_t frameBytes = CH * BPS / 8;
    std::vector<uint8_t> frame(size_t(capacity) * frameBytes);
    std::vector<uint8_t> silence(frame.size());
    FillSilence(silence, BPS);

    // p is the next frame to write and w the sample frames written so far, which between frames
    // equals FrameEnd(p - 1). Taking each length as a difference of these totals keeps rounding
    // from adding up: at 22050 Hz and 24 frames a second the first four frames get 918, 919, 919
    // and 919 samples, exactly 3675 together.
    int64_t p = 0, w = 0;
    bool failed = false;
    const auto AppendFrame = [&](const void* samples, int64_t n) {
        if (soundtrack->AppendWAVEdata(samples, static_cast<int32_t>(n))) return true;
        ShowMessage("AppendWAVEdata() failed");
        return false;
    };

    for (SoundEl* r = soundList.First(); r && !failed; r = SoundList::Next(r)) {
        const int64_t a = r->startFrame, e = std::min(r->endFrame, lastSceneFrame);
        // Silence up to the reference.
        for (; p < a && !failed; p++) {
            const int64_t end = FrameEnd(p, R, F);
            failed = !AppendFrame(silence.data(), end - w);
            w = end;
        }
        // Where references overlap, the earlier one in the list keeps the shared frames. One that
        // ends within what is already written has nothing left to add.
        if (failed || p > e) continue;

        SoundObject* sound = r->sound;
        SoundBase* player = sound ? sound->GetPlayer() : nullptr;
        const int32_t R2 = sound ? sound->GetSampleRate() : 0, CH2 = sound ? sound->GetChannels() : 0,
                      BPS2 = sound ? sound->GetBitsPerSample() : 0;
        const bool readable = player && player->format.valid && R2 > 0 && (CH2 == 1 || CH2 == 2) &&
                              (BPS2 == 8 || BPS2 == 16);
        const bool sameFormat = readable && R2 == R && CH2 == CH && BPS2 == BPS;
        const bool sameRate = readable && R2 == R;
        std::vector<uint8_t> source;
        // Needed only when the rate matches but channels or bits differ. It is sized by the
        // source's own block size, which can be larger than the output's.
        if (sameRate && !sameFormat) source.resize(size_t(capacity) * player->format.blockAlign);
        std::vector<float> left, right;
        std::unique_ptr<SoundSampleReader> reader;
        if (readable && !sameRate) {
            left.resize(size_t(capacity));
            if (CH2 == 2) right.resize(size_t(capacity));
            reader = std::make_unique<SoundSampleReader>(sound);
        }
        // Output sample frames are counted from the reference's first one,
        // also when an overlapping reference before it took its first frames.
        const int64_t referenceStart = a > 0 ? FrameEnd(a - 1, R, F) : 0;
        // Source samples per output sample: a 44100 Hz sound in a 22050 Hz soundtrack gives 2.0,
        // so output sample 100 reads the source at 200.
        const double step = readable ? double(R2) / R : 0.0;

        for (; p <= e && !failed; p++) {
            const int64_t end = FrameEnd(p, R, F);
            const int64_t n = end - w;
            // How far into the sound this frame begins. At 22050 Hz and 24 frames a second, a
            // reference starting at frame 5 whose frames up to 9 were taken by another resumes at
            // 9187 - 4593 = 4594, not at its beginning.
            const int64_t k = w - referenceStart;
            if (!readable) {
                // A missing sound is silent.
                failed = !AppendFrame(silence.data(), n);
            } else if (sameRate) {
                void* into = sameFormat ? static_cast<void*>(frame.data()) : static_cast<void*>(source.data());
                if (!player->ReadSamples(into, static_cast<int32_t>(n), k)) {
                    ShowMessagef("Can't sample raw data frame #%d (input frame #%d)\n", int(p + 1), int(p + 1 - a));
                    failed = true;
                    break;
                }
                if (!sameFormat)
                    ConvertSamples(frame.data(), source.data(), static_cast<int32_t>(n), CH, BPS, CH2, BPS2);
                failed = !AppendFrame(frame.data(), n);
            } else {
                for (int64_t i = 0; i < n; i++) {
                    // Multiplied out from the reference's start rather than summed step by step,
                    // so frames join without a jump and no error builds up over a long sound.
                    const double t = double(k + i) * step;
                    left[size_t(i)] = reader->GetLeft(t);
                    if (CH2 == 2) right[size_t(i)] = reader->GetRight(t);
                }
                soundtrack->StoreFloatSamples(frame.data(), left.data(), CH2 == 2 ? right.data() : nullptr,
                                              static_cast<int32_t>(n), CH2);
                failed = !AppendFrame(frame.data(), n);
            }
            w = end;
        }
    }

    // The file ends with the last reference's last frame.
    SoundBase* player = soundtrack->GetPlayer();
    if (soundtrack->GetWriteState() == SOUND_WRITE_OPEN && player && player->sampleFileOpen) {
        player->CloseSampleFile();
        soundtrack->SetWriteState(SOUND_WRITE_CLOSED);
    } else {
        ShowMessage2("Error closing soundtrack file", soundtrackFile.c_str());
        // Only a state still open turns into an error; one already set when the file could not be
        // created stays as it is.
        if (soundtrack->GetWriteState() == SOUND_WRITE_OPEN) soundtrack->SetWriteState(SOUND_WRITE_ERROR);
    }
    // Writing has changed the file since MakeSoundTrackFile stamped it. Without a new stamp
    // DiscardSoundTrack would take it for someone else's file and leave it on disk.
    if (!soundtrackFile.empty()) soundtrackStamp = plat::StampOfFile(soundtrackFile.c_str());
    soundtrackDirty = false;
}
