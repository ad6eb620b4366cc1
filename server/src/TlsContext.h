// The server's TLS: one OpenSSL context made from a certificate chain and its private key, and
// the few calls the event loop makes on a connection's TLS state. OpenSSL stays behind this
// header; the loop sees only an opaque handle.
#pragma once

#include <memory>
#include <string>

struct ssl_ctx_st;
struct ssl_st;

namespace lbs {

class TlsContext {
public:
  /// Reads a PEM certificate chain and the PEM key that belongs to it. Null with `error` set
  /// (one line: which file, and why) when either cannot be used.
  static std::unique_ptr<TlsContext> Load(const std::string& certFile, const std::string& keyFile, std::string& error);
  ~TlsContext();
  TlsContext(const TlsContext&) = delete;
  TlsContext& operator=(const TlsContext&) = delete;

  /// A new server-side connection state on `fd`, freed with TlsFree. Null when out of memory.
  ssl_st* Accept(int fd) const;

private:
  TlsContext() = default;
  ssl_ctx_st* ctx = nullptr;
};

/// Whether the handshake is done.
bool TlsReady(ssl_st* ssl);
/// Whether decrypted bytes wait inside the TLS state, where no socket event will tell of them.
bool TlsPending(ssl_st* ssl);
/// Sends a close notice if the socket takes it at once, then frees the state.
void TlsFree(ssl_st* ssl);

}  // namespace lbs
