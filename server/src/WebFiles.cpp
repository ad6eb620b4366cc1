// Reading the game's folder once and answering /play/ from memory. A request path is only ever
// a key into the table read at start-up, so no name it holds can open a file; the checks on it
// below are there to answer traversal attempts plainly, not to keep them out.
#include "WebFiles.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Log.h"

namespace lbs {
namespace {

namespace fs = std::filesystem;

// A gzip stream of `body` (the header and trailer browsers expect), or empty on failure.
std::string Gzip(const std::string& body) {
  z_stream zs{};
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&zs, body.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  zs.avail_in = static_cast<uInt>(body.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return rc == Z_STREAM_END ? out : std::string();
}

// Pictures, sound, video and fonts are compressed already: gzip would cost time and win nothing.
bool WorthCompressing(std::string_view type) {
  return !(type.starts_with("image/png") || type.starts_with("image/jpeg") || type.starts_with("image/webp") ||
           type.starts_with("audio/") || type.starts_with("video/") || type.starts_with("font/woff"));
}

std::string Hex64(uint64_t v) {
  static const char* digits = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = digits[v & 15];
  return s;
}

uint64_t Fnv1a(const std::string& body) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : body) h = (h ^ c) * 1099511628211ull;
  return h;
}

bool Hidden(const fs::path& p) {
  const std::string name = p.filename().string();
  return !name.empty() && name[0] == '.';
}

// A path under /play/ that could only be a traversal attempt or a mistake: backslashes, NULs,
// empty, "." or ".." segments, or an absolute path.
bool Plausible(std::string_view rel) {
  if (rel.find('\0') != std::string_view::npos || rel.find('\\') != std::string_view::npos) return false;
  if (!rel.empty() && rel.front() == '/') return false;
  while (!rel.empty()) {
    size_t slash = rel.find('/');
    std::string_view seg = rel.substr(0, slash);
    if (seg.empty() || seg == "." || seg == "..") return false;
    if (slash == std::string_view::npos) break;
    rel.remove_prefix(slash + 1);
  }
  return true;
}

HttpResponse Status(int status, const std::string& message) { return ErrorResponse(status, message); }

// The answer with `body`, whole or the part a Range asked for.
HttpResponse WithPart(HttpResponse r, const std::shared_ptr<const std::string>& body, const ByteRange& part) {
  const std::string total = std::to_string(body->size());
  if (part.kind == ByteRange::Kind::Unsatisfiable) {
    HttpResponse bad = Status(416, "the range starts past the end of the file");
    bad.extraHeaders = "Content-Range: bytes */" + total + "\r\n";
    return bad;
  }
  if (part.kind == ByteRange::Kind::None) {
    r.Share(body, 0, body->size());
    return r;
  }
  r.status = 206;
  r.extraHeaders += "Content-Range: bytes " + std::to_string(part.offset) + "-" +
                    std::to_string(part.offset + part.length - 1) + "/" + total + "\r\n";
  r.Share(body, part.offset, part.length);
  return r;
}

}  // namespace

bool WebFiles::Covers(std::string_view path) {
  return path == kPlayPath ||
         (path.starts_with(kPlayPath) && path.size() > kPlayPath.size() && path[kPlayPath.size()] == '/');
}

WebFiles::File WebFiles::Make(const std::string& name, std::string body) {
  File f;
  f.contentType = std::string(ContentTypeFor(name));
  // The page and its manifest name the hashed files: they must be asked for afresh each load.
  // Files without a hash in their name are revalidated too (a cheap 304), so a rebuild shows.
  f.cacheControl = IsHashedName(name) ? "public, max-age=31536000, immutable" : "no-cache";
  f.etag = Hex64(Fnv1a(body));
  if (WorthCompressing(f.contentType) && body.size() >= 256) {
    std::string gz = Gzip(body);
    if (!gz.empty() && gz.size() < body.size() - body.size() / 10)
      f.gzip = std::make_shared<const std::string>(std::move(gz));
  }
  f.plain = std::make_shared<const std::string>(std::move(body));
  return f;
}

