// The engine's own pause while the game is out of sight (the window in the background, the
// page hidden or the phone locked): game time and audio stop and the preferences are saved,
// until it is in front again. Shared by the window's loop and the page's.
#pragma once

#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace lb::app {

class BackgroundPause {
public:
  BackgroundPause(World& world, AudioDevice& audio) : world_(world), audio_(audio) {}
  void Follow(bool inBackground) {
    if (inBackground == world_.paused()) return;
    world_.SetPaused(inBackground);
    audio_.SetPaused(inBackground);
    if (inBackground) world_.prefs().Save();
    Log::Info(inBackground ? "window in the background: paused" : "window in front again: resumed");
    world_.Emit("pause", {{"paused", inBackground}});
  }

private:
  World& world_;
  AudioDevice& audio_;
};

}  // namespace lb::app
