// The libcurl client: one easy handle per request on a shared multi handle.
#include "backends/curl/CurlHttpClient.h"

#include "platform/Log.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace lb {

struct CurlHttpClient::Transfer {
  CURL* easy = nullptr;
  std::shared_ptr<HttpRequest> request;
  std::size_t cap = 0;
  bool overCap = false;
  bool failedToStart = false;
  std::string startError;
  char errorText[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;  ///< a POST's Content-Type
};

namespace {

CURLM* Multi(void* m) { return static_cast<CURLM*>(m); }

long Millis(double seconds) { return long(std::clamp(seconds, 0.001, 86400.0) * 1000.0); }

// Counts the answer as it arrives: past the cap the transfer is aborted (curl then reports a
// write error), so a server cannot fill the memory with an answer that never ends.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<CurlHttpClient::Transfer*>(user);
  const size_t n = size * count;
  std::string& body = t->request->body();
  if (n > t->cap - std::min(t->cap, body.size())) {
    t->overCap = true;
    return 0;
  }
  body.append(data, n);
  return n;
}

// Keeps the header lines of the answer; a new status line (after a redirect or a 100) starts
// the list again, so only the final answer's headers remain.
size_t WriteHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<CurlHttpClient::Transfer*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  auto& headers = t->request->mutableHeaders();
  if (line.starts_with("HTTP/")) {
    headers.clear();
    return n;
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || headers.size() >= 100) return n;
  std::string name(line.substr(0, colon));
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
    value.remove_suffix(1);
  headers.emplace_back(std::move(name), std::string(value));
  return n;
}

}  // namespace

CurlHttpClient::CurlHttpClient(HttpLimits limits) : limits_(limits) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  multi_ = curl_multi_init();
  if (!multi_) Log::Error("http: curl could not start; every request will fail");
}

CurlHttpClient::~CurlHttpClient() {
  // Requests still under way end without an answer; nobody is told, the game is going.
  while (!transfers_.empty()) {
    transfers_.back()->request->Complete(0, "shut down");
    Release(transfers_.size() - 1);
  }
  if (multi_) curl_multi_cleanup(Multi(multi_));
}

std::shared_ptr<HttpRequest> CurlHttpClient::Get(std::string url, HttpBody kind) {
  return Start(std::make_shared<HttpRequest>(std::move(url), kind));
}

std::shared_ptr<HttpRequest> CurlHttpClient::Post(std::string url, std::string body, std::string type) {
  auto request = std::make_shared<HttpRequest>(std::move(url), HttpBody::Text);
  request->SetUpload(std::move(body), std::move(type));
  return Start(std::move(request));
}

std::shared_ptr<HttpRequest> CurlHttpClient::Start(std::shared_ptr<HttpRequest> made) {
  auto t = std::make_unique<Transfer>();
  t->request = std::move(made);
  const bool download = t->request->kind() == HttpBody::Bytes;
  t->cap = download ? limits_.maxDownloadBytes : limits_.maxTextBytes;
  t->easy = multi_ ? curl_easy_init() : nullptr;
  if (!t->easy) {
    t->failedToStart = true;
    t->startError = "curl could not start";
  } else {
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, t->request->url().c_str());
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    if (t->request->method() == "POST") {
      // The request owns the body and outlives the transfer; no 100-continue round trip.
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t->request->upload().size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->request->upload().data());
      t->headers = curl_slist_append(t->headers, ("Content-Type: " + t->request->uploadType()).c_str());
      t->headers = curl_slist_append(t->headers, "Expect:");
      curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    }
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, limits_.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, long(std::max(limits_.maxRedirects, 0)));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, Millis(limits_.connectTimeout));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, Millis(download ? limits_.downloadTimeout : limits_.textTimeout));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, std::max(limits_.lowSpeedLimit, 0L));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(limits_.lowSpeedTime, 0L));
    // An announced length past the cap is refused before any byte; the write callback counts the rest.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t->cap));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &WriteHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    if (curl_multi_add_handle(Multi(multi_), e) != CURLM_OK) {
      t->failedToStart = true;
      t->startError = "curl refused the request";
    }
  }
  auto request = t->request;
  transfers_.push_back(std::move(t));
  return request;
}

void CurlHttpClient::Poll() {
  // Careful: finishing a request calls onFinished, which may start new ones; indexes are
  // walked backwards and new transfers go to the end, past the walk.
  for (std::size_t i = transfers_.size(); i-- > 0;) {
    Transfer& t = *transfers_[i];
    if (t.failedToStart) {
      Finish(t, 0, t.startError);
      Release(i);
    } else if (t.request.use_count() == 1) {
      // Whoever asked is gone (its routine ended with its component): nothing waits for this.
      Finish(t, 0, "abandoned");
      Release(i);
    }
  }
  if (!multi_ || transfers_.empty()) return;
  int running = 0;
  curl_multi_perform(Multi(multi_), &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(Multi(multi_), &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
    const CURLcode result = msg->data.result;
    auto it = std::find_if(transfers_.begin(), transfers_.end(), [t](const auto& p) { return p.get() == t; });
    if (it == transfers_.end()) continue;
    const auto index = std::size_t(it - transfers_.begin());
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    std::string error;
    if (t->overCap || result == CURLE_FILESIZE_EXCEEDED)
      error = "answer larger than " + std::to_string(t->cap) + " bytes";
    else if (result != CURLE_OK) error = t->errorText[0] ? t->errorText : curl_easy_strerror(result);
    Finish(*t, int(status), std::move(error));
    Release(index);
  }
}

void CurlHttpClient::Finish(Transfer& t, int status, std::string error) {
  if (!error.empty()) Log::Warning("http: GET ", t.request->url(), " failed: ", error);
  t.request->Complete(status, std::move(error));
  if (onFinished) onFinished(*t.request);
}

void CurlHttpClient::Release(std::size_t index) {
  Transfer& t = *transfers_[index];
  if (t.easy) {
    if (multi_ && !t.failedToStart) curl_multi_remove_handle(Multi(multi_), t.easy);
    curl_easy_cleanup(t.easy);
  }
  curl_slist_free_all(t.headers);
  transfers_.erase(transfers_.begin() + std::ptrdiff_t(index));
}

}  // namespace lb
