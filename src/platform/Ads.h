// The advertising service as the game sees it: is an ad ready for a placement, and show one.
// A show ends with a result, handed to its callback on the main thread (during a frame or from
// the service's own main-thread poll, never from inside Show's caller on another thread).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace lb {

/// How a show ended; the numbers are the ones the game's logic and the event stream use.
enum class AdShowResult { Failed = 0, Skipped = 1, Finished = 2 };

inline const char* AdShowResultName(AdShowResult r) {
  switch (r) {
    case AdShowResult::Failed: return "Failed";
    case AdShowResult::Skipped: return "Skipped";
    case AdShowResult::Finished: return "Finished";
  }
  return "Failed";
}

class AdService {
public:
  virtual ~AdService() = default;
  virtual bool IsReady(std::string_view placement) const = 0;
  /// Shows an ad for `placement`; `done` (may be empty) gets the result once the show ends.
  virtual void Show(std::string_view placement, std::function<void(AdShowResult)> done) = 0;
  /// An ad covers the game (up to the end of the frame in which it closed): the game's own back
  /// key leaves the screens beneath alone, as a phone's ad takes the back key for itself.
  virtual bool Covering() const { return false; }
};

/// A service with no ads: never ready, and a show fails at once.
class NoAdService final : public AdService {
public:
  bool IsReady(std::string_view) const override { return false; }
  void Show(std::string_view, std::function<void(AdShowResult)> done) override {
    if (done) done(AdShowResult::Failed);
  }
};

namespace detail {
inline NoAdService noAds;
inline AdService* currentAds = &noAds;
}  // namespace detail

/// The game's advertising service; one with no ads until the app sets one. Not owned.
inline AdService& Ads() { return *detail::currentAds; }
/// Sets the service (nullptr: back to none). The app and tests set it before a scene loads.
inline void SetAds(AdService* service) { detail::currentAds = service ? service : &detail::noAds; }

}  // namespace lb