std::unique_ptr<WebFiles> WebFiles::Load(const std::string& dir, std::string& error, WebLimits limits) {
  std::error_code ec;
  const fs::path root = fs::canonical(dir, ec);
  if (ec || !fs::is_directory(root, ec)) {
    error = "cannot serve " + dir + ": not a readable folder";
    return nullptr;
  }
  auto web = std::unique_ptr<WebFiles>(new WebFiles());
  size_t total = 0;
  fs::recursive_directory_iterator it(root, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (Hidden(p)) {
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    fs::path real = p;
    if (it->is_symlink(ec)) {
      // A link to a file is served only when the file is inside the folder: a link is no way
      // out of it. Linked folders are not walked.
      real = fs::canonical(p, ec);
      const std::string inside = root.string() + "/";
      if (ec || real.string().rfind(inside, 0) != 0 || !fs::is_regular_file(real, ec)) {
        Log::Write(LogLevel::Warning, "not serving " + p.string() + ": a link to a folder or out of " + root.string());
        ec.clear();
        continue;
      }
    } else if (!it->is_regular_file(ec)) {
      continue;
    }
    const std::string name = p.lexically_relative(root).generic_string();
    const uintmax_t size = fs::file_size(real, ec);
    if (ec || web->files.size() >= limits.maxFiles || size > limits.maxBytes - total) {
      error = ec ? "cannot read " + p.string() + ": " + ec.message()
                 : "cannot serve " + dir + ": more than " + std::to_string(limits.maxFiles) + " files or " +
                       std::to_string(limits.maxBytes >> 20) + " MiB";
      return nullptr;
    }
    std::ifstream in(real, std::ios::binary);
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
      error = "cannot read " + p.string();
      return nullptr;
    }
    total += body.size();
    web->files.emplace(name, Make(name, std::move(body)));
  }
  if (ec) {
    error = "cannot read " + dir + ": " + ec.message();
    return nullptr;
  }
  if (!web->Find("index.html")) Log::Write(LogLevel::Warning, dir + " holds no index.html: /play/ answers 404");
  return web;
}

const WebFiles::File* WebFiles::Find(std::string_view relative) const {
  auto it = files.find(relative);
  return it == files.end() ? nullptr : &it->second;
}

HttpResponse WebFiles::Serve(const HttpRequest& req) const {
  if (req.method != "GET" && req.method != "HEAD") {
    HttpResponse r = Status(405, "only GET is served here");
    r.extraHeaders = "Allow: GET, HEAD\r\n";
    return r;
  }
  if (req.path == kPlayPath) {
    HttpResponse r = Status(301, "the game is at /play/");
    r.extraHeaders = "Location: /play/" + (req.query.empty() ? std::string() : "?" + req.query) + "\r\n";
    return r;
  }
  std::string rel = req.path.substr(kPlayPath.size() + 1);
  if (!Plausible(rel.empty() || rel.back() != '/' ? rel : rel.substr(0, rel.size() - 1)))
    return Status(400, "bad file path");
  if (rel.empty() || rel.back() == '/') rel += "index.html";
  const File* f = Find(rel);
  return f ? ServeFile(*f, req) : Status(404, "no such file");
}

HttpResponse WebFiles::ServeFile(const File& file, const HttpRequest& req) {
  // A part of a file (a video element's Range requests; Safari plays video only so) is a part
  // of its plain bytes: ranges of a compressed body would be ranges of a moving target.
  const std::string plainTag = "\"" + file.etag + "\"";
  const bool wantsPart = !req.range.empty() && (req.ifRange.empty() || Trim(req.ifRange) == plainTag);
  const ByteRange part = wantsPart ? ParseByteRange(req.range, file.plain->size()) : ByteRange{};
  const bool gz = file.gzip && part.kind == ByteRange::Kind::None && AcceptsGzip(req.acceptEncoding);
  const std::string etag = gz ? "\"" + file.etag + "-gz\"" : plainTag;
  HttpResponse r;
  r.contentType = file.contentType;
  r.cacheControl = file.cacheControl;
  r.extraHeaders = "ETag: " + etag + "\r\nAccept-Ranges: bytes\r\n";
  if (file.gzip) r.extraHeaders += "Vary: Accept-Encoding\r\n";
  if (!req.ifNoneMatch.empty() && EtagMatches(req.ifNoneMatch, etag)) {
    r.status = 304;
    return r;
  }
  if (gz) r.extraHeaders += "Content-Encoding: gzip\r\n";
  const std::shared_ptr<const std::string>& body = gz ? file.gzip : file.plain;
  return WithPart(std::move(r), body, part);
}

}  // namespace lbs
