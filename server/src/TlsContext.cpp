// OpenSSL for the server: the context with the certificate and key checked against each other,
// TLS 1.2 at least, and writes that may be partial and resumed from a moved buffer (the loop's
// output queue shifts as it drains).
#include "TlsContext.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace lbs {
namespace {

// The last of OpenSSL's queued errors (the queue emptied), 0 when none.
unsigned long LastError() {
  unsigned long last = 0;
  while (unsigned long e = ERR_get_error()) last = e;
  return last;
}

// OpenSSL's own reason for `e`, or `fallback` when it has none.
std::string Reason(unsigned long e, const char* fallback) {
  const char* why = e ? ERR_reason_error_string(e) : nullptr;
  return why ? why : fallback;
}

std::string LastReason(const char* fallback) { return Reason(LastError(), fallback); }

bool Readable(const std::string& file, const char* what, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (in) return true;
  error = std::string("cannot read the TLS ") + what + " " + file + ": " + std::strerror(errno);
  return false;
}

}  // namespace

std::unique_ptr<TlsContext> TlsContext::Load(const std::string& certFile, const std::string& keyFile,
                                             std::string& error) {
  if (!Readable(certFile, "certificate", error) || !Readable(keyFile, "key", error)) return nullptr;
  auto t = std::unique_ptr<TlsContext>(new TlsContext());
  ERR_clear_error();
  t->ctx = SSL_CTX_new(TLS_server_method());
  if (!t->ctx) {
    error = "cannot start TLS: " + LastReason("no context");
    return nullptr;
  }
  SSL_CTX_set_min_proto_version(t->ctx, TLS1_2_VERSION);
  // A client asking to renegotiate would have a write wait on a read the loop does not expect.
  SSL_CTX_set_options(t->ctx, SSL_OP_NO_RENEGOTIATION);
  SSL_CTX_set_mode(t->ctx,
                   SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_RELEASE_BUFFERS);
  if (SSL_CTX_use_certificate_chain_file(t->ctx, certFile.c_str()) != 1) {
    error = "cannot use the TLS certificate " + certFile + ": " + LastReason("not a PEM certificate");
    return nullptr;
  }
  if (SSL_CTX_use_PrivateKey_file(t->ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    const unsigned long e = LastError();
    error = ERR_GET_REASON(e) == X509_R_KEY_VALUES_MISMATCH
                ? "the TLS key " + keyFile + " does not belong to the certificate " + certFile
                : "cannot use the TLS key " + keyFile + ": " + Reason(e, "not a PEM private key");
    return nullptr;
  }
  if (SSL_CTX_check_private_key(t->ctx) != 1) {
    error = "the TLS key " + keyFile + " does not belong to the certificate " + certFile;
    return nullptr;
  }
  return t;
}

TlsContext::~TlsContext() { SSL_CTX_free(ctx); }

ssl_st* TlsContext::Accept(int fd) const {
  SSL* ssl = SSL_new(ctx);
  if (!ssl) return nullptr;
  if (SSL_set_fd(ssl, fd) != 1) {
    SSL_free(ssl);
    return nullptr;
  }
  SSL_set_accept_state(ssl);
  return ssl;
}

bool TlsReady(ssl_st* ssl) { return SSL_is_init_finished(ssl) == 1; }

bool TlsPending(ssl_st* ssl) { return SSL_has_pending(ssl) == 1; }

void TlsFree(ssl_st* ssl) {
  if (!ssl) return;
  // The socket is non-blocking: the notice goes out now or never, and the close does not wait.
  if (TlsReady(ssl)) SSL_shutdown(ssl);
  ERR_clear_error();
  SSL_free(ssl);
}

}  // namespace lbs
