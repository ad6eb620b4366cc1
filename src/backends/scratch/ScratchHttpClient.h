// A scratch backend that tries the how-to-add list: an HTTP client that is always offline.
#pragma once

#include "platform/Http.h"

#include <memory>
#include <vector>

namespace lb {

class ScratchHttpClient final : public HttpClient {
public:
  std::shared_ptr<HttpRequest> Get(std::string url, HttpBody kind) override;
  std::shared_ptr<HttpRequest> Post(std::string url, std::string body, std::string type) override;
  void Poll() override;
  std::size_t Pending() const override { return pending_.size(); }

private:
  std::vector<std::shared_ptr<HttpRequest>> pending_;
};

}  // namespace lb
