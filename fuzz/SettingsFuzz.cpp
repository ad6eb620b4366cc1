// Fuzzes the settings merge: the input is up to three settings texts cut at NUL bytes (the
// assets' settings.json, the data folder's and the --config file), merged in that order as the
// game starts. Any texts give settings the window can open with, and a merged document never
// grows deeper than one settings file may be.
#include "FuzzSupport.h"

#include "app/Settings.h"

#include <utility>

namespace {

int Depth(const nlohmann::json& root) {
  // Walked with a list, not recursion: a failure here must be the merge's, not the check's.
  int deepest = 0;
  std::vector<std::pair<const nlohmann::json*, int>> todo{{&root, 1}};
  while (!todo.empty()) {
    auto [j, depth] = todo.back();
    todo.pop_back();
    if (!j->is_structured()) continue;
    deepest = std::max(deepest, depth);
    for (const auto& child : *j) todo.push_back({&child, depth + 1});
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static lbfuzz::QuietLog quiet;
  const char* const sources[] = {"assets/settings.json", "DATA/settings.json", "config.json"};
  const auto parts = lbfuzz::SplitParts(data, size, 3);
  lb::app::Settings s;
  for (std::size_t i = 0; i < parts.size(); ++i) lb::app::MergeSettingsText(s.all, parts[i], sources[i]);
  lb::app::ReadSettingsKeys(s);
  LB_FUZZ_CHECK(s.all.is_object());
  LB_FUZZ_CHECK(Depth(s.all) <= lb::app::kMaxSettingsDepth);
  LB_FUZZ_CHECK(s.windowWidth >= 90 && s.windowHeight >= 160);
  return 0;
}
