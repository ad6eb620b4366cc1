// The video player: opens local files only, decodes them through the installed backend (or only
// keeps time without one; the length from the sidecar when there is one), draws the current picture beneath
// the interface, and reports each start, stop, end and failure as a `video` event.
#include "platform/Video.h"

#include "platform/Interface.h"
#include "platform/Log.h"
#include "platform/Render.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <span>

namespace lb {

namespace {

// A video belongs to the nearest canvas above it, if any.
bool InScreenshots(const GameObject& object) {
  for (const Transform* t = object.transform(); t; t = t->parent())
    if (const Canvas* canvas = t->gameObject()->GetComponent<Canvas>()) return canvas->inScreenshots;
  return true;
}

// The players enabled now, of every world; each world draws its own.
std::vector<VideoPlayer*>& LivePlayers() {
  static std::vector<VideoPlayer*> players;
  return players;
}

}  // namespace

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() {
  auto& live = LivePlayers();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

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
  VideoBackend* backend = CurrentVideoBackend();
  if (backend && !backend->Available()) backend = nullptr;
  if (path == opened_ && (stream_ || !backend)) return true;
  stream_.reset();
  image_ = nullptr;
  failed_ = false;
  length_ = -1.0;
  if (backend) {
    std::string error;
    stream_ = backend->Open(path, error);
    if (!stream_) {
      opened_.clear();
      failed_ = true;
      Log::Warning("video: cannot play ", path.string(), ": ", error);
      world().Emit("video", {{"source", url}, {"op", "error"}});
      return false;
    }
    opened_ = path;
    length_ = stream_->length();
  }
  opened_ = path;
  // The length beside the file is the clip's whatever decodes it: what the game does at the
  // clip's end (the intro's hand-over) then falls on the same frame in the window, in a page
  // (whose video element tells no length until its data has come) and in a replay of either,
  // which has no decoder at all. The decoder's own is for a file that comes without one.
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
  if (stream_) {
    stream_->Rewind();
    image_ = nullptr;
  }
  world().Emit("video", {{"source", url}, {"op", "play"}});
  return true;
}

void VideoPlayer::Stop() {
  if (!playing_) return;
  playing_ = false;
  world().Emit("video", {{"source", url}, {"op", "stop"}});
}

void VideoPlayer::Fail(const std::string& why) {
  char at[32];
  std::snprintf(at, sizeof at, "%.2f", time_);
  Log::Warning("video: ", opened_.string(), " stopped at ", at, " s: ", why);
  failed_ = true;
  playing_ = false;
  finished_ = true;
  world().Emit("video", {{"source", url}, {"op", "error"}});
}

void VideoPlayer::Update() {
  if (!playing_) return;
  // Unscaled: a video over a stopped game (a popup's time scale of 0) still plays; the engine's
  // own pause stops every Update, and the video with it.
  time_ += world().time().unscaledDeltaTime;
  if (stream_) {
    if (const VideoImage* next = stream_->FrameAt(time_)) image_ = next;
    // A file cut short or damaged ends the clip where its pictures end; a picture is held for
    // a quarter of a second past its time before the clip is taken as over.
    if (stream_->exhausted() && (!image_ || time_ > image_->seconds + 0.25) && (length_ < 0.0 || time_ < length_)) {
      const std::string error = stream_->error();
      if (!error.empty()) {
        Fail(error);
        return;
      }
      if (length_ >= 0.0 && !loop) {
        Fail("the pictures end before the length the file gives");
        return;
      }
      if (length_ < 0.0) length_ = time_;
    }
  }
  if (length_ < 0.0 || time_ < length_) return;
  if (loop && length_ > 0.0) {
    time_ -= length_;
    if (stream_) {
      stream_->Rewind();
      image_ = nullptr;
    }
    return;
  }
  time_ = length_;
  playing_ = false;
  finished_ = true;
  world().Emit("video", {{"source", url}, {"op", "end"}});
}

void VideoPlayer::OnEnable() { LivePlayers().push_back(this); }

void VideoPlayer::OnDisable() {
  auto& live = LivePlayers();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void VideoPlayer::OnDestroy() {
  OnDisable();
  ReleaseTexture();
  stream_.reset();
  image_ = nullptr;
}

void VideoPlayer::ReleaseTexture() {
  if (textureOwner_ && texture_ != 0) textureOwner_->DestroyTexture(texture_);
  textureOwner_ = nullptr;
  texture_ = 0;
  uploaded_ = 0;
}

void VideoPlayer::DrawAll(World& world, Renderer& renderer, bool screenshot) {
  const glm::vec2 screen(world.ScreenSize());
  for (VideoPlayer* p : LivePlayers())
    if (&p->world() == &world && (!screenshot || InScreenshots(*p->gameObject()))) p->Draw(renderer, screen);
}

void VideoPlayer::Draw(Renderer& renderer, glm::vec2 screen) {
  if (!playing_ || !image_ || image_->width <= 0 || image_->height <= 0) return;
  // Texture ids belong to one renderer; a new one (a new window) starts afresh.
  if (textureOwner_ != &renderer) {
    texture_ = 0;
    uploaded_ = 0;
    textureOwner_ = &renderer;
  }
  const std::span<const uint8_t> pixels(image_->rgba);
  if (texture_ == 0) {
    texture_ = renderer.CreateTexture(image_->width, image_->height, pixels);
    uploaded_ = image_->serial;
  } else if (uploaded_ != image_->serial) {
    if (!renderer.UpdateTexture(texture_, image_->width, image_->height, pixels)) {
      renderer.DestroyTexture(texture_);
      texture_ = renderer.CreateTexture(image_->width, image_->height, pixels);
    }
    uploaded_ = image_->serial;
  }
  if (texture_ == 0) return;
  const float aspect = float(image_->width) / float(image_->height);
  glm::vec2 size = screen;
  if (screen.x / std::max(screen.y, 1.0f) > aspect) size.x = screen.y * aspect;
  else size.y = screen.x / aspect;
  const glm::vec2 topLeft = (screen - size) * 0.5f;
  if (size != screen) renderer.DrawRect({0.0f, 0.0f}, screen, RectStyle{{0.0f, 0.0f, 0.0f, 1.0f}});
  renderer.DrawImage(texture_, topLeft, size);
}

}  // namespace lb
