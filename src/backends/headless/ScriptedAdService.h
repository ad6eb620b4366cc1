// A scripted advertising service for headless runs and tests: the script says which placements
// are ready, every show is recorded, and a show stays open until the script ends it (End), so a
// test sees the game while the ad is up and then hands it the result.
#pragma once

#include "platform/Ads.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace lb {

class ScriptedAdService final : public AdService {
public:
  /// Placements that have an ad ready.
  std::set<std::string, std::less<>> ready;

  bool IsReady(std::string_view placement) const override { return ready.count(placement) > 0; }
  void Show(std::string_view placement, std::function<void(AdShowResult)> done) override {
    shown_.emplace_back(placement);
    open_.push_back(std::move(done));
  }

  /// Every placement shown, in order.
  const std::vector<std::string>& shown() const { return shown_; }
  /// Shows not yet ended.
  std::size_t Open() const { return open_.size(); }
  /// Ends the oldest open show with `result`; false when none is open.
  bool End(AdShowResult result) {
    if (open_.empty()) return false;
    auto done = std::move(open_.front());
    open_.erase(open_.begin());
    if (done) done(result);
    return true;
  }

private:
  std::vector<std::string> shown_;
  std::vector<std::function<void(AdShowResult)>> open_;
};

}  // namespace lb
