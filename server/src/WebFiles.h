// The browser game's files served under /play/: read whole from one folder at start-up (so that
// nothing a request names ever reaches the file system), each kept with its content type, its
// ETag and, where it shrinks, a gzip copy. Names with a content hash are cached for a year,
// everything else is revalidated on every load.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "HttpRequest.h"
#include "Service.h"

namespace lbs {

/// The URL prefix the game lives under.
inline constexpr std::string_view kPlayPath = "/play";

struct WebLimits {
  size_t maxFiles = 4096;
  size_t maxBytes = 512u << 20;  // all files together, before compression
};

class WebFiles {
public:
  /// Reads every file under `dir` (links only when they stay inside it). Null with `error`
  /// set when the folder cannot be read or holds more than `limits` allow.
  static std::unique_ptr<WebFiles> Load(const std::string& dir, std::string& error, WebLimits limits = {});

  /// Whether `path` (decoded, without the query) is /play or below it.
  static bool Covers(std::string_view path);
  /// The answer to a GET or HEAD of a path that Covers() (any other method gets 405).
  HttpResponse Serve(const HttpRequest& req) const;

  size_t FileCount() const { return files.size(); }

private:
  struct File {
    std::string contentType;
    std::string cacheControl;
    std::shared_ptr<const std::string> plain;
    std::shared_ptr<const std::string> gzip;  // null when not worth it
    std::string etag;                         // of the plain body; the gzip one adds "-gz"
  };
  static File Make(const std::string& name, std::string body);
  static HttpResponse ServeFile(const File& file, const HttpRequest& req);
  const File* Find(std::string_view relative) const;

  std::map<std::string, File, std::less<>> files;  // by path relative to the folder, '/'-separated
};

/// The content type sent for a file name (by its extension).
std::string_view ContentTypeFor(std::string_view name);
/// Whether a file name carries a content hash ("game.0123abcd.wasm"): such a file never changes.
bool IsHashedName(std::string_view name);
/// Whether an Accept-Encoding value takes gzip (by name or "*", with a nonzero q).
bool AcceptsGzip(std::string_view acceptEncoding);
/// The one byte range of a Range value ("bytes=0-99", "bytes=100-", "bytes=-100") over a body
/// of `size` bytes. Ignored (None) when malformed, of another unit or of several ranges: the
/// body is then sent whole. Unsatisfiable when it starts past the end.
struct ByteRange {
  enum class Kind { None, Satisfiable, Unsatisfiable };
  Kind kind = Kind::None;
  size_t offset = 0, length = 0;
};
ByteRange ParseByteRange(std::string_view range, size_t size);
/// Whether an If-None-Match value names `etag` (weakly, as GET compares) or is "*".
bool EtagMatches(std::string_view ifNoneMatch, std::string_view etag);

}  // namespace lbs
