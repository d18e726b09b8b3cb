// The sound window as a scene feeds it: the scene's sound references, its
// lip-sync tracks and the two buttons that step through the tracks. The shell's
// sound window derives from it and installs itself while it exists; the base
// shows nothing and keeps nothing.
#pragma once

#include "foundation/Installed.h"
#include "foundation/CommandIds.h"

#include <cstdint>

class Scene;
class SimpleList;
class SoundList;

class SoundTrackView {
public:
    virtual ~SoundTrackView() = default;

    // The scene whose lists the view shows; only that scene hands them over.
    virtual const Scene* ShownScene() { return nullptr; }
    // A scene is being destroyed: a view showing it shows none from now on.
    virtual void ForgetScene(const Scene* scene) { (void)scene; }
    // The scene's lists, or null; the view keeps the pointers until the next call.
    virtual void SetSoundList(SoundList* list) { (void)list; }
    virtual void SetLipSyncList(SimpleList* list) { (void)list; }
    // The lip-sync track shown, numbered from 1; 0 when none.
    virtual int32_t ShownTrack() { return 0; }
    // A track button's state (0 enabled, 2 disabled) by its command.
    virtual void SetButtonState(int32_t command, int32_t state) { (void)command, (void)state; }
};
extern Installed<SoundTrackView> theSoundTrackView;
