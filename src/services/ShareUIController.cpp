// The share panel's format switch, preview visibility and share button.
#include "services/ShareUIController.h"

#include "economy/ScoreManager.h"
#include "platform/Log.h"
#include "services/AppInfo.h"
#include "services/ScreenshotSharer.h"

namespace Marvolt {

namespace {

void Show(const lb::Ref<lb::GameObject>& o, bool shown) {
  if (lb::GameObject* g = o.Get()) g->SetActive(shown);
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

}  // namespace

void ShareUIController::Fields(lb::FieldList<ShareUIController>& f) {
  f("modal", &ShareUIController::modal)("noImageMsg", &ShareUIController::noImageMsg)(
      "staticImage", &ShareUIController::staticImage)("clipPlayer", &ShareUIController::clipPlayer)(
      "noClipMsg", &ShareUIController::noClipMsg)("toolbar", &ShareUIController::toolbar)(
      "statusbar", &ShareUIController::statusbar)("giphyLogo", &ShareUIController::giphyLogo);
}

void ShareUIController::Methods(lb::MethodList<ShareUIController>& m) {
  m("SwitchFormat", &ShareUIController::SwitchFormat)("Share", &ShareUIController::Share)(
      "ShowToolbar", &ShareUIController::ShowToolbar);
}

void ShareUIController::Awake() {
  Show(modal, false);
  Show(noImageMsg, false);
  Show(noClipMsg, false);
  Show(statusbar, false);
  Show(giphyLogo, false);
  Show(toolbar, true);
}

void ShareUIController::OnEnable() {
  if (ImageType == ImageFormat::PNG) LoadStaticImage();
  else StartRoutine(LoadAnimatedClip(0.5f));
}

void ShareUIController::LoadStaticImage() {
  Show(noImageMsg, ImgTex == nullptr || ImgTex->empty());
  Show(clipPlayer, false);
  Show(staticImage, true);
}

lb::Routine ShareUIController::LoadAnimatedClip(float) {
  Show(staticImage, false);
  Show(clipPlayer, true);
  co_await lb::NextFrame{};
  // No clip is ever recorded.
  Show(noClipMsg, true);
}

void ShareUIController::SwitchFormat() {
  ImageType = ImageType == ImageFormat::GIF ? ImageFormat::PNG : ImageFormat::GIF;
  if (ImageType == ImageFormat::PNG) LoadStaticImage();
  else StartRoutine(LoadAnimatedClip(0.5f));
}

void ShareUIController::Share() {
  if (ImageType == ImageFormat::PNG) SharePNG();
  else ShareGIF();
}

void ShareUIController::SharePNG() {
  if (ImgTex == nullptr || ImgTex->empty()) {
    lb::Log::Info("SharePNG failed: no captured screenshot.");
    return;
  }
  EmitEvent("share", {{"op", "SharePNG"}, {"text", ConstructShareMessage()}});
  lb::Log::Info("Sharing feature requires Tessaline plugin.");
}

void ShareUIController::ShareGIF() {
  EmitEvent("share", {{"op", "ShareGIF"}, {"text", ConstructShareMessage()}});
  lb::Log::Info("Sharing feature requires Tessaline Pro plugin.");
}

void ShareUIController::ShowToolbar() { Show(toolbar, true); }

std::string ShareUIController::ConstructShareMessage(const std::string& shareTemplate, int score, const std::string& appName) {
  std::string s = shareTemplate;
  ReplaceAll(s, "[score]", std::to_string(score));
  ReplaceAll(s, "[AppName]", appName);
  std::string tag = appName;
  std::erase(tag, ' ');
  ReplaceAll(s, "[#AppName]", "#" + tag);
  return s;
}

std::string ShareUIController::ConstructShareMessage() const {
  const ScreenshotSharer* shots = ScreenshotSharer::Instance();
  const ScoreManager* scores = ScoreManager::Instance();
  const AppInfo* info = AppInfo::Instance();
  return ConstructShareMessage(shots ? shots->shareMessage : std::string(ScreenshotSharer::kDefaultShareMessage), scores ? scores->Score() : 0,
                               info ? info->APP_NAME : std::string("[YOUR_APP_NAME]"));
}

}  // namespace Marvolt
