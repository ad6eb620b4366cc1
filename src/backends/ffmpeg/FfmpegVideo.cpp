// The FFmpeg decoder, built as a module the game loads on the first video it plays, so that a
// start-up without video never pays for the FFmpeg libraries. It opens local files only (the
// `file` protocol and a few plain containers: no playlists, no references to other files) and
// decodes a few pictures ahead on a thread of its own, which touches nothing but its stream.
#include "platform/Video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

using lb::VideoImage;

// Pictures decoded ahead of the one shown: enough to ride out a slow frame, few enough that a
// long clip costs a few megabytes.
constexpr std::size_t kAhead = 4;
// Larger pictures than this are refused rather than decoded: six of them at 2048x2048 are already
// 100 MB, and a hostile header could ask for far more.
constexpr int kMaxSide = 2048;

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

class FfmpegStream final : public lb::VideoStream {
public:
  ~FfmpegStream() override {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    sws_freeContext(sws_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
  }

  bool Open(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
      error = "not a local file";
      return false;
    }
    AVDictionary* options = nullptr;
    // Careful: FFmpeg reads protocol names out of the path itself ("concat:", "subfile:",
    // "http:"), so the path is given as a file: address and no other protocol is let in.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi", 0);
    const std::string address = "file:" + std::filesystem::absolute(file, ec).string();
    int rc = avformat_open_input(&format_, address.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {
      error = "not a video FFmpeg can read (" + AvError(rc) + ")";
      return false;
    }
    if ((rc = avformat_find_stream_info(format_, nullptr)) < 0) {
      error = "no stream information (" + AvError(rc) + ")";
      return false;
    }
    const AVCodec* decoder = nullptr;
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream_ < 0 || !decoder) {
      error = "no video stream it can decode";
      return false;
    }
    AVStream* s = format_->streams[stream_];
    codec_ = avcodec_alloc_context3(decoder);
    if (!codec_ || avcodec_parameters_to_context(codec_, s->codecpar) < 0) {
      error = "cannot set up the decoder";
      return false;
    }
    codec_->thread_count = 1;
    if ((rc = avcodec_open2(codec_, decoder, nullptr)) < 0) {
      error = "cannot open the decoder (" + AvError(rc) + ")";
      return false;
    }
    width_ = codec_->width;
    height_ = codec_->height;
    if (width_ <= 0 || height_ <= 0 || width_ > kMaxSide || height_ > kMaxSide) {
      error = "pictures of " + std::to_string(width_) + "x" + std::to_string(height_) + " are not played";
      return false;
    }
    timeBase_ = av_q2d(s->time_base);
    if (s->duration != AV_NOPTS_VALUE && s->duration > 0) length_ = double(s->duration) * timeBase_;
    else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
      length_ = double(format_->duration) / AV_TIME_BASE;
    startPts_ = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !packet_) {
      error = "out of memory";
      return false;
    }
    worker_ = std::thread([this] { Decode(); });
    return true;
  }

  double length() const override { return length_; }
  int width() const override { return width_; }
  int height() const override { return height_; }

  void Rewind() override {
    {
      std::lock_guard lock(mutex_);
      rewind_ = true;
      ready_.clear();
      exhausted_ = false;
      error_.clear();
    }
    wake_.notify_all();
    shown_ = {};
  }

  const VideoImage* FrameAt(double seconds) override {
    bool took = false;
    {
      std::lock_guard lock(mutex_);
      while (!ready_.empty() && ready_.front().seconds <= seconds) {
        shown_ = std::move(ready_.front());
        ready_.pop_front();
        took = true;
      }
    }
    if (took) wake_.notify_all();
    return shown_.serial == 0 ? nullptr : &shown_;
  }

  bool exhausted() const override {
    std::lock_guard lock(mutex_);
    return exhausted_ && ready_.empty() && !rewind_;
  }
  std::string error() const override {
    std::lock_guard lock(mutex_);
    return error_;
  }

