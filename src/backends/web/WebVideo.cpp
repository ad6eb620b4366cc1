// <video> streams; see WebVideo.h. The element decodes on the browser's own threads; the game
// keeps the clip's time, and the element is moved to it when it drifts more than a moment.
#include "backends/web/WebVideo.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace lb {

// clang-format off
EM_JS(int, lb_video_open, (const char* path), {
  var bytes;
  try { bytes = FS.readFile(UTF8ToString(path)); } catch (e) { return 0; }
  Module.lbVideos = Module.lbVideos || { next: 1 };
  var id = Module.lbVideos.next++;
  var v = document.createElement('video');
  v.muted = true;
  v.playsInline = true;
  v.preload = 'auto';
  v.setAttribute('playsinline', "");
  var url = URL.createObjectURL(new Blob([bytes], { type: 'video/mp4' }));
  v.src = url;
  Module.lbVideos[id] = { video: v, url: url, canvas: document.createElement('canvas'), shown: -1 };
  return id;
});
// Pausing, dropping src and calling load() make the element let go of the clip before its blob URL
// is revoked. An id already closed finds no entry and returns.
EM_JS(void, lb_video_close, (int id), {
  var s = Module.lbVideos[id];
  if (!s) return;
  s.video.pause();
  s.video.removeAttribute('src');
  s.video.load();
  URL.revokeObjectURL(s.url);
  delete Module.lbVideos[id];
});
// The duration is NaN until the metadata has arrived, so -1 means not known yet.
EM_JS(double, lb_video_length, (int id), {
  var d = Module.lbVideos[id].video.duration;
  return isFinite(d) ? d : -1;
});
EM_JS(int, lb_video_state, (int id), {
  // 0 waiting, 1 has a picture, 2 ended, 3 failed
  var v = Module.lbVideos[id].video;
  if (v.error) return 3;
  if (v.ended) return 2;
  return v.readyState >= 2 ? 1 : 0;
});
// Wide clips shrink to 640 across and small ones are never enlarged: 1920x1080 gives k = 1/3 and
// 640x360. Before the metadata arrives videoWidth is 0; the inner max avoids dividing by it and
// the size comes out as 0x0.
EM_JS(void, lb_video_size, (int id, int* w, int* h), {
  var v = Module.lbVideos[id].video;
  // Pictures are copied at a size the game's texture and the copy can afford.
  var k = Math.min(1, 640 / Math.max(1, v.videoWidth));
  HEAP32[w >> 2] = Math.round(v.videoWidth * k);
  HEAP32[h >> 2] = Math.round(v.videoHeight * k);
});
// Writes w * h * 4 bytes of RGBA to out, and returns 1 only when it did. A refused play() is
// swallowed, as the next call tries again. With 10.0 asked for, an element at 9.8 plays on, while
// one at 9.5 is sent to 10.0 unless a seek is already under way.
EM_JS(int, lb_video_frame, (int id, double seconds, unsigned char* out, int w, int h), {
  var s = Module.lbVideos[id], v = s.video;
  if (v.paused && !v.ended) { var p = v.play(); if (p && p.catch) p.catch(function () {}); }
  if (Math.abs(v.currentTime - seconds) > 0.35 && !v.seeking) v.currentTime = seconds;
  if (v.readyState < 2 || w <= 0 || h <= 0) return 0;
  if (s.shown === v.currentTime) return 0;  // no new picture since the last copy
  s.shown = v.currentTime;
  if (s.canvas.width !== w) s.canvas.width = w;
  if (s.canvas.height !== h) s.canvas.height = h;
  var g = s.canvas.getContext('2d', { willReadFrequently: true });
  g.drawImage(v, 0, 0, w, h);
  HEAPU8.set(g.getImageData(0, 0, w, h).data, out);
  return 1;
});
// No picture has the time -1, so the one at 0 is copied again even if it was also the last one
// shown.
EM_JS(void, lb_video_rewind, (int id), {
  var s = Module.lbVideos[id];
  s.video.currentTime = 0;
  s.shown = -1;
});
EM_JS(double, lb_video_time, (int id), { return Module.lbVideos[id].video.currentTime; });
// clang-format on

namespace {

class WebVideoStream final : public VideoStream {
public:
  explicit WebVideoStream(int id) : id_(id) {}
  ~WebVideoStream() override { lb_video_close(id_); }
  double length() const override { return lb_video_length(id_); }
  int width() const override { return Size().x; }
  int height() const override { return Size().y; }
  void Rewind() override { lb_video_rewind(id_); }
  // Null until a first picture was copied; from then on the latest one is returned, even after a
  // failure. The image belongs to the stream and is overwritten by later calls; serial goes up
  // only with a new picture.
  const VideoImage* FrameAt(double seconds) override {
    const int state = lb_video_state(id_);
    if (state == 3) return image_.serial ? &image_ : nullptr;
    const glm::ivec2 size = Size();
    if (size.x > 0 && size.y > 0) {
      image_.rgba.resize(std::size_t(size.x) * std::size_t(size.y) * 4);
      if (lb_video_frame(id_, seconds, image_.rgba.data(), size.x, size.y)) {
        image_.width = size.x;
        image_.height = size.y;
        image_.seconds = lb_video_time(id_);
        ++image_.serial;
      }
    }
    return image_.serial ? &image_ : nullptr;
  }
  // A failed clip (3) counts as exhausted too, so a caller waiting for the end is not left
  // hanging.
  bool exhausted() const override { return lb_video_state(id_) >= 2; }
  std::string error() const override {
    return lb_video_state(id_) == 3 ? "the browser cannot play the video" : std::string();
  }

private:
  glm::ivec2 Size() const {
    int w = 0, h = 0;
    lb_video_size(id_, &w, &h);
    return {w, h};
  }
  int id_;
  VideoImage image_;
};

}  // namespace

// Fails only when the file cannot be read; a clip the browser cannot decode still opens and
// reports it later through error().
std::unique_ptr<VideoStream> WebVideoBackend::Open(const std::filesystem::path& file, std::string& error) {
  const int id = lb_video_open(file.c_str());
  if (id == 0) {
    error = "cannot read " + file.string();
    return nullptr;
  }
  return std::make_unique<WebVideoStream>(id);
}

}  // namespace lb
