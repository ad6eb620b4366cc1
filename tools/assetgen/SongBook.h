// The game's songs. The first one is also the gameplay background music.
#pragma once

#include "Song.h"

namespace lb::assetgen {

/// The three songs in their menu order; a song's id in the game is its index here.
std::vector<SongDef> SongBook();

}  // namespace lb::assetgen
