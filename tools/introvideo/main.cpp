// introvideo: draws the intro's pictures with our own code and encodes them with libavcodec as
// MPEG-4 Part 2 in an MP4 file (index first, so a player learns the length before the pictures),
// with a "FILE.length" beside it for players that only keep time.
//   introvideo --out FILE
#include "IntroFrames.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Each picture is drawn as RGB, converted to YUV, encoded and muxed before the next one is drawn,
// so a single RGB buffer, frame and packet serve the whole clip. Setup follows a fixed order: the
// encoder is opened before its parameters are copied to the stream, and the header is written
// before the first packet. Drain runs after every picture and once more after the flush. Errors go
// through Fail, whose result becomes the exit status.
int Fail(const std::string& what, int code = 0) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (code < 0) av_strerror(code, text, sizeof text);
  std::fprintf(stderr, "introvideo: %s%s%s\n", what.c_str(), code < 0 ? ": " : "", text);
  return 1;
}

// RGB to limited-range BT.601 YUV 4:2:0, the colours the decoder assumes for untagged MPEG-4.
void ToYuv(const std::vector<uint8_t>& rgb, AVFrame* f) {
  using lb::intro::kHeight;
  using lb::intro::kWidth;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = &rgb[(std::size_t(y) * kWidth + std::size_t(x)) * 3];
      // Rows step by linesize because the frame may pad them beyond kWidth. White gives 56228 /
      // 256 + 16 = 235 and black gives 16, the ends of the limited range.
      f->data[0][y * f->linesize[0] + x] = uint8_t((66 * p[0] + 129 * p[1] + 25 * p[2] + 128) / 256 + 16);
    }
  // One chroma sample covers a 2x2 block of pixels, which relies on kWidth and kHeight being even.
  for (int y = 0; y < kHeight / 2; ++y)
    for (int x = 0; x < kWidth / 2; ++x) {
      int r = 0, g = 0, b = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const uint8_t* p = &rgb[(std::size_t(y * 2 + dy) * kWidth + std::size_t(x * 2 + dx)) * 3];
          r += p[0], g += p[1], b += p[2];
        }
      r /= 4, g /= 4, b /= 4;
      // The weights sum to zero, so any grey lands on 128; pure blue gives 28688 / 256 + 128 =
      // 240.
      f->data[1][y * f->linesize[1] + x] = uint8_t((-38 * r - 74 * g + 112 * b + 128) / 256 + 128);
      f->data[2][y * f->linesize[2] + x] = uint8_t((112 * r - 94 * g - 18 * b + 128) / 256 + 128);
    }
}

int Drain(AVCodecContext* codec, AVFormatContext* out, AVStream* stream, AVPacket* packet) {
  for (;;) {
    int rc = avcodec_receive_packet(codec, packet);
    // Neither is a failure: the encoder either wants another picture or has been flushed
    // completely.
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return 0;
    if (rc < 0) return rc;
    // The muxer may choose its own stream time base when the header is written. At 1/15360, for
    // example, timestamp 1 in 1/30 s becomes 512.
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    // The muxer takes over the packet's data and leaves it blank, ready for the next receive.
    if ((rc = av_interleaved_write_frame(out, packet)) < 0) return rc;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string file;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--out" && i + 1 < argc) file = argv[++i];
    else return Fail("usage: introvideo --out FILE");
  }
  if (file.empty()) return Fail("usage: introvideo --out FILE");
  av_log_set_level(AV_LOG_ERROR);
  using namespace lb::intro;

  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!encoder) return Fail("this libavcodec has no MPEG-4 encoder");
  AVFormatContext* out = nullptr;
  int rc = avformat_alloc_output_context2(&out, nullptr, "mp4", file.c_str());
  if (rc < 0 || !out) return Fail("cannot make an MP4 file", rc);
  AVStream* stream = avformat_new_stream(out, nullptr);
  AVCodecContext* codec = avcodec_alloc_context3(encoder);
  codec->width = kWidth;
  codec->height = kHeight;
  codec->time_base = AVRational{1, kFps};
  codec->framerate = AVRational{kFps, 1};
  codec->pix_fmt = AV_PIX_FMT_YUV420P;
  codec->gop_size = kFps;
  codec->max_b_frames = 0;
  // Together with global_quality this asks for a constant quantiser of 8 instead of a target bit
  // rate.
  codec->flags |= AV_CODEC_FLAG_QSCALE;
  codec->global_quality = FF_QP2LAMBDA * 8;
  codec->colorspace = AVCOL_SPC_SMPTE170M;
  codec->color_range = AVCOL_RANGE_MPEG;
  // Must be set before the encoder is opened, so that its headers land in the extradata copied to
  // the stream below.
  if (out->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((rc = avcodec_open2(codec, encoder, nullptr)) < 0) return Fail("cannot open the encoder", rc);
  avcodec_parameters_from_context(stream->codecpar, codec);
  stream->time_base = codec->time_base;
  if ((rc = avio_open(&out->pb, file.c_str(), AVIO_FLAG_WRITE)) < 0) return Fail("cannot write " + file, rc);
  AVDictionary* options = nullptr;
  // The index is complete only after the last packet, so the muxer moves it to the front while
  // writing the trailer.
  av_dict_set(&options, "movflags", "+faststart", 0);
  rc = avformat_write_header(out, &options);
  av_dict_free(&options);
  if (rc < 0) return Fail("cannot write the header", rc);

  AVFrame* frame = av_frame_alloc();
  frame->format = codec->pix_fmt;
  frame->width = kWidth;
  frame->height = kHeight;
  if ((rc = av_frame_get_buffer(frame, 0)) < 0) return Fail("out of memory", rc);
  AVPacket* packet = av_packet_alloc();
  std::vector<uint8_t> rgb;
  for (int i = 0; i < kFrames; ++i) {
    // The encoder may still hold a reference to the previous picture; this gives the frame its own
    // buffer before ToYuv overwrites it.
    if ((rc = av_frame_make_writable(frame)) < 0) return Fail("out of memory", rc);
    DrawFrame(i, rgb);
    ToYuv(rgb, frame);
    // Counted in time_base units of 1/30 s, so picture 45 shows at 1.5 s.
    frame->pts = i;
    frame->quality = codec->global_quality;
    if ((rc = avcodec_send_frame(codec, frame)) < 0 || (rc = Drain(codec, out, stream, packet)) < 0)
      return Fail("cannot encode picture " + std::to_string(i), rc);
  }
  // A null picture starts the flush, and Drain then collects what the encoder still holds until it
  // reports the end.
  if ((rc = avcodec_send_frame(codec, nullptr)) < 0 || (rc = Drain(codec, out, stream, packet)) < 0)
    return Fail("cannot finish the encoding", rc);
  // Needs the output still open, so it comes before avio_closep.
  if ((rc = av_write_trailer(out)) < 0) return Fail("cannot finish " + file, rc);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&codec);
  avio_closep(&out->pb);
  avformat_free_context(out);
  // The cast keeps fractions of a second; 90 pictures at 30 a second write "3".
  std::ofstream(file + ".length") << double(kFrames) / kFps << "\n";
  return 0;
}
