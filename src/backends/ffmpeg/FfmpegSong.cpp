// Opening, checking and decoding one song with libavformat, libavcodec and libswresample.
#include "backends/ffmpeg/FfmpegSong.h"

#include "platform/Log.h"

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
#include <cstring>

namespace lb {

namespace {

// The demuxers of audio files; anything else (playlists, images, subtitles) is not a song.
constexpr const char* kDemuxers = "mp3,ogg,flac,wav,aac,mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,aiff,w64,wv,ape,asf,caf";
// Packets in a row that the decoder refuses before we call the rest of the file undecodable.
constexpr int kMaxBadPackets = 64;

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Cuts to whole seconds and treats negatives as zero: 125.9 gives 2:05. Hours are not split off,
// so 7260 gives 121:00.
std::string Clock(double seconds) {
  const long whole = long(std::max(0.0, seconds));
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

// Looks in `a` before `b`, and an empty value counts as missing, so the search goes on to the
// second dictionary. Either may be null, which FFmpeg treats as an empty dictionary.
std::string Tag(AVDictionary* a, AVDictionary* b, const char* key) {
  for (AVDictionary* d : {a, b}) {
    const AVDictionaryEntry* e = av_dict_get(d, key, nullptr, 0);
    if (e && e->value && *e->value) return e->value;
  }
  return {};
}

}  // namespace

// The FFmpeg free functions accept null members, so a song whose Open stopped halfway is released
// the same way. Members are destroyed after this body, so `input` still exists while format_ is
// closed.
FfmpegSong::~FfmpegSong() {
  swr_free(&swr);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&format_);
}

// Probes the container, opens the decoder, reads the tags and then settles the output format;
// later steps use what earlier ones filled in. A zero rate or channel count in `format` means the
// file's own. After false, `error` holds the reason and the destructor cleans up whatever was
// made.
bool FfmpegSong::Open(std::unique_ptr<SongInput> in, const std::string& name, SongFormat format, std::string& error) {
  input = std::move(in);
  name_ = name;
  // Keeps the request as made, zero included. outChannels later holds the resolved count, but
  // SetUpConverter must still tell "stereo was asked for" from "as the file has it".
  wantChannels = format.channels;
  if (format.sampleRate < 0 || format.sampleRate > kSongMaxSourceRate || format.channels < 0 || format.channels > 2) {
    error = "asked for a format the decoder does not give";
    return false;
  }
  format_ = avformat_alloc_context();
  if (!format_) {
    error = "out of memory";
    return false;
  }
  // Must be set before opening, so that libavformat reads through our input and not by name. The
  // custom flag marks the context as ours, so closing format_ does not close it.
  format_->pb = input->Context();
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", kDemuxers, 0);
  // No demuxer may open another file or address on its own (a reference inside the container).
  av_dict_set(&options, "protocol_whitelist", "none", 0);
  // On failure this call frees the context and sets format_ to null, so the destructor does not
  // free it twice. The dictionary remains ours to free either way.
  int rc = avformat_open_input(&format_, name.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (rc < 0) {
    error = "not an audio file FFmpeg can read (" + AvError(rc) + ")";
    return false;
  }
  // Reads ahead to fill in parameters the header may lack. The packets it reads are buffered and
  // handed out again by av_read_frame, so the start of the song is not lost.
  if ((rc = avformat_find_stream_info(format_, nullptr)) < 0) {
    error = "no stream information (" + AvError(rc) + ")";
    return false;
  }
  if (!OpenCodec(error)) return false;
  ReadTags(name);
  // Needs the source values from OpenCodec. A 44100 Hz file with 6 channels, asked for as 48000 Hz
  // mono, gives outRate 48000 and outChannels 1; asked for with zeros, it keeps 44100 and 6.
  outRate = format.sampleRate > 0 ? format.sampleRate : info.sourceRate;
  outChannels = format.channels > 0 ? format.channels : info.sourceChannels;
  frame = av_frame_alloc();
  packet = av_packet_alloc();
  if (!frame || !packet) {
    error = "out of memory";
    return false;
  }
  return true;
}

// Picks the audio stream and checks its rate, channels and length before a decoder is opened, so
// an unsuitable file is refused early with a clear reason. Fills the source fields of `info` only
// once the decoder is open.
bool FfmpegSong::OpenCodec(std::string& error) {
  const AVCodec* decoder = nullptr;
  streamIndex = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (streamIndex < 0 || !decoder) {
    error = "not an audio file (no audio stream FFmpeg can decode)";
    return false;
  }
  AVStream* s = format_->streams[streamIndex];
  const AVCodecParameters* par = s->codecpar;
  if (par->sample_rate < kSongMinSourceRate || par->sample_rate > kSongMaxSourceRate) {
    error = "a sample rate of " + std::to_string(par->sample_rate) + " Hz is not played (8 to 384 kHz)";
    return false;
  }
  if (par->ch_layout.nb_channels < 1 || par->ch_layout.nb_channels > kSongMaxSourceChannels) {
    error = std::to_string(par->ch_layout.nb_channels) + " channels are not played (1 to 8)";
    return false;
  }
  // The stream's own length comes first, counted in its time base: 441000 ticks of 1/44100 s make
  // 10 s. The container's length is the fallback, in units of AV_TIME_BASE. With neither, the
  // duration is left as it was.
  if (s->duration != AV_NOPTS_VALUE && s->duration > 0) info.duration = double(s->duration) * av_q2d(s->time_base);
  else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
    info.duration = double(format_->duration) / AV_TIME_BASE;
  // Remembered for Drain, which forgives a guessed length far more than a stated one.
  durationEstimated = format_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
  if (info.duration > kSongMaxSeconds) {
    error = "it lasts " + Clock(info.duration) + ", more than two hours";
    return false;
  }
  codec = avcodec_alloc_context3(decoder);
  if (!codec || avcodec_parameters_to_context(codec, par) < 0) {
    error = "cannot set up the decoder";
    return false;
  }
  codec->thread_count = 1;
  int rc = avcodec_open2(codec, decoder, nullptr);
  if (rc < 0) {
    error = "cannot open the decoder (" + AvError(rc) + ")";
    return false;
  }
  info.sourceRate = par->sample_rate;
  info.sourceChannels = par->ch_layout.nb_channels;
  info.codec = decoder->name;
  return true;
}

// Container tags win over stream tags, since some formats keep them only on the stream. Needs
// streamIndex, so it runs after OpenCodec. Without a title, the file name minus its last extension
// is used.
void FfmpegSong::ReadTags(const std::string& name) {
  AVDictionary* streamTags = format_->streams[streamIndex]->metadata;
  info.title = Tag(format_->metadata, streamTags, "title");
  info.artist = Tag(format_->metadata, streamTags, "artist");
  if (info.artist.empty()) info.artist = Tag(format_->metadata, streamTags, "album_artist");
  if (info.title.empty()) info.title = std::filesystem::path(name).stem().string();
}

// Builds the resampler for the frame now in `frame`. ReceiveFrames calls it for the first frame
// and again when rate, sample format or channel count changes.
bool FfmpegSong::SetUpConverter() {
  swr_free(&swr);
  AVChannelLayout in{};
  // A frame may state only a channel count, or nothing; the usual layout for that count, or for
  // the file's count, then stands in so the resampler knows which channel is which.
  if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels == 0)
    av_channel_layout_default(&in,
                              frame->ch_layout.nb_channels > 0 ? frame->ch_layout.nb_channels : info.sourceChannels);
  else if (av_channel_layout_copy(&in, &frame->ch_layout) < 0) return false;
  const int inChannels = in.nb_channels;
  if (frame->sample_rate < kSongMinSourceRate || frame->sample_rate > kSongMaxSourceRate || inChannels < 1 ||
      inChannels > kSongMaxSourceChannels) {
    av_channel_layout_uninit(&in);
    return false;
  }
  // Mono and the file's own channels come out in the file's layout (we take the mean
  // ourselves, the same for every file); stereo through FFmpeg's standard downmix.
  AVChannelLayout out{};
  if (wantChannels == 2) av_channel_layout_default(&out, 2);
  else av_channel_layout_copy(&out, &in);
  int rc = swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_FLT, outRate, &in, AVSampleFormat(frame->format),
                               frame->sample_rate, 0, nullptr);
  // Read before the layouts are released, since releasing one also resets its channel count.
  swrOutChannels = out.nb_channels;
  av_channel_layout_uninit(&in);
  av_channel_layout_uninit(&out);
  // Checked only after both layouts are released, so failure leaks neither. The swrIn values below
  // are recorded on success alone; ReceiveFrames compares later frames with them.
  if (rc < 0 || swr_init(swr) < 0) return false;
  swrInRate = frame->sample_rate;
  swrInFormat = frame->format;
  swrInChannels = inChannels;
  return true;
}

