// The scene's video player: a component that plays a local video file (never an address: files
// from the network are fetched by the game's HTTP client first). Without a decoding backend it
// only keeps time, which is all a headless run needs; the length comes from a text file beside
// the video ("NAME.length", seconds) when nothing can read it from the video itself.
#pragma once

#include "platform/World.h"

#include <filesystem>
#include <string>

namespace lb {

class VideoPlayer final : public Component {
  LB_COMPONENT(VideoPlayer)
public:
  /// The local file to play; an absolute path, or an asset path found in the asset folders.
  std::string url;
  bool loop = false;
  static void Fields(FieldList<VideoPlayer>& f);

  /// Opens `url` (when not open yet) and plays it from its start; false with a log line when the
  /// file cannot be found or is an address.
  bool Play();
  void Stop();
  bool isPlaying() const { return playing_; }
  /// Seconds played since Play.
  double time() const { return time_; }
  /// Length in seconds, known once the file is open (before playing); negative when unknown.
  double length() const { return length_; }
  /// Opens the file at `url` without playing it, so that its length is known.
  bool Prepare();
  /// A clip that does not loop has played to its end (and stopped).
  bool finished() const { return finished_; }

  void Update() override;

private:
  std::filesystem::path opened_;
  bool playing_ = false;
  bool finished_ = false;
  double time_ = 0.0;
  double length_ = -1.0;
};

}  // namespace lb
