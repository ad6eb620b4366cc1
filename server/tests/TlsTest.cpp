// https on the server's port: a certificate made by this test (never one kept in the tree), a
// client that checks it, the leaderboard and the game's files both over TLS (a file large
// enough to need many partial writes), a plain-http client turned away, and the files that
// cannot make a TLS context named in one line.
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ServerTestSupport.h"
#include "TlsContext.h"
#include "WebFiles.h"

namespace lbs::test {
namespace {

namespace fs = std::filesystem;

// A self-signed certificate for 127.0.0.1 and its key, made with the openssl command.
bool MakeCertificate(const fs::path& dir, const std::string& stem) {
  const std::string cmd =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
      "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
      (dir / (stem + ".key")).string() + " -out " + (dir / (stem + ".crt")).string() + " 2>/dev/null && echo made";
  return Shell(cmd).find("made") != std::string::npos;
}

// One request over TLS on a new connection, checking the server's certificate against `ca`.
std::string TlsExchange(int port, const fs::path& ca, const std::string& request) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_load_verify_locations(ctx, ca.c_str(), nullptr);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  SSL* ssl = SSL_new(ctx);
  X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), "127.0.0.1");
  int fd = ConnectFrom(port, "127.0.0.1");
  std::string out;
  SSL_set_fd(ssl, fd);
  if (fd >= 0 && SSL_connect(ssl) == 1 && SSL_write(ssl, request.data(), static_cast<int>(request.size())) > 0) {
    char buf[16384];
    int n;
    while ((n = SSL_read(ssl, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  }
  SSL_free(ssl);
  SSL_CTX_free(ctx);
  if (fd >= 0) ::close(fd);
  return out;
}

class TlsTest : public SqliteServerTest {
protected:
  void SetUp() override {
    // A peer that leaves early must not kill the test process on a write.
    ::signal(SIGPIPE, SIG_IGN);
    ASSERT_TRUE(MakeCertificate(dir.Path(), "server")) << "the openssl command could not make a certificate";
    fs::create_directories(dir / "web");
    big.resize(3 << 20);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5);
    std::ofstream(dir / "web" / "index.html") << "<title>Lanebeat</title>";
    std::ofstream(dir / "web" / "big.0123abcd.data", std::ios::binary) << big;
    std::string error;
    ServerSettings s = NoRateLimit();
    s.web = WebFiles::Load((dir / "web").string(), error);
    s.tls = TlsContext::Load((dir / "server.crt").string(), (dir / "server.key").string(), error);
    ASSERT_TRUE(s.web && s.tls) << error;
    Start(s);
  }
  std::string Get(const std::string& target) {
    return TlsExchange(server->Port(), dir / "server.crt",
                       "GET " + target + " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
  }
  std::string big;
};

TEST_F(TlsTest, ServesTheLeaderboardAndTheFiles) {
  EXPECT_EQ(ParseReply(Get(UploadTarget("Ann", "eu", 40))).status, 200);
  Reply ranking = ParseReply(Get(RankingTarget("Ann", "eu")));
  EXPECT_NE(ranking.body.find("\"score\":40"), std::string::npos) << ranking.head;
  Reply page = ParseReply(Get("/play/"));
  EXPECT_EQ(page.body, "<title>Lanebeat</title>");
  Reply file = ParseReply(Get("/play/big.0123abcd.data"));
  EXPECT_EQ(file.status, 200);
  EXPECT_TRUE(file.body == big) << file.body.size() << " bytes of " << big.size();
}

TEST_F(TlsTest, PipelinedRequestsAreAllAnswered) {
  std::string raw = TlsExchange(server->Port(), dir / "server.crt",
                                "GET /play/ HTTP/1.1\r\nHost: t\r\n\r\n"
                                "GET /play/big.0123abcd.data HTTP/1.1\r\nHost: t\r\n\r\n"
                                "GET /play/ HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
  size_t answers = 0;
  for (size_t at = raw.find("HTTP/1.1 200"); at != std::string::npos; at = raw.find("HTTP/1.1 200", at + 1)) ++answers;
  EXPECT_EQ(answers, 3u);
  EXPECT_NE(raw.find(big), std::string::npos);
  EXPECT_EQ(raw.substr(raw.size() - 23), "<title>Lanebeat</title>");
}

TEST_F(TlsTest, PlainHttpGetsNoAnswer) {
  std::string raw = Exchange(server->Port(), "GET /play/ HTTP/1.1\r\nHost: t\r\n\r\n", 2000);
  EXPECT_EQ(raw.find("HTTP/1.1 200"), std::string::npos);
  EXPECT_EQ(raw.find("Lanebeat"), std::string::npos);
  // The server goes on serving TLS clients after it.
  EXPECT_EQ(ParseReply(Get("/play/")).status, 200);
}

TEST(TlsContextLoad, NamesTheFileThatCannotBeUsed) {
  lb::test::TempDir dir;
  ASSERT_TRUE(MakeCertificate(dir.Path(), "a"));
  ASSERT_TRUE(MakeCertificate(dir.Path(), "b"));
  std::ofstream(dir / "junk.pem") << "not a certificate\n";
  const std::string a = (dir / "a.crt").string(), aKey = (dir / "a.key").string(), bKey = (dir / "b.key").string();
  const std::string junk = (dir / "junk.pem").string(), none = (dir / "none.pem").string();
  struct Case {
    std::string cert, key, says;
  } cases[] = {
      {none, aKey, "cannot read the TLS certificate " + none}, {a, none, "cannot read the TLS key " + none},
      {junk, aKey, "cannot use the TLS certificate " + junk},  {a, junk, "cannot use the TLS key " + junk},
      {a, bKey, "does not belong to the certificate"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(TlsContext::Load(c.cert, c.key, error)) << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  std::string error;
  EXPECT_TRUE(TlsContext::Load(a, aKey, error)) << error;
}

}  // namespace
}  // namespace lbs::test
