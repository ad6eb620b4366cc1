// The browser game's files under /play/: content types and caching by name, gzip by what the
// client takes, ETag and 304, HEAD and the /play redirect, a table of traversal attempts that
// must never reach a file outside the folder, and the leaderboard answering as before beside it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "ServerTestSupport.h"
#include "WebFiles.h"

namespace lbs::test {
namespace {

namespace fs = std::filesystem;

// Looks a header up by its exact spelling, led by a line break, so the status line and text inside
// another value never match. An absent header and an empty one both give "". When the value is the
// last thing in the head with no line break after it, find returns npos and substr stops at the
// end of the string.
std::string Header(const Reply& r, const std::string& name) {
  const std::string key = "\r\n" + name + ": ";
  size_t at = r.head.find(key);
  if (at == std::string::npos) return "";
  size_t from = at + key.size();
  return r.head.substr(from, r.head.find("\r\n", from) - from);
}

// Inflates in a single call, so the output must fit the 1 MiB buffer. Larger, cut-off or damaged
// input ends with something other than Z_STREAM_END and gives the marker text, which then fails
// the comparison with the expected file.
std::string Gunzip(const std::string& gz) {
  z_stream zs{};
  // 15 is the largest window; adding 16 makes zlib expect a gzip header and trailer and reject a
  // bare zlib stream.
  inflateInit2(&zs, 15 + 16);
  std::string out(1 << 20, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  zs.avail_in = static_cast<uInt>(gz.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  inflateEnd(&zs);
  return rc == Z_STREAM_END ? out : "(not gzip)";
}

// The stream is a temporary, closed at the end of its statement, so the whole text is on disk when
// this returns.
void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A game folder beside a secret file, with links pointing in and out.
class WebFilesTest : public SqliteServerTest {
protected:
  // The folder is complete, links included, before Load is called and the server starts. If Load
  // fails, the fatal assertion leaves here and the test body does not run.
  void SetUp() override {
    web = dir / "web";
    Write(web / "index.html", "<!doctype html><title>Lanebeat</title>" + std::string(400, ' '));
    // The length is given because the literal begins with a zero byte and would otherwise become
    // an empty string. 4 + 20000 makes 20004 bytes, the size the byte range cases count on.
    Write(web / "lanebeat.0123abcd.wasm", std::string("\0asm", 4) + std::string(20000, 'w'));
    Write(web / "lanebeat.0123abcd.js", "var Module = {};" + std::string(20000, ';'));
    Write(web / "manifest.webmanifest", "{\"name\":\"Lanebeat\"}");
    Write(web / "icon-192.png", "\x89PNG" + std::string(4000, 'p'));
    Write(web / "sub" / "index.html", "<p>sub</p>");
    Write(web / ".hidden", "not for players");
    Write(dir / "secret.txt", "SECRET");
    // A relative link is resolved from the folder that holds it, so this one reaches secret.txt
    // beside the web folder.
    fs::create_symlink("../secret.txt", web / "out.txt");
    // This link leads to the parent of the web folder, so it exposes the secret and also forms a
    // loop: up/web/up and so on.
    fs::create_symlink(dir.Path(), web / "up");
    // A link that stays inside the folder is served like a plain file, unlike the two above.
    fs::create_symlink("index.html", web / "again.html");
    std::string error;
    ServerSettings s = NoRateLimit();
    s.web = WebFiles::Load(web.string(), error);
    ASSERT_TRUE(s.web) << error;
    Start(s);
  }
  Reply Fetch(const std::string& target, const std::string& headers = "") {
    return GetFrom(server->Port(), "127.0.0.1", target, headers);
  }
  // Reads the expected bytes back from disk. A name that does not exist gives an empty string, not
  // a failure.
  std::string File(const std::string& name) {
    std::ifstream in(web / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  fs::path web;
};

// A name carrying a hash may be cached for a year (365 * 86400 = 31536000 seconds), since new
// content would get a new name. Names that stay the same must be revalidated on each use.
TEST_F(WebFilesTest, TypesAndCachingByName) {
  struct Case {
    const char* target;
    const char* type;
    const char* cache;
  } cases[] = {
      {"/play/", "text/html; charset=utf-8", "no-cache"},
      {"/play/index.html", "text/html; charset=utf-8", "no-cache"},
      {"/play/lanebeat.0123abcd.wasm", "application/wasm", "public, max-age=31536000, immutable"},
      {"/play/lanebeat.0123abcd.js", "application/javascript", "public, max-age=31536000, immutable"},
      {"/play/manifest.webmanifest", "application/manifest+json", "no-cache"},
      {"/play/icon-192.png", "image/png", "no-cache"},
      {"/play/sub/", "text/html; charset=utf-8", "no-cache"},
      {"/play/again.html", "text/html; charset=utf-8", "no-cache"},
  };
  for (const Case& c : cases) {
    Reply r = Fetch(c.target);
    EXPECT_EQ(r.status, 200) << c.target;
    EXPECT_EQ(Header(r, "Content-Type"), c.type) << c.target;
    EXPECT_EQ(Header(r, "Cache-Control"), c.cache) << c.target;
  }
  EXPECT_EQ(Fetch("/play/").body, File("index.html"));
  EXPECT_EQ(Fetch("/play/lanebeat.0123abcd.wasm").body, File("lanebeat.0123abcd.wasm"));
}

TEST_F(WebFilesTest, GzipWhenTheClientTakesIt) {
  const std::string js = "/play/lanebeat.0123abcd.js";
  Reply gz = Fetch(js, "Accept-Encoding: br, gzip, deflate\r\n");
  EXPECT_EQ(Header(gz, "Content-Encoding"), "gzip");
  EXPECT_EQ(Header(gz, "Vary"), "Accept-Encoding");
  // The script is 16 + 20000 bytes, so the compressed body must stay under 2001.
  EXPECT_LT(gz.body.size(), File("lanebeat.0123abcd.js").size() / 10);
  EXPECT_EQ(Gunzip(gz.body), File("lanebeat.0123abcd.js"));
  // The empty entry sends no Accept-Encoding at all. In the last one the explicit q=0 for gzip
  // outweighs the wildcard. Vary is expected on the plain answer too, or a shared cache could give
  // one client the form meant for another.
  for (const char* refused : {"", "Accept-Encoding: gzip;q=0\r\n", "Accept-Encoding: br\r\n",
                              "Accept-Encoding: *;q=0\r\n", "Accept-Encoding: gzip;q=0, *\r\n"}) {
    Reply plain = Fetch(js, refused);
    EXPECT_EQ(Header(plain, "Content-Encoding"), "") << refused;
    EXPECT_EQ(plain.body, File("lanebeat.0123abcd.js")) << refused;
    EXPECT_EQ(Header(plain, "Vary"), "Accept-Encoding") << refused;
  }
  EXPECT_EQ(Header(Fetch(js, "Accept-Encoding: *\r\n"), "Content-Encoding"), "gzip");
  // A PNG is compressed already: it goes as it is whatever the client takes.
  Reply png = Fetch("/play/icon-192.png", "Accept-Encoding: gzip\r\n");
  EXPECT_EQ(Header(png, "Content-Encoding"), "");
  EXPECT_EQ(png.body, File("icon-192.png"));
}

TEST_F(WebFilesTest, EtagRevalidationAndHead) {
  Reply first = Fetch("/play/");
  const std::string tag = Header(first, "ETag");
  ASSERT_FALSE(tag.empty());
  // The matching tag stands second, so the whole list has to be searched.
  Reply again = Fetch("/play/", "If-None-Match: \"other\", " + tag + "\r\n");
  EXPECT_EQ(again.status, 304);
  EXPECT_EQ(again.body, "");
  EXPECT_EQ(Header(again, "Content-Length"), "");
  // If-None-Match compares weakly: the W/ prefix does not count.
  EXPECT_EQ(Fetch("/play/", "If-None-Match: W/" + tag + "\r\n").status, 304);
  EXPECT_EQ(Fetch("/play/", "If-None-Match: \"other\"\r\n").status, 200);
  // The compressed body is another representation, with a tag of its own.
  const std::string js = "/play/lanebeat.0123abcd.js";
  const std::string plainTag = Header(Fetch(js), "ETag");
  const std::string gzTag = Header(Fetch(js, "Accept-Encoding: gzip\r\n"), "ETag");
  EXPECT_NE(plainTag, gzTag);
  EXPECT_EQ(Fetch(js, "Accept-Encoding: gzip\r\nIf-None-Match: " + gzTag + "\r\n").status, 304);
  // The same tag without Accept-Encoding selects the plain form, whose tag differs, so the file is
  // sent again.
  EXPECT_EQ(Fetch(js, "If-None-Match: " + gzTag + "\r\n").status, 200);

  // Fetch only sends GET. A HEAD answer announces 20004 bytes that never come, so it is read until
  // the connection closes, not by its length.
  std::string head = Exchange(server->Port(),
                              "HEAD /play/lanebeat.0123abcd.wasm HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
  Reply h = ParseReply(head);
  EXPECT_EQ(h.status, 200);
  EXPECT_EQ(Header(h, "Content-Length"), std::to_string(File("lanebeat.0123abcd.wasm").size()));
  EXPECT_EQ(h.body, "");
}

// A video element asks for parts of a file (Safari plays video only so): one range is sent as
// 206 from the plain bytes, whatever the client takes; anything else gets the whole file.
TEST_F(WebFilesTest, OneByteRangeIsSentAsAPart) {
  const std::string wasm = File("lanebeat.0123abcd.wasm");
  const std::string size = std::to_string(wasm.size());
  const std::string tag = Header(Fetch("/play/lanebeat.0123abcd.wasm"), "ETag");
  // The last byte is number 20003. An end beyond it is cut back, so 100-99999999 gives 19904
  // bytes, and -4 means the last four, from 20000. A range that starts at 20004, or asks for the
  // last 0 bytes, gets 416. A backward, multiple, malformed or non-byte range is ignored and the
  // whole file comes with 200.
  struct Case {
    std::string range;
    int status;
    size_t from, length;  // of the part, for 206
    std::string contentRange;
  } cases[] = {
      {"bytes=0-9", 206, 0, 10, "bytes 0-9/" + size},
      {"bytes=0-", 206, 0, wasm.size(), "bytes 0-" + std::to_string(wasm.size() - 1) + "/" + size},
      {"bytes=20000-", 206, 20000, 4, "bytes 20000-20003/" + size},
      {"bytes=-4", 206, 20000, 4, "bytes 20000-20003/" + size},
      {"bytes=100-99999999", 206, 100, wasm.size() - 100, "bytes 100-20003/" + size},
      {"bytes=20004-", 416, 0, 0, "bytes */" + size},
      {"bytes=-0", 416, 0, 0, "bytes */" + size},
      {"bytes=9-5", 200, 0, 0, ""},
      {"bytes=0-1,4-5", 200, 0, 0, ""},
      {"items=0-1", 200, 0, 0, ""},
      {"bytes=x-1", 200, 0, 0, ""},
  };
  for (const Case& c : cases) {
    Reply r = Fetch("/play/lanebeat.0123abcd.wasm", "Range: " + c.range + "\r\nAccept-Encoding: gzip\r\n");
    EXPECT_EQ(r.status, c.status) << c.range;
    EXPECT_EQ(Header(r, "Content-Range"), c.contentRange) << c.range;
    // Offsets count plain bytes, so neither a part nor a 416 is compressed although the client
    // takes gzip; an ignored range leaves the usual gzip answer.
    EXPECT_EQ(Header(r, "Content-Encoding"), c.status == 200 ? "gzip" : "") << c.range;
    if (c.status == 206) {
      // Compared as a bool, so a failure prints the size and not thousands of bytes.
      EXPECT_TRUE(r.body == wasm.substr(c.from, c.length)) << c.range << ": " << r.body.size();
    }
  }
  EXPECT_EQ(Header(Fetch("/play/lanebeat.0123abcd.wasm"), "Accept-Ranges"), "bytes");
  // If-Range: the part only while the file is the one the client has the rest of.
  EXPECT_EQ(Fetch("/play/lanebeat.0123abcd.wasm", "Range: bytes=0-9\r\nIf-Range: " + tag + "\r\n").status, 206);
  EXPECT_EQ(Fetch("/play/lanebeat.0123abcd.wasm", "Range: bytes=0-9\r\nIf-Range: \"old\"\r\n").status, 200);
}

// The redirect adds the slash that relative links in the page need, and keeps the query.
TEST_F(WebFilesTest, PlayRedirectsAndOtherMethodsAreRefused) {
  Reply r = Fetch("/play?seed=4");
  EXPECT_EQ(r.status, 301);
  EXPECT_EQ(Header(r, "Location"), "/play/?seed=4");
  EXPECT_EQ(Header(Fetch("/play"), "Location"), "/play/");
  Reply post = ParseReply(
      Exchange(server->Port(), "POST /play/ HTTP/1.1\r\nHost: t\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
  EXPECT_EQ(post.status, 405);
  EXPECT_EQ(Header(post, "Allow"), "GET, HEAD");
  // Only /play and what is under it: a longer first segment is not the game's.
  EXPECT_EQ(Fetch("/playground").status, 404);
}

// A path that, once decoded, holds a dot segment, backslash, zero byte or empty segment gets 400,
// even where it would end inside the folder, as ./index.html does. A well-formed path with nothing
// to serve gets 404; that covers links leading out, hidden files, and a subfolder asked for
// without its final slash.
TEST_F(WebFilesTest, NothingOutsideTheFolderIsServed) {
  struct Case {
    const char* target;
    int status;
  } cases[] = {
      {"/play/../secret.txt", 400},
      {"/play/%2e%2e/secret.txt", 400},
      {"/play/%2E%2E/secret.txt", 400},
      {"/play/..%2fsecret.txt", 400},
      {"/play/%2e%2e%2fsecret.txt", 400},
      {"/play/sub/../../secret.txt", 400},
      {"/play/sub/%2e%2e/%2e%2e/secret.txt", 400},
      {"/play/./index.html", 400},
      {"/play/..\\secret.txt", 400},
      {"/play/%5c..%5csecret.txt", 400},
      {"/play/index.html%00.png", 400},
      {"/play/%00", 400},
      {"/play//etc/passwd", 400},
      {"/play/%2fetc%2fpasswd", 400},
      {"/play/sub//index.html", 400},
      {"/play/out.txt", 404},        // a link leading out of the folder
      {"/play/up/secret.txt", 404},  // a linked folder outside it
      {"/play/.hidden", 404},
      {"/play/sub", 404},
      {"/play/nothing.js", 404},
      {"/play/secret.txt", 404},
  };
  for (const Case& c : cases) {
    Reply r = Fetch(c.target);
    EXPECT_EQ(r.status, c.status) << c.target;
    // Checked apart from the status, so an error page that leaked the file would fail as well.
    EXPECT_EQ(r.body.find("SECRET"), std::string::npos) << c.target;
  }
}

TEST_F(WebFilesTest, TheLeaderboardAnswersAsBefore) {
  EXPECT_EQ(Fetch(UploadTarget("Ann", "eu", 12)).status, 200);
  Reply ranking = Fetch(RankingTarget("Ann", "eu"));
  EXPECT_EQ(ranking.status, 200);
  EXPECT_NE(ranking.body.find("\"score\":12"), std::string::npos) << ranking.body;
  // Rankings change with each upload, so they must not be stored, unlike the game's files.
  EXPECT_EQ(Header(ranking, "Cache-Control"), "no-store");
  EXPECT_EQ(Fetch("/").status, 200);
  EXPECT_EQ(Fetch("/nothing").status, 404);
}

TEST(WebFilesLoad, RefusesWhatItCannotServe) {
  lb::test::TempDir dir;
  std::string error;
  EXPECT_FALSE(WebFiles::Load((dir / "missing").string(), error));
  EXPECT_NE(error.find("not a readable folder"), std::string::npos) << error;
  // Three files of one byte each: a limit of 2 files fails, and so does one of 2 bytes in total,
  // while exactly 3 and 3 is accepted, so both limits are inclusive.
  for (int i = 0; i < 3; ++i) Write(dir / ("f" + std::to_string(i) + ".js"), "x");
  EXPECT_FALSE(WebFiles::Load(dir.Path().string(), error, WebLimits{2, 1 << 20}));
  EXPECT_NE(error.find("more than 2 files"), std::string::npos) << error;
  EXPECT_FALSE(WebFiles::Load(dir.Path().string(), error, WebLimits{10, 2}));
  auto ok = WebFiles::Load(dir.Path().string(), error, WebLimits{3, 3});
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(ok->FileCount(), 3u);
}

TEST(WebFileRules, HashedNamesAndHeaderLists) {
  EXPECT_TRUE(IsHashedName("lanebeat.0123abcd.wasm"));
  EXPECT_TRUE(IsHashedName("assets/pack.9f86d081884c7d65.data"));
  EXPECT_TRUE(IsHashedName("a.min.0123abcd.js"));
  // Near misses: no hash part, letters only with no digit, seven digits where eight are needed,
  // nothing before the hash, or the hash in a folder's name.
  for (const char* plain : {"index.html", "lanebeat.wasm", "deadbeef.js", "x.deadbeef.js", "x.0123abc.js",
                            "0123abcd.js", "dir.0123abcd/index.html"})
    EXPECT_FALSE(IsHashedName(plain)) << plain;
  // The whole name decides here, ahead of the .json extension.
  EXPECT_EQ(ContentTypeFor("manifest.json"), "application/manifest+json");
  EXPECT_EQ(ContentTypeFor("data.json"), "application/json");
  EXPECT_EQ(ContentTypeFor("GAME.WASM"), "application/wasm");
  EXPECT_EQ(ContentTypeFor("noext"), "application/octet-stream");
  // Only the last path segment counts for the extension.
  EXPECT_EQ(ContentTypeFor("dir.js/noext"), "application/octet-stream");
  EXPECT_TRUE(AcceptsGzip("GZIP"));
  // 0.001 is the smallest weight above zero and still accepts; a weight that cannot be parsed, as
  // below, refuses.
  EXPECT_TRUE(AcceptsGzip("deflate, gzip;q=0.001"));
  EXPECT_FALSE(AcceptsGzip("gzip;q=0.000"));
  EXPECT_FALSE(AcceptsGzip("gzip;q=abc"));
  EXPECT_FALSE(AcceptsGzip("gzipx"));
  EXPECT_TRUE(EtagMatches("*", "\"a\""));
  EXPECT_TRUE(EtagMatches(" \"b\" ,W/\"a\"", "\"a\""));
  // Tags are compared whole, quotes included, so a longer tag with the same start does not match.
  EXPECT_FALSE(EtagMatches("\"ab\"", "\"a\""));
}

}  // namespace
}  // namespace lbs::test
