// HTTP in the browser build through Emscripten's fetch (the browser's own XMLHttpRequest): the
// browser moves transfers on between frames and Poll completes what has ended, on the main
// thread. Timeouts and the byte caps of HttpLimits hold as on the desktop; redirects, TLS and
// cookies are the browser's. An address without a scheme is taken from the page's own origin.
#pragma once

#include "platform/Http.h"

#include <memory>
#include <vector>

namespace lb {

class WebHttpClient final : public HttpClient {
public:
  explicit WebHttpClient(HttpLimits limits = {});
  ~WebHttpClient() override;
  WebHttpClient(const WebHttpClient&) = delete;
  WebHttpClient& operator=(const WebHttpClient&) = delete;

  std::shared_ptr<HttpRequest> Get(std::string url, HttpBody kind) override;
  std::shared_ptr<HttpRequest> Post(std::string url, std::string body, std::string type) override;
  void Poll() override;
  std::size_t Pending() const override { return transfers_.size(); }
  struct Transfer;  // one request under way; public only for fetch's callbacks

private:
  std::shared_ptr<HttpRequest> Start(std::shared_ptr<HttpRequest> request);

  HttpLimits limits_;
  std::vector<std::unique_ptr<Transfer>> transfers_;
};

}  // namespace lb
