// Link and small utility operations the buttons reach: rating, the publisher's catalogue, the
// social pages and the support mail (all through AppInfo's links), URL escaping, shuffles,
// stored times, the button sound and scene changes.
#pragma once


#include <cstdint>
#include <string>
#include <vector>

namespace lb {
class Random;
}

namespace Marvolt {

struct Utilities {
  /// The store page for rating: Android's link on Android and on the desktop, iOS's on iOS.
  static void RateApp();
  /// The publisher's page, chosen the same way.
  static void ShowMoreGames();
  static void OpenFacebookPage();
  static void OpenTwitterPage();
  /// A mail to the support address with the app's name and version in the subject.
  static void ContactUs();
  /// The support mail's address (what ContactUs opens).
  static std::string ContactUsAddress();
  /// Percent-encodes UTF-8 text; spaces come out as "%20" and a literal "+" as "%2B".
  static std::string EscapeURL(const std::string& url);
  /// A uniform random permutation of 0 ... length-1 (empty for 0 or less).
  static std::vector<int> GenerateShuffleIndices(int length, lb::Random& random);
  static std::vector<int> GenerateShuffleIndices(int length);
  static void ButtonClickSound();
  static void GoToScene(const std::string& sceneName);
};

}  // namespace Marvolt
