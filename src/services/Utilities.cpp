// The link operations open AppInfo's addresses through the native services and report each in
// the event stream; without an AppInfo in the scene they log and do nothing.
#include "services/Utilities.h"

#include "audio/SoundManager.h"
#include "platform/Log.h"
#include "platform/NativeServices.h"
#include "services/AppInfo.h"

#include <random>
#include <utility>

namespace Marvolt {

namespace {

AppInfo* Info(const char* op) {
  AppInfo* info = AppInfo::Instance();
  if (!info) lb::Log::Warning("links: ", op, " needs the app info, and the scene has none");
  return info;
}

void Open(AppInfo& info, const char* op, const std::string& address) {
  info.world().Emit("native", {{"op", op}, {"url", address}});
  lb::Native().OpenUrl(address);
}

bool OnIPhone(const AppInfo& info) {
  return lb::PlatformFromSettings(info.world().settings()) == lb::DevicePlatform::IPhone;
}

}  // namespace

// The desktop takes the Android path: the Part's "nothing elsewhere" would leave the buttons dead.
void Utilities::RateApp() {
  if (AppInfo* info = Info("RateApp"))
    Open(*info, "RateApp", OnIPhone(*info) ? info->APPSTORE_LINK : info->PLAYSTORE_LINK);
}

void Utilities::ShowMoreGames() {
  if (AppInfo* info = Info("ShowMoreGames"))
    Open(*info, "ShowMoreGames", OnIPhone(*info) ? info->APPSTORE_HOMEPAGE : info->PLAYSTORE_HOMEPAGE);
}

void Utilities::OpenFacebookPage() {
  if (AppInfo* info = Info("OpenFacebookPage")) Open(*info, "OpenFacebookPage", info->FACEBOOK_LINK);
}

void Utilities::OpenTwitterPage() {
  if (AppInfo* info = Info("OpenTwitterPage")) Open(*info, "OpenTwitterPage", info->TWITTER_LINK);
}

std::string Utilities::ContactUsAddress() {
  AppInfo* info = AppInfo::Instance();
  if (!info) return {};
  return "mailto:" + info->SUPPORT_EMAIL +
         "?subject=" + EscapeURL(info->APP_NAME + " [" + info->version + "] Support") + "&body=" + EscapeURL("");
}

void Utilities::ContactUs() {
  if (AppInfo* info = Info("ContactUs")) Open(*info, "ContactUs", ContactUsAddress());
}

std::string Utilities::EscapeURL(const std::string& url) {
  // Encoding straight to "%20" and "%2B" is the same as the "+" round trip: a space first
  // becomes "+", a literal "+" is escaped, then every "+" left becomes "%20".
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size() * 3);
  for (unsigned char c : url) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '~';
    if (plain) {
      out += char(c);
    } else if (c == ' ') {
      out += "%20";
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::vector<int> Utilities::GenerateShuffleIndices(int length, lb::Random& random) {
  std::vector<int> indices;
  if (length <= 0) return indices;
  indices.resize(std::size_t(length));
  for (int i = 0; i < length; ++i) indices[std::size_t(i)] = i;
  for (int i = 0; i < length; ++i) std::swap(indices[std::size_t(i)], indices[std::size_t(random.Range(i, length))]);
  return indices;
}

std::vector<int> Utilities::GenerateShuffleIndices(int length) {
  if (AppInfo* info = AppInfo::Instance()) return GenerateShuffleIndices(length, info->world().random());
  std::vector<int> indices;
  for (int i = 0; i < length; ++i) indices.push_back(i);
  std::mt19937 engine{std::random_device{}()};
  for (int i = 0; i < length; ++i) {
    std::uniform_int_distribution<int> pick(i, length - 1);
    std::swap(indices[std::size_t(i)], indices[std::size_t(pick(engine))]);
  }
  return indices;
}

void Utilities::ButtonClickSound() {
  if (SoundManager* s = SoundManager::Instance()) s->PlaySound(s->button);
}

void Utilities::GoToScene(const std::string& sceneName) {
  if (AppInfo* info = Info("GoToScene")) info->world().LoadScene(sceneName);
}

}  // namespace Marvolt
