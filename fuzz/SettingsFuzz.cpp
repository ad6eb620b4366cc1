// Fuzzes the settings merge: the input is up to three files cut at NUL bytes (the assets'
// settings.json, the data folder's and the --config file), merged as the game starts. Any
// files give settings the window can open with.
#include "FuzzSupport.h"

#include "app/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static lbfuzz::QuietLog quiet;
  namespace fs = std::filesystem;
  static const fs::path assets = lbfuzz::Scratch() / "assets";
  static const fs::path dataDir = lbfuzz::Scratch() / "data";
  static const fs::path config = lbfuzz::Scratch() / "config.json";
  static const bool made = fs::create_directories(assets) && fs::create_directories(dataDir);
  (void)made;

  const auto parts = lbfuzz::SplitParts(data, size, 3);
  const fs::path files[] = {assets / "settings.json", dataDir / "settings.json", config};
  for (std::size_t i = 0; i < 3; ++i) {
    std::error_code ec;
    if (i < parts.size()) lbfuzz::WriteFile(files[i], parts[i]);
    else fs::remove(files[i], ec);
  }
  const lb::app::Settings s = lb::app::LoadSettings({assets}, dataDir, parts.size() == 3 ? config : fs::path());
  LB_FUZZ_CHECK(s.all.is_object());
  LB_FUZZ_CHECK(s.windowWidth >= 90 && s.windowHeight >= 160);
  return 0;
}
