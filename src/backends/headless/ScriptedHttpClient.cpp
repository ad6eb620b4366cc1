// The scripted HTTP client.
#include "backends/headless/ScriptedHttpClient.h"

namespace lb {

// Holds each request as an entry until it has an answer, from the responder during Get or from
// Respond later; the next Poll then completes the answered ones in request order.
std::shared_ptr<HttpRequest> ScriptedHttpClient::Get(std::string url, HttpBody kind) {
  requested_.push_back(url);
  Entry e;
  e.request = std::make_shared<HttpRequest>(std::move(url), kind);
  if (responder) e.answer = responder(e.request->url());
  entries_.push_back(e);
  return e.request;
}

bool ScriptedHttpClient::Respond(std::string_view prefix, Answer answer) {
  // The oldest unanswered match takes the answer, so two calls with one prefix serve two requests
  // in turn.
  for (Entry& e : entries_)
    if (!e.answer && e.request->url().starts_with(prefix)) {
      e.answer = std::move(answer);
      return true;
    }
  return false;
}

void ScriptedHttpClient::Poll() {
  // Careful: onFinished may start requests, which append to entries_; they wait for the next poll.
  std::vector<Entry> finished;
  std::vector<Entry> kept;
  for (Entry& e : entries_) {
    // Only the entry still holds the request, so its caller has let go; this replaces even an
    // answer already given.
    if (e.request.use_count() == 1) {
      e.answer = Answer{0, {}, "abandoned", {}};
    }
    (e.answer ? finished : kept).push_back(std::move(e));
  }
  // Must come before the callbacks, or it would overwrite the requests they add.
  entries_ = std::move(kept);
  for (Entry& e : finished) {
    e.request->body() = e.answer->body;
    e.request->mutableHeaders() = e.answer->headers;
    e.request->Complete(e.answer->status, e.answer->error);
    if (onFinished) onFinished(*e.request);
  }
}

std::size_t ScriptedHttpClient::Pending() const { return entries_.size(); }

}  // namespace lb
