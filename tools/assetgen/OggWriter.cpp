// Ogg Vorbis output: libsndfile does the encoding; the page walk below pins the stream
// serial so that the generated assets are reproducible.
#include "OggWriter.h"

#include "platform/Log.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>

namespace lb::assetgen {
namespace {

// CRC-32 of Ogg pages: polynomial 0x04C11DB7, not reflected, initial value 0.
const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      // Eight shifts push one byte through the polynomial. For i = 1 the set bit reaches the top
      // after seven shifts, and the eighth drops it and leaves 0x04C11DB7; entry 0 stays 0.
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  return table;
}

// Covers the page from its first header byte to the end of its body; the caller must have zeroed
// the stored checksum first.
uint32_t PageCrc(const unsigned char* data, size_t size) {
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) crc = (crc << 8) ^ CrcTable()[((crc >> 24) ^ data[i]) & 0xFF];
  return crc;
}

void PutLe32(unsigned char* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<unsigned char>(v >> (8 * k));
}

// Expects 1 or 2 channels, which WriteOgg checks before calling. After a successful open every
// path reaches sf_close, so the handle does not leak.
bool EncodeWithSndfile(const std::filesystem::path& path, const Buffer& audio, const OggOptions& o) {
  SF_INFO info{};
  info.samplerate = kSampleRate;
  info.channels = o.channels;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    Log::Error("assetgen: cannot open ", path.string(), " for writing: ", sf_strerror(nullptr));
    return false;
  }
  // Quality and title are set before the first frames go in, because the Vorbis headers precede
  // the audio in the stream. The quality command takes a pointer to a double.
  double quality = o.quality;
  sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
  if (!o.title.empty()) sf_set_string(file, SF_STR_TITLE, o.title.c_str());
  // Chunked writes keep libvorbis's analysis buffer small.
  const size_t chunk = 4096;
  std::vector<float> interleaved(chunk * size_t(o.channels));
  bool ok = true;
  for (size_t begin = 0; ok && begin < audio.Frames(); begin += chunk) {
    size_t count = std::min(chunk, audio.Frames() - begin);
    for (size_t i = 0; i < count; ++i) {
      size_t f = begin + i;
      interleaved[i * o.channels] = audio.left[f];
      if (o.channels == 2) interleaved[i * 2 + 1] = audio.right.empty() ? audio.left[f] : audio.right[f];
    }
    ok = sf_writef_float(file, interleaved.data(), sf_count_t(count)) == sf_count_t(count);
  }
  if (!ok) Log::Error("assetgen: writing ", path.string(), " failed: ", sf_strerror(file));
  if (sf_close(file) != 0) {
    Log::Error("assetgen: closing ", path.string(), " failed");
    ok = false;
  }
  return ok;
}

bool ReadAll(const std::filesystem::path& path, std::vector<unsigned char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return bool(in) || in.eof();
}

bool WriteAll(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.close();
  return bool(out);
}

}  // namespace

// Works in place, page by page, so on false the pages before the bad one already carry the new
// serial. Empty input is refused up front, as the loop would otherwise accept it.
bool FixOggSerial(std::vector<unsigned char>& bytes, uint32_t serial) {
  size_t pos = 0;
  if (bytes.empty()) return false;
  while (pos < bytes.size()) {
    const size_t headerSize = 27;
    // Comparing the bytes left, rather than pos plus a length, cannot wrap, and the length test
    // comes first so that the four marker bytes can be read.
    if (bytes.size() - pos < headerSize || bytes[pos] != 'O' || bytes[pos + 1] != 'g' ||
        bytes[pos + 2] != 'g' || bytes[pos + 3] != 'S')
      return false;
    size_t segments = bytes[pos + 26];
    if (bytes.size() - pos < headerSize + segments) return false;
    size_t body = 0;
    // The segment table gives the body length as a sum: two entries of 255 and 10 make a page of
    // 27 + 2 + 265 = 294 bytes.
    for (size_t k = 0; k < segments; ++k) body += bytes[pos + headerSize + k];
    size_t pageSize = headerSize + segments + body;
    if (bytes.size() - pos < pageSize) return false;
    unsigned char* page = bytes.data() + pos;
    PutLe32(page + 14, serial);
    // The checksum is defined over the page with its own field zeroed, and it covers the serial,
    // so both are written before PageCrc runs.
    PutLe32(page + 22, 0);
    PutLe32(page + 22, PageCrc(page, pageSize));
    pos += pageSize;
  }
  return true;
}

bool WriteOgg(const std::filesystem::path& path, const Buffer& audio, const OggOptions& options) {
  if (options.channels != 1 && options.channels != 2) {
    Log::Error("assetgen: ", path.string(), ": unsupported channel count ", options.channels);
    return false;
  }
  for (const auto* ch : {&audio.left, &audio.right}) {
    if (std::all_of(ch->begin(), ch->end(), [](float v) { return std::isfinite(v); })) continue;
    Log::Error("assetgen: ", path.string(), ": the rendered audio holds non-finite samples");
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) {
    Log::Error("assetgen: cannot create ", path.parent_path().string(), ": ", ec.message());
    return false;
  }
  // Sits next to the target, so the rename stays within one directory and the target keeps its old
  // content until every earlier step has succeeded.
  std::filesystem::path temp = path;
  temp += ".part";
  std::vector<unsigned char> bytes;
  bool ok = EncodeWithSndfile(temp, audio, options) && ReadAll(temp, bytes);
  if (ok && !FixOggSerial(bytes, options.serial)) {
    Log::Error("assetgen: ", temp.string(), " is not a well-formed Ogg stream");
    ok = false;
  }
  if (ok && !WriteAll(temp, bytes)) {
    Log::Error("assetgen: rewriting ", temp.string(), " failed");
    ok = false;
  }
  if (ok) std::filesystem::rename(temp, path, ec);
  if (ok && ec) {
    Log::Error("assetgen: cannot move ", temp.string(), " to ", path.string(), ": ", ec.message());
    ok = false;
  }
  // Passing ec selects the non-throwing remove; its result is ignored because ok is already false.
  if (!ok) std::filesystem::remove(temp, ec);
  return ok;
}

}  // namespace lb::assetgen
