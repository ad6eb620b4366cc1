// The share panel: its format switch, the preview of the death picture and the share button.
#include "services/ShareUIController.h"

#include "economy/ScoreManager.h"
#include "platform/Log.h"
#include "platform/Presentation.h"
#include "services/AppInfo.h"
#include "services/ScreenshotSharer.h"

namespace Marvolt {

namespace {

// An unset reference is skipped, so a scene may leave out parts of the panel.
void Show(const lb::Ref<lb::GameObject>& o, bool shown) {
  if (lb::GameObject* g = o.Get()) g->SetActive(shown);
}

// The search resumes after the inserted text, so a `to` that contains `from` is not replaced
// again. `from` must not be empty: it would match at every position and the loop would not end.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

}  // namespace

// `ImgTex` and `ImageType` are not listed here; they are set from code.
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

// `ImageType` is not reset here, so the panel reopens in the format last chosen.
void ShareUIController::OnEnable() {
  if (ImageType == ImageFormat::PNG) LoadStaticImage();
  else StartRoutine(LoadAnimatedClip(0.5f));
}

void ShareUIController::LoadStaticImage() {
  // A null picture and an empty one are treated alike, here and in `SharePNG`.
  const bool none = ImgTex == nullptr || ImgTex->empty();
  Show(noImageMsg, none);
  // The preview shows the capture as it is now; a later capture is shown when the panel opens again.
  if (lb::GameObject* g = staticImage.Get())
    if (auto* image = g->GetComponent<lb::Image>()) {
      if (none) {
        // Drops the picture of an earlier load, which would otherwise stay in the image beside the
        // message.
        image->picture.reset();
      } else {
        auto picture = std::make_shared<lb::RuntimePicture>();
        picture->width = ImgTex->width;
        picture->height = ImgTex->height;
        // Widened before multiplying, so the pixel count is not computed in `int`.
        const std::size_t n = std::size_t(ImgTex->width) * std::size_t(ImgTex->height);
        // Filling with 255 makes each pixel opaque, since the loop below writes only the three
        // colour bytes.
        picture->rgba.assign(n * 4, 255);
        // Expands RGB to RGBA. For a 2x1 picture, pixel 1 reads `rgb[3..5]` and writes
        // `rgba[4..6]`, leaving `rgba[7]` at 255. The second bound stops at the end of a short
        // `rgb`; the remaining pixels stay white.
        for (std::size_t i = 0; i < n && i * 3 + 2 < ImgTex->rgb.size(); ++i)
          for (std::size_t k = 0; k < 3; ++k) picture->rgba[i * 4 + k] = ImgTex->rgb[i * 3 + k];
        picture->Changed();
        image->picture = std::move(picture);
      }
    }
  Show(clipPlayer, false);
  Show(noClipMsg, false);
  Show(staticImage, true);
}

lb::Routine ShareUIController::LoadAnimatedClip(float) {
  Show(staticImage, false);
  Show(clipPlayer, true);
  co_await lb::NextFrame{};
  // No clip is ever recorded. A switch back to the picture within the frame keeps it clear.
  if (ImageType == ImageFormat::GIF) Show(noClipMsg, true);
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

// Checks the picture itself, because the share button can be pressed while the preview has nothing
// to show.
void ShareUIController::SharePNG() {
  if (ImgTex == nullptr || ImgTex->empty()) {
    lb::Log::Info("SharePNG failed: no captured screenshot.");
    return;
  }
  // Built once, so the event and the share request carry the same text.
  const std::string text = ConstructShareMessage();
  EmitEvent("share", {{"op", "SharePNG"}, {"text", text}});
  // The device's share sheet takes the picture and the message (on the desktop: the pictures
  // folder and the clipboard).
  lb::ShareRequest request;
  request.composer = "sheet";
  request.text = text;
  request.picture = ImgTex;
  request.anchorAtTouch = true;
  // The result is ignored: the panel stays as it is whether or not the share went through.
  lb::Native().Share(request, [](lb::ShareResult) {});
}

void ShareUIController::ShareGIF() {
  EmitEvent("share", {{"op", "ShareGIF"}, {"text", ConstructShareMessage()}});
  lb::Log::Info("Sharing feature requires Tessaline Pro plugin.");
}

void ShareUIController::ShowToolbar() { Show(toolbar, true); }

// "[AppName]" does not match inside "[#AppName]", because the "#" follows the bracket, so the
// hashtag survives until its own step. With score 12 and the name "Sky Hop", "[score] in
// [AppName]! [#AppName]" becomes "12 in Sky Hop! #SkyHop".
std::string ShareUIController::ConstructShareMessage(const std::string& shareTemplate, int score,
                                                     const std::string& appName) {
  std::string s = shareTemplate;
  ReplaceAll(s, "[score]", std::to_string(score));
  ReplaceAll(s, "[AppName]", appName);
  std::string tag = appName;
  // A space would end the hashtag early, so the name is joined into one word.
  std::erase(tag, ' ');
  ReplaceAll(s, "[#AppName]", "#" + tag);
  return s;
}

// Each source falls back on its own, so a message is still built when the sharer, the score or the
// app info is absent.
std::string ShareUIController::ConstructShareMessage() const {
  const ScreenshotSharer* shots = ScreenshotSharer::Instance();
  const ScoreManager* scores = ScoreManager::Instance();
  const AppInfo* info = AppInfo::Instance();
  return ConstructShareMessage(shots ? shots->shareMessage : std::string(ScreenshotSharer::kDefaultShareMessage),
                               scores ? scores->Score() : 0, info ? info->APP_NAME : std::string("[YOUR_APP_NAME]"));
}

}  // namespace Marvolt
