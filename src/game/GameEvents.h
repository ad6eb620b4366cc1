// Writes the game's class-wide events to the event stream (--events): state changes, score
// and best score. Installed once by the app; it listens for the whole process.
#pragma once

#include "platform/World.h"

namespace Marvolt {

/// Starts reporting into `world`'s event stream. Call once, before the first scene loads, so
/// that its lines come before anything the game does in reaction.
void InstallGameEventReporter(lb::World& world);
/// Stops reporting (tests that make several worlds).
void RemoveGameEventReporter();
/// Sets the reporter aside without unsubscribing it, while the class-wide events are parked
/// (lb::ParkClassWide) and another world reports; BringBack removes that world's reporter and
/// puts the one set aside last back.
void SetAsideGameEventReporter();
void BringBackGameEventReporter();

}  // namespace Marvolt
