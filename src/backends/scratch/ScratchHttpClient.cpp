// A scratch backend that tries the how-to-add list.
#include "backends/scratch/ScratchHttpClient.h"

namespace lb {

// Requests are only queued, never sent; Poll later completes each with 0 and "scratch", then calls
// onFinished if set.
std::shared_ptr<HttpRequest> ScratchHttpClient::Get(std::string url, HttpBody kind) {
  auto request = std::make_shared<HttpRequest>(std::move(url), kind);
  pending_.push_back(request);
  return request;
}

std::shared_ptr<HttpRequest> ScratchHttpClient::Post(std::string url, std::string body, std::string type) {
  auto request = Get(std::move(url), HttpBody::Text);
  request->SetUpload(std::move(body), std::move(type));
  return request;
}

void ScratchHttpClient::Poll() {
  std::vector<std::shared_ptr<HttpRequest>> now;
  // Emptying the queue first lets onFinished call Get safely; the new request waits for the next
  // Poll.
  now.swap(pending_);
  for (auto& r : now) {
    r->Complete(0, "scratch");
    if (onFinished) onFinished(*r);
  }
}

}  // namespace lb
