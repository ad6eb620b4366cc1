// The test songs: libavformat/libavcodec encoding of samples made in the test, hand-written WAV
// headers, and click tracks.
#include "SongFixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <numbers>

namespace lb::test {

namespace {

// Turns float samples made in memory into song files, and makes and scores beat material.
// EncodeSong picks an encoder by extension, then sends the samples block by block through a
// converter, the codec and the muxer. An Encoder holds the libav objects meanwhile, so an early
// return releases whatever exists by then. BeatGrid's times feed ClickTrack as beat positions and
// BeatF as the truth to score against.
const char* EncoderFor(const std::string& ext) {
  static const std::map<std::string, const char*> encoders = {{".mp3", "libmp3lame"}, {".ogg", "libvorbis"},
                                                              {".opus", "libopus"},   {".flac", "flac"},
                                                              {".wav", "pcm_s16le"},  {".m4a", "aac"}};
  const auto it = encoders.find(ext);
  return it == encoders.end() ? nullptr : it->second;
}

// Owns what EncodeSong allocates. The pointers start null and the libav free calls accept null, so
// a half-built Encoder can be destroyed. The stream belongs to `out` and is not freed on its own.
struct Encoder {
  AVFormatContext* out = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* swr = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  AVStream* stream = nullptr;
  ~Encoder() {
    swr_free(&swr);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    // Freeing the format context does not close its file, so the file is closed first, while `out`
    // still exists.
    if (out && out->pb) avio_closep(&out->pb);
    avformat_free_context(out);
  }

