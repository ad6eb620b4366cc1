// The time-keeping video player: opens local files only, learns the length from the sidecar,
// and reports each start, stop and end as a `video` event.
#include "platform/Video.h"

#include "platform/Log.h"

#include <fstream>

namespace lb {

void VideoPlayer::Fields(FieldList<VideoPlayer>& f) { f("url", &VideoPlayer::url)("loop", &VideoPlayer::loop); }

bool VideoPlayer::Prepare() {
  if (url.find("://") != std::string::npos) {
    // Careful: addresses are never opened here; the game downloads them with its own client.
    Log::Warning("video: \"", url, "\" is an address, not a local file; it is not played");
    return false;
  }
  std::filesystem::path path(url);
  std::error_code ec;
  if (!path.is_absolute()) {
    const auto found = world().FindAsset(url);
    if (!found) {
      Log::Warning("video: no file \"", url, "\" in the asset folders");
      return false;
    }
    path = *found;
  } else if (!std::filesystem::is_regular_file(path, ec)) {
    Log::Warning("video: no file ", path.string());
    return false;
  }
  if (path == opened_) return true;
  opened_ = path;
  length_ = -1.0;
  std::ifstream side(path.string() + ".length");
  double seconds = 0.0;
  if (side >> seconds && seconds >= 0.0) length_ = seconds;
  return true;
}

bool VideoPlayer::Play() {
  if (!Prepare()) return false;
  playing_ = true;
  finished_ = false;
  time_ = 0.0;
  world().Emit("video", {{"source", url}, {"op", "play"}});
  return true;
}

void VideoPlayer::Stop() {
  if (!playing_) return;
  playing_ = false;
  world().Emit("video", {{"source", url}, {"op", "stop"}});
}

void VideoPlayer::Update() {
  if (!playing_) return;
  time_ += world().time().deltaTime;
  if (length_ < 0.0 || time_ < length_) return;
  if (loop && length_ > 0.0) {
    time_ -= length_;
    return;
  }
  time_ = length_;
  playing_ = false;
  finished_ = true;
  world().Emit("video", {{"source", url}, {"op", "end"}});
}

}  // namespace lb
