// The videos of the house ads in the browser build: each stream is a hidden <video> element
// playing the file from the game's file system (muted: the game's mixer owns the sound), and
// each picture the game asks for is the element's current one, copied through a 2D canvas.
#pragma once

#include "platform/Video.h"

namespace lb {

class WebVideoBackend final : public VideoBackend {
public:
  std::unique_ptr<VideoStream> Open(const std::filesystem::path& file, std::string& error) override;
};

}  // namespace lb
