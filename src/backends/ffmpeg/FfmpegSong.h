// One song open in FFmpeg: the container and the first audio stream checked against the limits
// of a song we play, then decoded packet by packet into the format the caller asked for. A
// change of rate or layout in the middle of the stream rebuilds the converter.
#pragma once

#include "backends/ffmpeg/SongInput.h"
#include "platform/SongFile.h"

extern "C" {
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
}

#include <cstdint>
#include <string>
#include <vector>

namespace lb {

class FfmpegSong final : public SongStream {
public:
  FfmpegSong() = default;
  ~FfmpegSong() override;
  /// Opens the song from `input` (already open); `name` is the file name for title and log.
  bool Open(std::unique_ptr<SongInput> input, const std::string& name, SongFormat format, std::string& error);

  const SongInfo& Info() const override { return info; }
  int SampleRate() const override { return outRate; }
  int Channels() const override { return outChannels; }
  std::size_t Read(float* out, std::size_t frames) override;
  const std::string& Error() const override { return error_; }
  std::uint64_t FramesRead() const override { return framesRead; }

private:
  bool OpenCodec(std::string& error);
  void ReadTags(const std::string& name);
  bool SetUpConverter();
  /// Decodes until `pending` holds at least one more frame or the song ends; false at the end.
  bool DecodeMore();
  bool ReceiveFrames();
  bool Convert(const AVFrame* frame);
  void Drain();
  void Fail(const std::string& why);

  std::unique_ptr<SongInput> input;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* swr = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  int streamIndex = -1;
  SongInfo info;
  std::string name_;
  bool durationEstimated = false;
  int wantChannels = 2;
  int outRate = 0, outChannels = 0;
  // The converter's own input as last set up (to see a change in the stream).
  int swrInRate = 0, swrInFormat = -1, swrInChannels = 0, swrOutChannels = 0;
  std::vector<float> pending;  // converted frames not handed out yet (interleaved)
  std::size_t pendingStart = 0;
  std::vector<float> converted;
  std::uint64_t framesRead = 0;
  std::uint64_t sourceFrames = 0;  // decoded at the file's rate, for the length checks
  int badPackets = 0;
  bool ended = false, drained = false;
  std::string error_;
};

}  // namespace lb
