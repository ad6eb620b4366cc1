// Installs the native services and the screen read-back for one run, and takes them out again
// when the run ends: the desktop's with the window, the scripted fake headless (a headless run
// never opens a browser or writes into the pictures folder).
#pragma once

#include "platform/NativeServices.h"

#include <filesystem>
#include <memory>

namespace lb {
class Renderer;
}

namespace lb::app {

class NativeSetup {
public:
  /// `renderer` may be null (headless); `dataFolder` empty when there is none.
  NativeSetup(bool headless, const std::filesystem::path& dataFolder, Renderer* renderer);
  ~NativeSetup();
  NativeSetup(const NativeSetup&) = delete;
  NativeSetup& operator=(const NativeSetup&) = delete;

private:
  std::unique_ptr<NativeServices> services_;
};

}  // namespace lb::app
