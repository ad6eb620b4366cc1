// The promotional-video download: checked, written beside its final name, renamed into place.
#include "services/AdVideoScript.h"

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/SettingTable.h"
#include "platform/Video.h"

#include <filesystem>

namespace Marvolt {

using namespace lb;

namespace {
// The most the HTTP client keeps of a download; a larger answer never arrives whole.
constexpr std::size_t kMaxVideoBytes = std::size_t(64) << 20;

// An error page or a captive portal's login page answers 200 too; only a video is kept.
bool IsVideoType(const std::string& type) { return type.starts_with("video/"); }
}  // namespace

void AdVideoScript::Start() {
  if (adVideoUrl.empty()) {
    adVideoUrl = SettingText(world().settings(), "promoVideo.url");
  }
  const std::filesystem::path& data = world().dataFolder();
  if (data.empty()) {
    Log::Warning("promo video: no data folder; the video is neither downloaded nor played");
    return;
  }
  videoPath_ = (data / kFileName).string();
  std::error_code ec;
  if (std::filesystem::is_regular_file(videoPath_, ec)) {
    PlayLocal();
    return;
  }
  // A game built without a promotional server sets the address empty: nothing is asked.
  if (adVideoUrl.empty()) {
    Log::Info("promo video: no address (promoVideo.url is empty); nothing is downloaded");
    return;
  }
  StartRoutine(AdVideoDownload());
}

std::string AdVideoScript::RejectReason(const HttpRequest& request, std::size_t maxBytes) {
  if (!request.error().empty()) return request.error();
  if (request.status() != 200) return "status " + std::to_string(request.status());
  if (!IsVideoType(request.contentType())) return "content type \"" + request.contentType() + "\" is not a video";
  const std::size_t got = request.bytes().size();
  if (got == 0) return "empty answer";
  if (got > maxBytes) return "answer larger than " + std::to_string(maxBytes) + " bytes";
  const long long announced = request.announcedLength();
  if (announced >= 0 && std::size_t(announced) != got)
    return "received " + std::to_string(got) + " of " + std::to_string(announced) + " announced bytes";
  return {};
}

Routine AdVideoScript::AdVideoDownload() {
  std::shared_ptr<HttpRequest> request = world().http().Get(adVideoUrl, HttpBody::Bytes);
  Log::Info("Downloading!");
  co_await request;
  if (const std::string why = RejectReason(*request, kMaxVideoBytes); !why.empty()) {
    Log::Warning("promo video: download from ", adVideoUrl, " not kept: ", why);
    co_return;
  }
  // Written beside its final name and renamed in one step: a crash or a full disk halfway
  // leaves only the temporary file, which the next start overwrites.
  const auto bytes = request->bytes();
  const std::string_view whole(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (std::string error; !WriteFileWhole(videoPath_, whole, ".part", error)) {
    Log::Warning("promo video: ", error);
    co_return;
  }
  Log::Info("File Saved!");
  PlayLocal();
}

void AdVideoScript::PlayLocal() {
  VideoPlayer* player = GetComponent<VideoPlayer>();
  if (!player) {
    // The house ads' download: the ads find the file and play it themselves.
    Log::Debug("promo video: ", videoPath_, " is there for the ads");
    return;
  }
  player->url = videoPath_;
  player->Play();
}

}  // namespace Marvolt
