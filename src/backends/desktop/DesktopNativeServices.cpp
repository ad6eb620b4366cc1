// The desktop native services. xdg-open is started with posix_spawnp and an argument vector, so
// an address is never read by a shell; children are reaped as later requests come and at the end.
#include "backends/desktop/DesktopNativeServices.h"

#include "backends/gl/PngWriter.h"
#include "platform/AddressCheck.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

// Opens addresses, shows dialogs, saves shares and keeps a device identifier on a desktop. An
// address passes from OpenUrl through BrowserCommand to Spawn, which remembers the child's pid
// until Reap finds it has ended. Alert, Prompt and Toast go to the in-game presenter if there is
// one; otherwise they are logged, and the first two complete with the first button before
// returning. DeviceId and Share put their files below folders held in options_, whose gaps the
// constructor fills. The environment declared here is handed on to started programs.
extern char** environ;

namespace lb {

namespace {

// Matches the shape NewDeviceId prints: dashes at 8, 13, 18 and 23, lower-case hex elsewhere.
// Upper-case digits fail, so DeviceId would replace an identifier stored that way.
bool LooksLikeDeviceId(const std::string& s) {
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string NewDeviceId() {
  std::random_device device;
  // Two 32-bit draws make one 64-bit seed: one is shifted into the upper half, the other fills the
  // lower.
  std::mt19937_64 engine((uint64_t(device()) << 32) ^ device());
  const uint64_t hi = engine(), lo = engine();
  char out[37];
  // Prints a version 4 UUID: the literal 4 is the version, and OR-ing 0x8000 onto 14 random bits
  // keeps the fourth group between 8000 and bfff. 32 digits, 4 dashes and the terminator fill the
  // 37 bytes exactly.
  std::snprintf(out, sizeof out, "%08x-%04x-4%03x-%04x-%012llx", unsigned(hi >> 32), unsigned((hi >> 16) & 0xffff),
                unsigned(hi & 0xfff), unsigned(0x8000 | ((lo >> 48) & 0x3fff)),
                static_cast<unsigned long long>(lo & 0xffffffffffffULL));
  return out;
}

/// Writes `text` beside `path`, then renames it there, so the file is whole or absent.
bool WriteWhole(const std::filesystem::path& path, const std::string& text) {
  std::string error;
  return WriteFileWhole(path, text, ".tmp", error);
}

}  // namespace

// An empty `why` is the sign of acceptance, so it is overwritten on each call and a reason left
// from an earlier address cannot linger.
std::optional<std::vector<std::string>> BrowserCommand(const std::string& address, std::string& why) {
  why = AddressRefusal(address);
  if (!why.empty()) return std::nullopt;
  // The address is one argument after the program; the check above keeps it from reading as an
  // option (it starts with a scheme) or splitting (no spaces or control characters).
  return std::vector<std::string>{"xdg-open", address};
}

// A variable that is set but empty counts as unset. XDG_PICTURES_DIR is taken as the pictures
// folder itself, while HOME gets "Pictures" added first.
std::filesystem::path SharePicturesFolder() {
  if (const char* p = std::getenv("XDG_PICTURES_DIR"); p && *p) return std::filesystem::path(p) / "Lanebeat";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / "Pictures" / "Lanebeat";
  return {};
}

DesktopNativeServices::DesktopNativeServices(Options options) : options_(std::move(options)) {
  if (options_.profileName.empty()) {
    const char* user = std::getenv("USER");
    options_.profileName = user && *user ? user : "Player";
  }
  // This can still leave the folder empty when neither variable is set; Share checks for that
  // before writing.
  if (options_.picturesFolder.empty()) options_.picturesFolder = SharePicturesFolder();
}

DesktopNativeServices::~DesktopNativeServices() {
  // A browser opener that is still running is left to finish; only finished ones are reaped.
  Reap();
}

void DesktopNativeServices::Reap() {
  for (auto it = children_.begin(); it != children_.end();) {
    int status = 0;
    // waitpid gives 0 only for a child still running. An ended child gives its pid and one that
    // cannot be waited for gives -1; both leave the list, and erase already yields the next
    // element.
    if (waitpid(*it, &status, WNOHANG) != 0) it = children_.erase(it);
    else ++it;
  }
}

// A spawner from the options replaces the whole job, so its programs never enter children_.
// Otherwise `argv` must hold at least the program name.
bool DesktopNativeServices::Spawn(const std::vector<std::string>& argv) {
  if (options_.spawn) return options_.spawn(argv);
#ifdef __EMSCRIPTEN__
  // A page starts no programs; the browser build's services open addresses themselves.
  Log::Warning("native: cannot start ", argv.empty() ? std::string("a program") : argv[0], " in a page");
  return false;
#else
  Reap();
  std::vector<char*> args;
  // The pointers refer to the strings in `argv`, which must stay unchanged until the spawn call
  // returns; the cast only satisfies the C signature.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // The error comes back as the return value, not in errno, hence strerror(rc). Success means the
  // program started, not that it did its work.
  const int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (rc != 0) {
    Log::Warning("native: cannot start ", argv[0], ": ", std::strerror(rc));
    return false;
  }
  children_.push_back(pid);
  return true;
#endif
}

void DesktopNativeServices::Alert(const std::string& title, const std::string& message,
                                  const std::vector<std::string>& buttons, AlertClosed closed) {
  if (DialogPresenter* dialogs = InGameDialogs()) {
    Log::Info("native: alert \"", title, "\"");
    dialogs->ShowAlert(title, message, buttons, std::move(closed));
    return;
  }
  const std::string answer = buttons.empty() ? std::string() : buttons.front();
  Log::Info("native: alert \"", title, "\": ", message, " (no dialog layer in this scene; answered \"", answer, "\")");
  // Without a presenter the completion runs inside this call, so a caller must be ready for it
  // before Alert returns.
  if (closed) closed(answer);
}

void DesktopNativeServices::Prompt(PromptKind kind, const std::string& title, const std::string& message,
                                   const std::vector<std::string>& placeholders,
                                   const std::vector<std::string>& buttons, PromptClosed closed) {
  // Only the title is logged: what the player types goes to the completion alone.
  if (DialogPresenter* dialogs = InGameDialogs()) {
    Log::Info("native: prompt \"", title, "\"");
    dialogs->ShowPrompt(kind, title, message, placeholders, buttons, std::move(closed));
    return;
  }
  // Nothing can be typed, so the answer is the first button (a cancel) with empty fields.
  const std::string answer = buttons.empty() ? std::string() : buttons.front();
  Log::Info("native: prompt \"", title, "\" (no dialog layer in this scene; answered \"", answer, "\")");
  // One empty string per placeholder, so a completion can index its fields as usual: two
  // placeholders give two empty answers.
  if (closed) closed(answer, std::vector<std::string>(placeholders.size()));
}

void DesktopNativeServices::Toast(const std::string& message, bool longDuration) {
  Log::Info("native: toast (", longDuration ? "long" : "short", "): ", message);
  if (DialogPresenter* dialogs = InGameDialogs()) dialogs->ShowToast(message, longDuration);
}

bool DesktopNativeServices::OpenUrl(const std::string& address) {
  std::string why;
  const auto argv = BrowserCommand(address, why);
  if (!argv) {
    Log::Warning("native: not opening an address: ", why);
    return false;
  }
  return Spawn(*argv);
}

void DesktopNativeServices::SignIn(std::function<void(bool, const std::string&)> done) {
  // Set before the completion runs, so Alias() called from there already gives the profile name.
  signedIn_ = true;
  Log::Info("native: signed in with the local profile");
  if (done) done(true, {});
}

// Looks in memory, then in the file, then makes a new identifier. The result stays in deviceId_,
// so later calls return the same one without touching the disk.
std::string DesktopNativeServices::DeviceId() {
  if (!deviceId_.empty()) return deviceId_;
  const std::filesystem::path file = options_.dataFolder.empty() ? std::filesystem::path()
                                                                 : options_.dataFolder / "device-id";
  if (!file.empty()) {
    std::ifstream f(file);
    std::string stored;
    std::getline(f, stored);
    if (LooksLikeDeviceId(stored)) return deviceId_ = stored;
    // A file that opened but failed the check is worth a warning; a missing one is just the first
    // run and passes quietly.
    if (f.is_open()) Log::Warning("native: ", file.string(), " holds no device identifier; making a new one");
  }
  deviceId_ = NewDeviceId();
  if (!file.empty() && !WriteWhole(file, deviceId_ + "\n"))
    Log::Warning("native: cannot keep the device identifier in ", file.string(), "; it lasts this run only");
  return deviceId_;
}

void DesktopNativeServices::Share(const ShareRequest& request, std::function<void(ShareResult)> done) {
  // Cleared first so a failed share does not show the previous one's files. Files written before a
  // later step fails do stay listed.
  lastShare_.clear();
  auto finish = [&](ShareResult r) {
    if (done) done(r);
  };
  if (options_.picturesFolder.empty()) {
    Log::Warning("native: no pictures folder (neither XDG_PICTURES_DIR nor HOME is set); share dropped");
    return finish(ShareResult::Failed);
  }
  std::error_code ec;
  std::filesystem::create_directories(options_.picturesFolder, ec);
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  // The stamp is only exact to the second; the counter keeps two shares within one second from
  // getting the same name.
  const std::string base = std::string("lanebeat-") + stamp + "-" + std::to_string(++shareCount_);
  std::string text = request.text;
  if (!request.link.empty()) text += (text.empty() ? "" : " ") + request.link;

  if (request.picture && !request.picture->empty()) {
    const Picture& p = *request.picture;
    std::vector<uint8_t> rgba(std::size_t(p.width) * std::size_t(p.height) * 4);
    // The bound on rgb guards against a short buffer: with 5 bytes for two pixels, pixel 1 would
    // need index 5 and is skipped, staying transparent black.
    for (std::size_t i = 0, n = std::size_t(p.width) * std::size_t(p.height); i < n && i * 3 + 2 < p.rgb.size(); ++i) {
      rgba[i * 4] = p.rgb[i * 3];
      rgba[i * 4 + 1] = p.rgb[i * 3 + 1];
      rgba[i * 4 + 2] = p.rgb[i * 3 + 2];
      rgba[i * 4 + 3] = 255;
    }
    const std::filesystem::path png = options_.picturesFolder / (base + ".png");
    std::string error;
    if (!WritePngFile(png, rgba, p.width, p.height, error)) {
      Log::Warning("native: share picture not written: ", error);
      return finish(ShareResult::Failed);
    }
    lastShare_.push_back(png);
  } else if (!request.imagePath.empty()) {
    const std::filesystem::path copy = options_.picturesFolder /
                                       (base + std::filesystem::path(request.imagePath).extension().string());
    // With an error code this overload reports failure through `ec` instead of throwing, and it
    // refuses to overwrite an existing file.
    std::filesystem::copy_file(request.imagePath, copy, ec);
    if (ec) {
      Log::Warning("native: cannot share the image ", request.imagePath, ": ", ec.message());
      return finish(ShareResult::Failed);
    }
    lastShare_.push_back(copy);
  }
  if (!text.empty()) {
    const std::filesystem::path txt = options_.picturesFolder / (base + ".txt");
    if (!WriteWhole(txt, text + "\n")) {
      Log::Warning("native: share text not written to ", txt.string());
      return finish(ShareResult::Failed);
    }
    lastShare_.push_back(txt);
    // Reached only once the text file is written; the clipboard gets the text without the file's
    // final newline.
    if (options_.setClipboard) options_.setClipboard(text);
  }
  Log::Info("native: ", request.composer, " share written to ", options_.picturesFolder.string());
  finish(ShareResult::Done);
}

}  // namespace lb