private:
  // The decoding thread: fills `ready_` up to kAhead pictures, seeks back on a rewind.
  void Decode() {
    bool draining = false;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return quit_ || rewind_ || (!exhausted_ && ready_.size() < kAhead); });
        if (quit_) return;
        if (rewind_) {
          rewind_ = false;
          lock.unlock();
          av_seek_frame(format_, stream_, startPts_, AVSEEK_FLAG_BACKWARD);
          avcodec_flush_buffers(codec_);
          draining = false;
          continue;
        }
      }
      std::string problem;
      bool atEnd = false;
      const bool got = NextPicture(draining, atEnd, problem);
      std::lock_guard lock(mutex_);
      // Careful: a rewind asked for while this picture was decoded makes it one of the old clip's.
      if (rewind_) continue;
      if (got) {
        ready_.push_back(std::move(picture_));
        picture_ = {};
      } else if (atEnd || !problem.empty()) {
        exhausted_ = true;
        error_ = problem;
      }
    }
  }

  // One picture into picture_; false at the end of the data (atEnd) or on an error (problem).
  bool NextPicture(bool& draining, bool& atEnd, std::string& problem) {
    for (;;) {
      int rc = avcodec_receive_frame(codec_, frame_);
      if (rc == 0) return Convert(problem);
      if (rc == AVERROR_EOF) {
        atEnd = true;
        return false;
      }
      if (rc != AVERROR(EAGAIN)) {
        problem = "damaged picture data (" + AvError(rc) + ")";
        return false;
      }
      if (draining) {
        atEnd = true;
        return false;
      }
      rc = av_read_frame(format_, packet_);
      if (rc == AVERROR_EOF) {
        draining = true;
        avcodec_send_packet(codec_, nullptr);
        continue;
      }
      if (rc < 0) {
        problem = "the file cannot be read on (" + AvError(rc) + ")";
        return false;
      }
      if (packet_->stream_index == stream_) {
        rc = avcodec_send_packet(codec_, packet_);
        if (rc < 0 && rc != AVERROR(EAGAIN)) {
          av_packet_unref(packet_);
          problem = "damaged picture data (" + AvError(rc) + ")";
          return false;
        }
      }
      av_packet_unref(packet_);
    }
  }

  bool Convert(std::string& problem) {
    if (frame_->width != width_ || frame_->height != height_) {
      av_frame_unref(frame_);
      problem = "the picture size changes inside the clip";
      return false;
    }
    sws_ = sws_getCachedContext(sws_, width_, height_, AVPixelFormat(frame_->format), width_, height_, AV_PIX_FMT_RGBA,
                                SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws_) {
      av_frame_unref(frame_);
      problem = "cannot convert its pictures";
      return false;
    }
    picture_.width = width_;
    picture_.height = height_;
    // Careful: the converter writes whole vector registers, past the end of the last row; the
    // slack is cut off again once it is done (shrinking keeps the memory where it is).
    const std::size_t bytes = std::size_t(width_) * std::size_t(height_) * 4;
    picture_.rgba.resize(bytes + 128);
    uint8_t* dst[4] = {picture_.rgba.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {width_ * 4, 0, 0, 0};
    sws_scale(sws_, frame_->data, frame_->linesize, 0, height_, dst, dstStride);
    picture_.rgba.resize(bytes);
    const int64_t pts = frame_->best_effort_timestamp != AV_NOPTS_VALUE ? frame_->best_effort_timestamp : startPts_;
    picture_.seconds = double(pts - startPts_) * timeBase_;
    av_frame_unref(frame_);
    std::lock_guard lock(mutex_);
    picture_.serial = ++serial_;
    return true;
  }

  // Set up in Open, then the decoding thread's alone.
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* sws_ = nullptr;
  int stream_ = -1;
  int width_ = 0;
  int height_ = 0;
  double timeBase_ = 0.0;
  double length_ = -1.0;
  int64_t startPts_ = 0;
  VideoImage picture_;
  std::thread worker_;

  // Shared between the two threads, under mutex_.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<VideoImage> ready_;
  bool quit_ = false;
  bool rewind_ = false;
  bool exhausted_ = false;
  std::string error_;
  uint64_t serial_ = 0;

  // The game thread's alone.
  VideoImage shown_;
};

class FfmpegBackend final : public lb::VideoBackend {
public:
  FfmpegBackend() { av_log_set_level(AV_LOG_QUIET); }
  std::unique_ptr<lb::VideoStream> Open(const std::filesystem::path& file, std::string& error) override {
    auto stream = std::make_unique<FfmpegStream>();
    if (!stream->Open(file, error)) return nullptr;
    return stream;
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) lb::VideoBackend* LanebeatVideoBackend() {
  static FfmpegBackend backend;
  return &backend;
}
