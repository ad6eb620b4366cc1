// Encodes a buffer as Ogg Vorbis through libsndfile and makes the file byte-stable.
#pragma once

#include "Dsp.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lb::assetgen {

struct OggOptions {
  int channels = 2;        ///< 1 writes the left channel only.
  double quality = 0.5;    ///< libsndfile VBR quality, 0 (smallest) to 1 (best).
  std::string title;       ///< Stored as the Vorbis TITLE comment when not empty.
  uint32_t serial = 1;     ///< Ogg stream serial number written into every page.
};

/// Writes `audio` to `path` (through a temporary file renamed into place, so an interrupted
/// run never leaves a truncated file). Returns false and logs one line on failure.
bool WriteOgg(const std::filesystem::path& path, const Buffer& audio, const OggOptions& options);

/// Rewrites the serial number of every Ogg page and recomputes the page checksums.
/// libsndfile draws the serial at random; fixing it is what makes two runs equal byte for
/// byte. Returns false when the data is not a well-formed sequence of Ogg pages.
bool FixOggSerial(std::vector<unsigned char>& bytes, uint32_t serial);

}  // namespace lb::assetgen