  // Sends the current frame, or null to tell the codec that no more will come, then writes the
  // packets that are ready. One frame may yield none or several, since codecs can hold samples
  // back.
  bool Drain(bool flush) {
    if (avcodec_send_frame(codec, flush ? nullptr : frame) < 0) return false;
    while (avcodec_receive_packet(codec, packet) == 0) {
      // The codec counts in samples, but writing the header may have given the stream another time
      // base. At 44.1 kHz, pts 44100 becomes 1000 in a stream that counts milliseconds.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // The muxer takes over the packet's data and leaves it blank, ready for the next receive.
      if (av_interleaved_write_frame(out, packet) < 0) return false;
    }
    return true;
  }
};

bool Fail(const char* what) {
  std::fprintf(stderr, "EncodeSong: %s\n", what);
  return false;
}

}  // namespace

bool EncodeSong(const std::filesystem::path& path, const std::vector<float>& samples, int rate, int channels,
                const SongTags& tags) {
  const char* name = EncoderFor(path.extension().string());
  const AVCodec* codecType = name ? avcodec_find_encoder_by_name(name) : nullptr;
  if (!codecType) return Fail("no encoder for this extension");
  Encoder e;
  if (avformat_alloc_output_context2(&e.out, nullptr, nullptr, path.c_str()) < 0) return Fail("no muxer");
  e.stream = avformat_new_stream(e.out, nullptr);
  e.codec = avcodec_alloc_context3(codecType);
  av_channel_layout_default(&e.codec->ch_layout, channels);
  e.codec->sample_rate = rate;
  e.codec->sample_fmt = codecType->sample_fmts ? codecType->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  e.codec->bit_rate = 160000;
  // One tick is one sample per channel, so a frame's pts is simply its sample position.
  e.codec->time_base = AVRational{1, rate};
  // Some containers, MP4 among them, keep the codec's setup data in the file header. The flag only
  // works if set before the codec is opened.
  if (e.out->oformat->flags & AVFMT_GLOBALHEADER) e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(e.codec, codecType, nullptr) < 0) return Fail("encoder would not open");
  // Copied after opening, because opening fills in the setup data the muxer needs for its header.
  avcodec_parameters_from_context(e.stream->codecpar, e.codec);
  e.stream->time_base = e.codec->time_base;
  // A muxer may take its tags from the container or from the stream, so both get them.
  for (AVDictionary** d : {&e.out->metadata, &e.stream->metadata}) {
    if (!tags.title.empty()) av_dict_set(d, "title", tags.title.c_str(), 0);
    if (!tags.artist.empty()) av_dict_set(d, "artist", tags.artist.c_str(), 0);
  }
  if (avio_open(&e.out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return Fail("cannot write the file");
  if (avformat_write_header(e.out, nullptr) < 0) return Fail("cannot write the header");
  swr_alloc_set_opts2(&e.swr, &e.codec->ch_layout, e.codec->sample_fmt, rate, &e.codec->ch_layout, AV_SAMPLE_FMT_FLT,
                      rate, 0, nullptr);
  if (!e.swr || swr_init(e.swr) < 0) return Fail("no converter");
  // Encoders that take blocks of any length, such as PCM, report 0 here.
  const int frameSize = e.codec->frame_size > 0 ? e.codec->frame_size : 1024;
  e.frame = av_frame_alloc();
  e.packet = av_packet_alloc();
  // Counted per channel: 2 s of stereo at 44.1 kHz is 176400 floats but 88200 positions. In blocks
  // of 1024 that makes 87 frames, the last with 136.
  const std::size_t total = samples.size() / std::size_t(channels);
  for (std::size_t at = 0; at < total; at += std::size_t(frameSize)) {
    const int n = int(std::min<std::size_t>(std::size_t(frameSize), total - at));
    // The codec may still hold the previous buffer, so each block gets a new one. Unref also
    // clears the fields, and the buffer's size is worked out from them, so they are set again
    // first.
    av_frame_unref(e.frame);
    e.frame->nb_samples = n;
    e.frame->format = e.codec->sample_fmt;
    e.frame->sample_rate = rate;
    av_channel_layout_copy(&e.frame->ch_layout, &e.codec->ch_layout);
    if (av_frame_get_buffer(e.frame, 0) < 0) return Fail("no frame");
    const auto* in = reinterpret_cast<const uint8_t*>(samples.data() + at * std::size_t(channels));
    // Both sides run at the same rate and only the sample format changes, so n samples in must
    // give n out.
    if (swr_convert(e.swr, e.frame->data, n, &in, n) != n) return Fail("conversion");
    e.frame->pts = std::int64_t(at);
    if (!e.Drain(false)) return Fail("encoding");
  }
  if (!e.Drain(true) || av_write_trailer(e.out) < 0) return Fail("finishing");
  return true;
}

// The two sizes are independent: the header can announce hours of audio over a tiny body, or a
// body of 0 lets the caller append its own samples.
void WriteWavHeader(const std::filesystem::path& path, int rate, int channels, std::uint32_t dataBytes,
                    std::uint32_t bodyBytes) {
  std::ofstream f(path, std::ios::binary);
  const auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f.put(char((v >> (8 * i)) & 0xff));
  };
  const auto u16 = [&](std::uint32_t v) {
    f.put(char(v & 0xff));
    f.put(char((v >> 8) & 0xff));
  };
  f.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: the 44-byte header less 8 is 36.
  u32(36 + dataBytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(std::uint32_t(channels));
  u32(std::uint32_t(rate));
  // Bytes per second, then bytes per sample frame: 176400 and 4 for 44.1 kHz stereo.
  u32(std::uint32_t(rate * channels * 2));
  u16(std::uint32_t(channels * 2));
  u16(16);
  f.write("data", 4);
  u32(dataBytes);
  for (std::uint32_t i = 0; i < bodyBytes; ++i) f.put(char((i * 37) & 0x3f));
}

std::vector<float> StereoTones(double left, double right, float amplitude, int rate, double seconds) {
  const auto frames = std::size_t(seconds * rate);
  std::vector<float> out(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    out[2 * i] = amplitude * float(std::sin(2 * std::numbers::pi * left * t));
    out[2 * i + 1] = amplitude * float(std::sin(2 * std::numbers::pi * right * t));
  }
  return out;
}

std::vector<float> ClickTrack(const std::vector<double>& beatTimes, int meter, int rate, double seconds, float level) {
  std::vector<float> out(std::size_t(seconds * rate), 0.0f);
  // Two chords, one per bar, held under the clicks: the harmony changes on the bar. The clicks
  // are pitched above any chord, as hi-hats are.
  const double chords[2][3] = {{261.6, 329.6, 392.0}, {293.7, 370.0, 440.0}};
  for (std::size_t k = 0; k < beatTimes.size(); ++k) {
    const bool barStart = k % std::size_t(meter) == 0;
    const auto start = std::size_t(beatTimes[k] * rate);
    // The last beat has no successor and sounds for half a second, cut at the end of the track.
    const double next = k + 1 < beatTimes.size() ? beatTimes[k + 1] : beatTimes[k] + 0.5;
    const auto end = std::min(out.size(), std::size_t(next * rate));
    // With a meter of 4, beats 0 to 3 use the first chord, 4 to 7 the second, and 8 returns to the
    // first.
    const double* chord = chords[(k / std::size_t(meter)) % 2];
    for (std::size_t i = start; i < end; ++i) {
      const double t = double(i - start) / rate;
      const double click = std::exp(-t * 60.0) * std::sin(2 * std::numbers::pi * (barStart ? 3000.0 : 4000.0) * t);
      const double thump = barStart ? std::exp(-t * 18.0) * std::sin(2 * std::numbers::pi * 60.0 * t) : 0.0;
      double pad = 0.0;
      // The chord's phase runs on the track's time, not the beat's, so it continues unbroken
      // across the beats of a bar.
      for (int c = 0; c < 3; ++c) pad += std::sin(2 * std::numbers::pi * chord[c] * double(i) / rate);
      // The weights add up to at most 1.52, so the default level of 0.5 peaks below 0.76.
      out[i] += level * float(0.6 * click + 0.8 * thump + 0.04 * pad);
    }
  }
  return out;
}

std::vector<double> BeatGrid(double startBpm, double endBpm, double seconds, double offset) {
  std::vector<double> beats;
  for (double t = offset; t < seconds - 0.3;) {
    beats.push_back(t);
    // From 120 to 140 BPM over 60 s, a beat at 30 s sees 130 BPM and the next follows about 0.46 s
    // later.
    const double bpm = startBpm + (endBpm - startBpm) * t / seconds;
    t += 60.0 / bpm;
  }
  return beats;
}

double BeatF(const std::vector<double>& found, const std::vector<double>& truth) {
  std::vector<double> est, ref;
  for (double t : found)
    if (t >= 5.0) est.push_back(t);
  for (double t : truth)
    if (t >= 5.0) ref.push_back(t);
  if (est.empty() || ref.empty()) return 0.0;
  // A found beat can match only one true beat, so extra detections lower the precision.
  std::vector<bool> used(est.size(), false);
  int hits = 0;
  for (double r : ref) {
    for (std::size_t j = 0; j < est.size(); ++j) {
      if (!used[j] && std::fabs(est[j] - r) <= 0.07) {
        used[j] = true;
        ++hits;
        break;
      }
    }
  }
  if (hits == 0) return 0.0;
  // Twenty found beats against ten true ones, all ten matched, give p = 0.5, r = 1 and a score of
  // about 0.67.
  const double p = double(hits) / double(est.size()), r = double(hits) / double(ref.size());
  return 2 * p * r / (p + r);
}

}  // namespace lb::test