// Resamples one frame and appends the result to `pending`; null instead of a frame flushes what
// the resampler still holds.
bool FfmpegSong::Convert(const AVFrame* decoded) {
  const int room = swr_get_out_samples(swr, decoded ? decoded->nb_samples : 0);
  if (room < 0) return false;
  // `room` is an upper bound in frames, with 16 to spare. The output is packed floats in a single
  // plane, so 1024 stereo frames need (1024 + 16) * 2 = 2080 floats.
  converted.resize(std::size_t(room + 16) * std::size_t(swrOutChannels));
  uint8_t* outPlanes[] = {reinterpret_cast<uint8_t*>(converted.data())};
  const int got = swr_convert(swr, outPlanes, room + 16,
                              decoded ? const_cast<const uint8_t**>(decoded->extended_data) : nullptr,
                              decoded ? decoded->nb_samples : 0);
  if (got < 0) return false;
  // Once Read has taken everything, the buffer starts again from the front; otherwise it would
  // grow with the whole song.
  if (pendingStart > 0 && pendingStart == pending.size()) {
    pending.clear();
    pendingStart = 0;
  }
  // A float file may hold NaN or infinities; the mixer and the analysis get silence there.
  for (std::size_t i = 0; i < std::size_t(got) * std::size_t(swrOutChannels); ++i)
    if (!std::isfinite(converted[i])) converted[i] = 0.0f;
  if (outChannels == swrOutChannels) {
    pending.insert(pending.end(), converted.begin(), converted.begin() + std::ptrdiff_t(got) * swrOutChannels);
    return true;
  }
  // Mono: the plain mean of the file's channels.
  const float scale = 1.0f / float(swrOutChannels);
  for (int i = 0; i < got; ++i) {
    float sum = 0.0f;
    for (int c = 0; c < swrOutChannels; ++c) sum += converted[std::size_t(i) * swrOutChannels + c];
    pending.push_back(sum * scale);
  }
  return true;
}

