// A scripted HTTP client for headless runs and tests: no network at all. Requests wait until
// the script answers them (Respond), or a responder given up front answers each on the next
// poll. Completions happen only inside Poll, on the main thread, as with the real client.
#pragma once

#include "platform/Http.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lb {

class ScriptedHttpClient final : public HttpClient {
public:
  struct Answer {
    using Headers = std::vector<std::pair<std::string, std::string>>;
    Answer() = default;
    Answer(int s, std::string b = {}, std::string e = {}, Headers h = {})
        : status(s), body(std::move(b)), error(std::move(e)), headers(std::move(h)) {}
    int status = 200;
    std::string body;
    std::string error;  ///< non-empty: the request fails without an answer
    Headers headers;    ///< lower-case names
  };
  /// Answers a request by its address; nullopt leaves it waiting for Respond.
  std::function<std::optional<Answer>(const std::string& url)> responder;

  std::shared_ptr<HttpRequest> Get(std::string url, HttpBody kind) override;
  std::shared_ptr<HttpRequest> Post(std::string url, std::string body, std::string type) override {
    auto request = Get(std::move(url), HttpBody::Text);
    request->SetUpload(std::move(body), std::move(type));
    return request;
  }
  void Poll() override;
  std::size_t Pending() const override;

  /// Every address asked for, in order, answered or not.
  const std::vector<std::string>& requested() const { return requested_; }
  /// Answers the oldest waiting request whose address starts with `prefix` at the next poll.
  /// False when none waits.
  bool Respond(std::string_view prefix, Answer answer);

private:
  struct Entry {
    std::shared_ptr<HttpRequest> request;
    std::optional<Answer> answer;
  };
  std::vector<Entry> entries_;
  std::vector<std::string> requested_;
};

}  // namespace lb
