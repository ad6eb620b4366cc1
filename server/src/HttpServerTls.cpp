// A connection's bytes in and out, in the clear or through TLS: both end as recv()/send() do,
// with -1 and EAGAIN when the socket must be waited for, so the loop reads and writes alike.
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "HttpServer.h"
#include "Log.h"

namespace lbs {
namespace {

// What an OpenSSL call's failure means to the loop: wait (EAGAIN), the peer closed (0), or broken.
ssize_t TlsFailure(SSL* ssl, int rc, bool& wantsWrite) {
  const int e = SSL_get_error(ssl, rc);
  ERR_clear_error();
  if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
    wantsWrite = e == SSL_ERROR_WANT_WRITE;
    errno = EAGAIN;
    return -1;
  }
  if (e == SSL_ERROR_ZERO_RETURN) return 0;
  errno = ECONNRESET;
  return -1;
}

}  // namespace

bool HttpServer::StartTls(Conn& c) {
  if (!settings.tls) return true;
  c.tls = settings.tls->Accept(c.fd);
  c.requestStart = Clock::now();
  return c.tls != nullptr;
}

void HttpServer::EndTls(Conn& c) {
  TlsFree(c.tls);
  c.tls = nullptr;
}

ssize_t HttpServer::Receive(Conn& c, char* buf, size_t size) {
  if (!c.tls) return ::recv(c.fd, buf, size, 0);
  c.tlsWantsWrite = false;
  const int n = SSL_read(c.tls, buf, static_cast<int>(size));
  if (n > 0) return n;
  ssize_t r = TlsFailure(c.tls, n, c.tlsWantsWrite);
  if (r < 0 && errno == ECONNRESET) Log::Write(LogLevel::Debug, "a TLS connection of " + c.address + " failed");
  return r;
}

ssize_t HttpServer::Transmit(Conn& c, const char* data, size_t size) {
  if (!c.tls) return ::send(c.fd, data, size, MSG_NOSIGNAL);
  bool ignored = false;
  const int n = SSL_write(c.tls, data, static_cast<int>(std::min<size_t>(size, 1 << 30)));
  return n > 0 ? n : TlsFailure(c.tls, n, ignored);
}

}  // namespace lbs
