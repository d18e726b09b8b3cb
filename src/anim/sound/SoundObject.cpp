#include "anim/sound/SoundObject.h"

#include "platform/Sound.h"
#include "platform/MessageQueue.h"
#include "platform/System.h"

SoundObject::SoundObject(const char* name) : ProjectSound(name) {}

SoundObject::~SoundObject() = default;

bool SoundObject::Open()
{
    Close();
    playback = std::make_unique<plat::SoundPlayback>();
    if (fileName.empty() || !playback->Open(fileName)) {
        playback.reset();
        state = SOUND_ERROR;
        return false;
    }
    state = SOUND_OPENED;
    return true;
}

bool SoundObject::Play()
{
    if (state != SOUND_OPENED || !playback || !playback->Play()) return false;
    state = SOUND_PLAYING;
    return true;
}

int32_t SoundObject::UpdateState()
{
    if (state != SOUND_PLAYING || !playback) return state;
    switch (playback->Update()) {
    case plat::SoundPlayback::Finished: state = SOUND_FINISHED; break;
    case plat::SoundPlayback::Failed: state = SOUND_ERROR; break;
    default: break;
    }
    return state;
}

int64_t SoundObject::GetPlayPosition() const { return playback ? playback->PositionMs() : -1; }

void SoundObject::Close()
{
    playback.reset();
    state = SOUND_CLOSED;
}

int64_t SoundObject::GetLength() const { return playback ? playback->LengthMs() : 0; }

int32_t WaitForSoundEnd(SoundObject& sound)
{
    // A second at a time; a device that stops taking samples ends the wait
    // two seconds past the sound's length at the latest.
    const uint32_t start = plat::GetTickCount();
    const int64_t limit = sound.GetLength() + 2000;
    while (sound.UpdateState() == SOUND_PLAYING) {
        const int64_t position = sound.GetPlayPosition();
        if (position < 0 || int64_t(plat::GetTickCount() - start) > limit) break;
        plat::Sleep(static_cast<uint32_t>(1000 - position % 1000));
    }
    return sound.GetState();
}

void PlaySoundTest(const char* path)
{
    SoundObject sound("-- NoName --");
    sound.SetFileName(path);
    if (sound.Open() && sound.Play()) WaitForSoundEnd(sound);
    sound.Close();
}