// Takes frames until the decoder wants another packet or has ended; both are normal and give true.
// On false, Fail has already recorded the reason.
bool FfmpegSong::ReceiveFrames() {
  for (;;) {
    const int rc = avcodec_receive_frame(codec, frame);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
    if (rc < 0) {
      Fail("decoding stopped at " + Clock(double(sourceFrames) / info.sourceRate) + " (" + AvError(rc) + ")");
      return false;
    }
    const bool changed = !swr || frame->sample_rate != swrInRate || frame->format != swrInFormat ||
                         frame->ch_layout.nb_channels != swrInChannels;
    if (changed && !SetUpConverter()) {
      Fail("the audio changes to a format that is not played at " + Clock(double(sourceFrames) / info.sourceRate));
      av_frame_unref(frame);
      return false;
    }
    // Counted at the source, before resampling, so the times in messages and the length checks do
    // not depend on outRate.
    sourceFrames += std::uint64_t(std::max(0, frame->nb_samples));
    const bool ok = Convert(frame);
    av_frame_unref(frame);
    if (!ok) {
      Fail("the audio cannot be converted");
      return false;
    }
    // OpenCodec can only check a length the file states; this catches one that states none or too
    // little.
    if (double(sourceFrames) > kSongMaxSeconds * swrInRate) {
      Fail("it runs past two hours");
      return false;
    }
  }
}

