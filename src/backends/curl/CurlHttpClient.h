// HTTP GET through libcurl's multi interface. Does: non-blocking transfers moved on by Poll on
// the main thread (no thread of its own), connect / total / low-speed timeouts, at most N
// redirects and only to http and https, a byte cap counted as the answer arrives (a chunked
// answer has no length to refuse up front), answers kept in memory only (nothing is written
// to a file, so no server names one). Does not: send bodies or extra headers, decompress, keep cookies.
#pragma once

#include "platform/Http.h"

#include <memory>
#include <vector>

namespace lb {

class CurlHttpClient final : public HttpClient {
public:
  explicit CurlHttpClient(HttpLimits limits = {});
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  std::shared_ptr<HttpRequest> Get(std::string url, HttpBody kind) override;
  std::shared_ptr<HttpRequest> Post(std::string url, std::string body, std::string type) override;
  void Poll() override;
  std::size_t Pending() const override { return transfers_.size(); }
  const HttpLimits& limits() const { return limits_; }
  struct Transfer;  // one request under way; public only for curl's callbacks

private:
  void Finish(Transfer& t, int status, std::string error);
  /// Hands a made request to curl (a GET, or the POST it was made as).
  std::shared_ptr<HttpRequest> Start(std::shared_ptr<HttpRequest> request);
  void Release(std::size_t index);

  HttpLimits limits_;
  void* multi_ = nullptr;  // CURLM*, kept out of this header
  std::vector<std::unique_ptr<Transfer>> transfers_;
};

}  // namespace lb
