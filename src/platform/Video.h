// The scene's video player: a component that plays a local video file (never an address: files
// from the network are fetched by the game's HTTP client first). With a decoding backend set
// (the window's), its frames are drawn over the whole drawable beneath the interface; without one
// it only keeps time, which is all a headless run needs. A text file beside the video
// ("NAME.length", seconds) gives its length with a decoder or without one.
#pragma once

#include "platform/World.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lb {

class Renderer;

/// One decoded picture: top-down RGBA8, `serial` rising with every new picture of a stream.
struct VideoImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  double seconds = 0.0;  ///< when it is shown, from the start of the clip
  uint64_t serial = 0;
};

/// One open video file. Decoding may run ahead on a thread of the backend's own, but every call
/// here is made on the game's thread and the clip's time is the one the caller passes.
class VideoStream {
public:
  virtual ~VideoStream() = default;
  /// Seconds, from the container, known once open; negative when the file does not say.
  virtual double length() const = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  /// Starts again from the first picture.
  virtual void Rewind() = 0;
  /// The picture shown at `seconds` from the start: the latest one not after it; nullptr while
  /// none is ready yet.
  virtual const VideoImage* FrameAt(double seconds) = 0;
  /// No picture after those already handed out will come (the end of the data, or an error).
  virtual bool exhausted() const = 0;
  /// What went wrong while decoding (damaged or cut-off data); empty while nothing did.
  virtual std::string error() const = 0;
};

/// Opens video files for the players. The window sets one; headless there is none.
class VideoBackend {
public:
  virtual ~VideoBackend() = default;
  /// False when decoding cannot be had at all (its libraries are missing): players then only
  /// keep time, as without a backend.
  virtual bool Available() { return true; }
  /// A stream for the local file at `file`, or nullptr with `error` saying why.
  virtual std::unique_ptr<VideoStream> Open(const std::filesystem::path& file, std::string& error) = 0;
};

namespace detail {
inline VideoBackend* videoBackend = nullptr;
}
/// Installs the decoder the players use (not owned); nullptr: players only keep time.
inline void SetVideoBackend(VideoBackend* backend) { detail::videoBackend = backend; }
inline VideoBackend* CurrentVideoBackend() { return detail::videoBackend; }

class VideoPlayer final : public Component {
  LB_COMPONENT(VideoPlayer)
public:
  VideoPlayer();
  ~VideoPlayer() override;
  /// The local file to play; an absolute path, or an asset path found in the asset folders.
  std::string url;
  bool loop = false;
  static void Fields(FieldList<VideoPlayer>& f);

  /// Opens `url` (when not open yet) and plays it from its start; false with a log line when the
  /// file cannot be found, is an address, or cannot be decoded.
  bool Play();
  void Stop();
  bool isPlaying() const { return playing_; }
  /// Seconds played since Play.
  double time() const { return time_; }
  /// Length in seconds, known once the file is open (before playing); negative when unknown.
  double length() const { return length_; }
  /// Opens the file at `url` without playing it, so that its length is known.
  bool Prepare();
  /// A clip that does not loop has played to its end, or stopped on damaged data.
  bool finished() const { return finished_; }
  /// Decoding failed on damaged or cut-off data (the clip then ends early).
  bool failed() const { return failed_; }
  /// Pictures are being decoded (a backend opened the file), not only time kept.
  bool decoding() const { return stream_ != nullptr; }
  /// The picture of the current time, or nullptr (none yet, or time keeping only).
  const VideoImage* image() const { return image_; }

  void Update() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  /// Draws the pictures of `world`'s playing videos over the whole drawable (kept to their
  /// shape, black around), uploading each new picture to a texture of `renderer`. For a
  /// `screenshot`, videos on a canvas kept out of screenshots are left out.
  static void DrawAll(World& world, Renderer& renderer, bool screenshot = false);

private:
  void Draw(Renderer& renderer, glm::vec2 screen);
  void Fail(const std::string& why);
  void ReleaseTexture();

  std::filesystem::path opened_;
  std::unique_ptr<VideoStream> stream_;
  const VideoImage* image_ = nullptr;
  bool playing_ = false;
  bool finished_ = false;
  bool failed_ = false;
  double time_ = 0.0;
  double length_ = -1.0;
  Renderer* textureOwner_ = nullptr;
  int texture_ = 0;
  uint64_t uploaded_ = 0;
};

}  // namespace lb
