// Fetch transfers; see WebHttpClient.h.
#include "backends/web/WebHttpClient.h"

#include "platform/Log.h"

#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace lb {

// Runs HTTP requests on Emscripten's fetch and turns each ended transfer into a completed
// HttpRequest. Get and Post build the request; Start wraps it in a Transfer, hands it to the
// browser and queues it. Fetch's callbacks only raise `ended`; Poll later copies the answer out,
// completes the request and calls onFinished. The browser keeps a raw pointer to the Transfer, so
// each one sits on the heap, where growth of the vector cannot move it, and must live until its
// fetch has ended or been closed.
struct WebHttpClient::Transfer {
  std::shared_ptr<HttpRequest> request;
  // Stays null when no transfer was started; Poll then reports a refusal instead of reading an
  // answer.
  emscripten_fetch_t* fetch = nullptr;
  std::size_t cap = 0;
  bool ended = false;  // set by fetch's callbacks, read by Poll
};

namespace {

/// The answer's header block as (lower-case name, value) pairs.
std::vector<std::pair<std::string, std::string>> ResponseHeaders(emscripten_fetch_t* fetch) {
  std::vector<std::pair<std::string, std::string>> out;
  const std::size_t length = emscripten_fetch_get_response_headers_length(fetch);
  if (length == 0) return out;
  // One byte beyond the length leaves room for the terminating NUL, which also ends the last line
  // if it has no line break.
  std::string block(length + 1, '\0');
  emscripten_fetch_get_response_headers(fetch, block.data(), block.size());
  std::size_t at = 0;
  while (at < block.size()) {
    std::size_t end = block.find("\r\n", at);
    if (end == std::string::npos) end = block.find('\0', at);
    if (end == std::string::npos) end = block.size();
    const std::string line = block.substr(at, end - at);
    at = end + 2;
    // The first colon splits the line, so a value may hold more of them: "ETag: a:b" gives
    // ("etag", "a:b"). Lines without a name, such as the empty one at the end, are skipped.
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) continue;
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    std::size_t from = colon + 1;
    while (from < line.size() && line[from] == ' ') ++from;
    out.emplace_back(std::move(name), line.substr(from));
  }
  return out;
}

void Ended(emscripten_fetch_t* fetch) { static_cast<WebHttpClient::Transfer*>(fetch->userData)->ended = true; }

/// Only the web's own schemes leave the page; a path without one is the page's own server's.
bool SchemeAllowed(const std::string& url) {
  const std::size_t colon = url.find(':');
  const std::size_t slash = url.find('/');
  if (colon == std::string::npos || (slash != std::string::npos && slash < colon)) return true;
  return url.starts_with("http://") || url.starts_with("https://");
}

}  // namespace

WebHttpClient::WebHttpClient(HttpLimits limits) : limits_(limits) {}

WebHttpClient::~WebHttpClient() {
  // Requests under way end unreported: their holders are going too.
  for (auto& t : transfers_) {
    // Closed while the Transfer still exists, since closing a fetch under way can call Ended,
    // which writes to it.
    if (t->fetch) emscripten_fetch_close(t->fetch);
    t->request->Complete(0, "shut down");
  }
}

std::shared_ptr<HttpRequest> WebHttpClient::Get(std::string url, HttpBody kind) {
  return Start(std::make_shared<HttpRequest>(std::move(url), kind));
}

std::shared_ptr<HttpRequest> WebHttpClient::Post(std::string url, std::string body, std::string type) {
  auto request = std::make_shared<HttpRequest>(std::move(url), HttpBody::Text);
  request->SetUpload(std::move(body), std::move(type));
  return Start(std::move(request));
}

std::shared_ptr<HttpRequest> WebHttpClient::Start(std::shared_ptr<HttpRequest> request) {
  auto t = std::make_unique<Transfer>();
  t->request = request;
  const bool download = request->kind() == HttpBody::Bytes;
  t->cap = download ? limits_.maxDownloadBytes : limits_.maxTextBytes;
  if (!SchemeAllowed(request->url())) {
    t->ended = true;  // completed by the next Poll, as the interface promises
    transfers_.push_back(std::move(t));
    return request;
  }
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  // The init call zeroed the struct, so copying at most one byte less than the field keeps the
  // method terminated.
  std::strncpy(attr.requestMethod, request->method().c_str(), sizeof attr.requestMethod - 1);
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  // The limits are in seconds and fetch wants milliseconds: 2.5 becomes 2500.
  attr.timeoutMSecs = (unsigned long)((download ? limits_.downloadTimeout : limits_.textTimeout) * 1000.0);
  attr.onsuccess = &Ended;
  attr.onerror = &Ended;
  attr.userData = t.get();
  const char* headers[] = {"Content-Type", request->uploadType().c_str(), nullptr};
  if (request->method() == "POST") {
    attr.requestHeaders = headers;
    // Passed by pointer, not copied here; the Transfer's share of the request keeps the upload
    // alive until the fetch is done.
    attr.requestData = request->upload().data();
    attr.requestDataSize = request->upload().size();
  }
  t->fetch = emscripten_fetch(&attr, request->url().c_str());
  if (!t->fetch) t->ended = true;
  transfers_.push_back(std::move(t));
  return request;
}

void WebHttpClient::Poll() {
  for (std::size_t i = 0; i < transfers_.size();) {
    Transfer& t = *transfers_[i];
    if (!t.ended) {
      ++i;
      continue;
    }
    std::unique_ptr<Transfer> done = std::move(transfers_[i]);
    // Taken off the list before anything is reported, so onFinished may start new requests. `i`
    // stays put because the next transfer slides into its place.
    transfers_.erase(transfers_.begin() + std::ptrdiff_t(i));
    HttpRequest& r = *done->request;
    if (!done->fetch) {
      r.Complete(0, SchemeAllowed(r.url()) ? "the browser refused the request" : "only http and https addresses");
    } else if (done->fetch->status == 0) {
      // The browser tells a page no more than this (no name lookup, refusal or TLS detail).
      r.Complete(0, "no answer (the server could not be reached, or the request timed out)");
    } else if (done->fetch->numBytes > done->cap) {
      r.Complete(0, "the answer is larger than " + std::to_string(done->cap) + " bytes");
    } else {
      r.body().assign(done->fetch->data, std::size_t(done->fetch->numBytes));
      r.mutableHeaders() = ResponseHeaders(done->fetch);
      // An HTTP error also lands here: a 404 completes with status 404, its body and no error
      // text.
      r.Complete(int(done->fetch->status), "");
    }
    // Only now, as the body and headers above are read from the fetch's own memory.
    if (done->fetch) emscripten_fetch_close(done->fetch);
    if (onFinished) onFinished(r);
  }
}

}  // namespace lb
