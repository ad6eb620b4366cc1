// The HTTP service before a real client is set: every request fails on the next poll with
// "no network", so a game without a backend behaves as one that is offline.
#pragma once

#include "platform/Http.h"

#include <vector>

namespace lb {

class NullHttpClient final : public HttpClient {
public:
  std::shared_ptr<HttpRequest> Get(std::string url, HttpBody kind) override {
    auto request = std::make_shared<HttpRequest>(std::move(url), kind);
    pending_.push_back(request);
    return request;
  }
  std::shared_ptr<HttpRequest> Post(std::string url, std::string body, std::string type) override {
    auto request = Get(std::move(url), HttpBody::Text);
    request->SetUpload(std::move(body), std::move(type));
    return request;
  }
  void Poll() override {
    // Careful: onFinished may start new requests, which wait for the next poll.
    std::vector<std::shared_ptr<HttpRequest>> now;
    now.swap(pending_);
    for (auto& r : now) {
      r->Complete(0, "no network");
      if (onFinished) onFinished(*r);
    }
  }
  std::size_t Pending() const override { return pending_.size(); }

private:
  std::vector<std::shared_ptr<HttpRequest>> pending_;
};

}  // namespace lb
