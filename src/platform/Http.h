// HTTP for the game: GET requests whose answers arrive on the main thread. A request is an
// AsyncOperation, so a timed routine waits for it with `co_await`; the client is polled once a
// frame by the engine, and only that poll completes requests. A request nobody holds any more
// (its routine ended with its component) is dropped by the client and completes into nothing.
#pragma once

#include "platform/Routine.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lb {

/// How an answer is kept: text for protocol answers, bytes for downloads (own caps and timeout).
enum class HttpBody : uint8_t { Text, Bytes };

/// Bounds on every request; the defaults are the game's, the settings (`http.*`) change them.
struct HttpLimits {
  double connectTimeout = 5.0;    ///< seconds to reach the server
  double textTimeout = 15.0;      ///< seconds for a whole text request
  double downloadTimeout = 60.0;  ///< seconds for a whole download
  long lowSpeedLimit = 100;       ///< bytes per second under which...
  long lowSpeedTime = 10;         ///< ...for this many seconds the transfer is aborted
  int maxRedirects = 3;           ///< only to http and https
  std::size_t maxTextBytes = std::size_t(1) << 20;
  std::size_t maxDownloadBytes = std::size_t(64) << 20;
};

class HttpRequest : public AsyncOperation {
public:
  HttpRequest(std::string url, HttpBody kind) : url_(std::move(url)), kind_(kind) {}
  bool IsDone() const override { return done_; }
  /// The address as sent, query included.
  const std::string& url() const { return url_; }
  /// "GET", or "POST" for a request made with Post.
  const std::string& method() const { return method_; }
  /// A POST's body and its media type.
  const std::string& upload() const { return upload_; }
  const std::string& uploadType() const { return uploadType_; }
  /// Makes this a POST of `body` (clients call it in Post).
  void SetUpload(std::string body, std::string type) {
    method_ = "POST";
    upload_ = std::move(body);
    uploadType_ = std::move(type);
  }
  HttpBody kind() const { return kind_; }
  /// The server's status code; 0 when no whole answer arrived (refused, timed out, too large).
  int status() const { return status_; }
  /// Done with a whole answer of status 200-299.
  bool ok() const { return done_ && error_.empty() && status_ >= 200 && status_ < 300; }
  /// Why the request failed without an answer; empty when an answer arrived.
  const std::string& error() const { return error_; }
  /// The whole answer; empty when none arrived (a partial answer is never kept).
  const std::string& text() const { return body_; }
  std::span<const unsigned char> bytes() const {
    return {reinterpret_cast<const unsigned char*>(body_.data()), body_.size()};
  }
  /// The final answer's header lines as (lower-case name, value); empty when none arrived.
  const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }
  /// The first value of header `name` (any case); empty when absent.
  std::string header(std::string_view name) const;
  /// The media type of the answer ("video/mp4"), lower case, parameters cut off; empty when absent.
  std::string contentType() const;
  /// The length the server announced (Content-Length); -1 when none or not a number.
  long long announcedLength() const;

  // ---- For clients ----
  /// The buffer a client fills while the answer arrives.
  std::string& body() { return body_; }
  /// The header list a client fills; a redirect's headers are replaced by the next answer's.
  std::vector<std::pair<std::string, std::string>>& mutableHeaders() { return headers_; }
  /// Ends the request; `error` non-empty drops the body and the status.
  void Complete(int status, std::string error);

private:
  std::string url_;
  HttpBody kind_;
  std::string method_ = "GET";
  std::string upload_;
  std::string uploadType_;
  bool done_ = false;
  int status_ = 0;
  std::string error_;
  std::string body_;
  std::vector<std::pair<std::string, std::string>> headers_;
};

class HttpClient {
public:
  virtual ~HttpClient() = default;
  /// Starts a GET of `url`. Never null; the request completes during a later Poll, also when it
  /// cannot start. The caller holds the request; letting go of it before it is done abandons it.
  virtual std::shared_ptr<HttpRequest> Get(std::string url, HttpBody kind = HttpBody::Text) = 0;
  /// Starts a POST of `body` (of media type `type`) to `url`, answered as a text; as Get otherwise.
  virtual std::shared_ptr<HttpRequest> Post(std::string url, std::string body, std::string type) = 0;
  /// Moves transfers on and completes the finished ones. Never blocks; main thread only.
  virtual void Poll() = 0;
  /// Requests started and not yet completed.
  virtual std::size_t Pending() const = 0;
  /// Called once for each request as it completes (abandoned ones too), inside Poll.
  std::function<void(const HttpRequest&)> onFinished;
};

/// `text` as a URL query value: letters, digits and "-._~" stay, every other byte is %XX.
std::string PercentEncode(std::string_view text);

}  // namespace lb
