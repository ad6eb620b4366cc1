// The game's states and the scoring modes: the values other parts of the game compare with.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

namespace Marvolt {

enum class GameState : int32_t { Prepare = 0, Playing = 1, Paused = 2, PreGameOver = 3, GameOver = 4 };

/// Name of a state as the event stream writes it ("Prepare", "Playing", ...).
const char* GameStateName(GameState state);

inline std::array<std::pair<GameState, const char*>, 5> EnumNames(GameState) {
  return {{{GameState::Prepare, "Prepare"},
           {GameState::Playing, "Playing"},
           {GameState::Paused, "Paused"},
           {GameState::PreGameOver, "PreGameOver"},
           {GameState::GameOver, "GameOver"}}};
}

/// Lanes and jump directions: -1 left, +1 right, 0 none.
constexpr int kLeftLane = -1;
constexpr int kRightLane = 1;

}  // namespace Marvolt