void FfmpegSong::Drain() {
  // Set before any early return, so DecodeMore does not drain a second time.
  drained = true;
  if (!error_.empty()) return;
  // A null packet tells the decoder that input has ended, so it gives up the frames it was
  // holding. The resampler is flushed after that, because those frames still pass through it.
  avcodec_send_packet(codec, nullptr);
  if (!ReceiveFrames()) return;
  if (swr && !Convert(nullptr)) return;
  const double got = double(sourceFrames) / info.sourceRate;
  if (sourceFrames == 0) {
    Fail("no audio could be decoded");
    return;
  }
  // A length stated by the container and not reached: the file was cut short. A length that
  // FFmpeg only guessed from the bit rate (MP3 without a header of its own) can be far off.
  const double shortfall = info.duration - got;
  // For a stated 200 s the allowance is 2 s, so 199 s passes and 197 s fails; a 30 s song gets the
  // 0.5 s minimum. A guessed 200 s may fall short by 100 s.
  const double allowed = durationEstimated ? info.duration * 0.5 : std::max(0.5, info.duration * 0.01);
  if (info.duration > 0.0 && shortfall > allowed)
    Fail("the data ends at " + Clock(got) + " of " + Clock(info.duration) + " (the file is cut short)");
}

// Feeds packets until unread samples have been added, then returns true. At the end of the file it
// drains once, and the result says whether any samples are left to read.
bool FfmpegSong::DecodeMore() {
  while (!ended) {
    const int rc = av_read_frame(format_, packet);
    // A read error at the end of the input counts as the end too; the length check in Drain then
    // decides whether the file was cut short.
    if (rc == AVERROR_EOF || (rc < 0 && avio_feof(format_->pb))) {
      ended = true;
      break;
    }
    if (rc < 0) {
      Fail("reading stopped at " + Clock(double(sourceFrames) / info.sourceRate) + " (" + AvError(rc) + ")");
      return false;
    }
    if (packet->stream_index != streamIndex) {
      av_packet_unref(packet);
      continue;
    }
    const int sent = avcodec_send_packet(codec, packet);
    av_packet_unref(packet);
    // A damaged packet here and there is skipped (decoders conceal it); a long run of them
    // means the rest of the file is not audio any more.
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
      // The count passes the limit at the 65th refused packet in a row; an accepted packet sets it
      // back to zero.
      if (++badPackets > kMaxBadPackets) {
        Fail("decoding stopped at " + Clock(double(sourceFrames) / info.sourceRate) + " (" + AvError(sent) + ")");
        return false;
      }
      continue;
    }
    badPackets = 0;
    // Compares unread samples, not the size of `pending`, since Convert may clear the consumed
    // part. A decoder can accept a packet without giving sound yet, and then the loop goes on.
    const std::size_t before = pending.size() - pendingStart;
    if (!ReceiveFrames()) return false;
    if (pending.size() - pendingStart > before) return true;
  }
  if (!drained) Drain();
  return error_.empty() && pending.size() > pendingStart;
}

// `out` needs room for frames * outChannels interleaved floats. Fewer frames than asked for means
// the song has ended, and zero means the end or a failure.
std::size_t FfmpegSong::Read(float* out, std::size_t frames) {
  std::size_t written = 0;
  const auto channels = std::size_t(outChannels);
  while (written < frames && error_.empty()) {
    if (pending.size() == pendingStart && !DecodeMore()) break;
    // Counts in whole frames: with 400 still wanted and 1600 stereo floats waiting (800 frames),
    // 400 are taken and the rest stays for the next call.
    const std::size_t take = std::min(frames - written, (pending.size() - pendingStart) / channels);
    if (take == 0) break;
    std::memcpy(out + written * channels, pending.data() + pendingStart, take * channels * sizeof(float));
    pendingStart += take * channels;
    written += take;
  }
  framesRead += written;
  // A failure during this call gives 0 even if some frames were already copied, so the caller does
  // not play them.
  return error_.empty() ? written : 0;
}

void FfmpegSong::Fail(const std::string& why) {
  // The first reason is kept and logged once. A non-empty error_ also stops Read for good.
  if (!error_.empty()) return;
  error_ = why;
  Log::Warning("song \"", name_, "\": cannot play this file: ", why);
}

}  // namespace lb
