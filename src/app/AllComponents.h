// Every component type the game's scenes may name: the engine's, then each game folder's own
// list. Header-only, so the folder tests that build on the game library without the program
// register the same set the program does.
#pragma once

#include "audio/AudioComponents.h"
#include "course/CourseComponents.h"
#include "economy/EconomyComponents.h"
#include "game/GameComponents.h"
#include "leaderboard/LeaderboardComponents.h"
#include "platform/Presentation.h"
#include "services/ServicesComponents.h"
#include "ui/UiComponents.h"

namespace lb::app {

/// Registers every component type with the engine's registry; calling it again changes nothing.
inline void RegisterAllComponents() {
  RegisterEngineComponents();
  ComponentRegistry& r = ComponentRegistry::Global();
  Marvolt::RegisterGameComponents(r);
  Marvolt::RegisterEconomyComponents(r);
  Marvolt::RegisterAudioComponents(r);
  Marvolt::RegisterCourseComponents(r);
  Marvolt::RegisterServicesComponents(r);
  Marvolt::RegisterUiComponents(r);
  Marvolt::RegisterLeaderboardComponents(r);
}

}  // namespace lb::app
