// Link and small utility operations the buttons reach. The store and social links come with
// the app-info settings; until then the desktop build has no page to open and says so in the log.
#pragma once

#include "audio/SoundManager.h"
#include "platform/Log.h"

namespace Marvolt {

struct Utilities {
  /// The store page for rating: phones only, so nothing on the desktop.
  static void RateApp() {}
  static void OpenFacebookPage() { lb::Log::Info("links: no Facebook page is configured"); }
  static void OpenTwitterPage() { lb::Log::Info("links: no Twitter page is configured"); }
  /// The sound manager's button sound.
  static void ButtonClickSound() {
    if (SoundManager* s = SoundManager::Instance()) s->PlaySound(s->button);
  }
};

}  // namespace Marvolt
