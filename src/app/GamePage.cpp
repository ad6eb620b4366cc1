// The game in a browser page (LB_BROWSER): the canvas is SDL's window with a WebGL 2 context,
// sized to the page's visual viewport each frame (a turn of the phone, the on-screen keyboard);
// the frames are the browser's animation frames (emscripten_set_main_loop), one step of the
// shared loop each; the run pauses the moment the page is hidden; the preferences reach
// IndexedDB after each frame's commit. Nothing here runs on a thread of its own.
#include "app/AudioOutput.h"
#include "app/Autoplay.h"
#include "app/BackgroundPause.h"
#include "app/GameSession.h"
#include "backends/web/WebPage.h"
#include "engine/FrameDrawer.h"
#include "engine/SceneRenderer.h"
#include "platform/Log.h"
#include "platform/NativeServices.h"
#include "platform/Notifications.h"
#include "platform/RunWatch.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace lb::app {

namespace {

using Clock = std::chrono::steady_clock;

/// Frames between two lines of frame times in the log (about a minute at 60 fps).
constexpr long kFrameTimesEvery = 3600;

/// The page's side of the shared loop: the canvas's size, real frame times, the first frame's
/// note. The browser presents the canvas when the frame returns; nothing waits here.
class PagePacer final : public FramePacer {
public:
  PagePacer(World& world, SdlWindow& window, const Options& o, FrameTimes& times, Clock::time_point processStart)
      : world_(world), window_(window), options_(o), times_(times), processStart_(processStart) {}

  double BeginFrame() override {
    const Clock::time_point now = Clock::now();
    world_.SetScreenSize(window_.DrawableSize());
    const double seconds = begun_++ > 0 ? std::chrono::duration<double>(now - last_).count() : 1.0 / 60.0;
    if (begun_ > 1) times_.Add(seconds * 1000.0);
    last_ = now;
    return options_.fixedClock ? 1.0 / options_.fps : seconds;
  }
  void EndFrame() override {
    window_.SwapBuffers();
    if (shownFirst_) return;
    shownFirst_ = true;
    const int ms = int(std::chrono::duration<double, std::milli>(Clock::now() - processStart_).count() + 0.5);
    const int requested = int(web::MsSincePageRequested() + 0.5);
    Log::Info("first frame shown ", ms, " ms after start, ", requested, " ms after the page was requested");
    world_.Emit("firstframe", {{"ms", ms}, {"pageMs", requested}});
    web::FirstFrameShown();
  }

private:
  World& world_;
  SdlWindow& window_;
  const Options& options_;
  FrameTimes& times_;
  Clock::time_point processStart_;
  Clock::time_point last_;
  long begun_ = 0;
  bool shownFirst_ = false;
};

/// Everything the page's frames use, made once and never moved.
struct PageRun {
  PageRun(const Options& options, const DataFolderUse& d, Session& session)
      : o(options),
        data(d),
        s(session),
        scene(*s.renderer),
        frames(*s.renderer, scene),
        pacer(*s.world, *s.window, o, s.frameTimes, s.processStart),
        pause(*s.world, *s.audioDevice),
        autoplay(*s.world, s.window.get(), FindAutoplaySkill(o.autoplaySkill).value_or(AutoplaySkill{}), o.seed) {}

  Options o;
  const DataFolderUse& data;
  Session& s;
  SceneRenderer scene;
  FrameDrawer frames;
  PagePacer pacer;
  BackgroundPause pause;
  Autoplay autoplay;
  std::unique_ptr<ReplayRecorder> recorder;
  std::unique_ptr<FrameStepper> stepper;
  glm::ivec2 viewport{0, 0};
  int refreshesPerFrame = 1;
  bool pauseInBackground = true;
  bool askedNotifications = false;
  bool loggedInsecure = false;
  bool saidInsecure = false;
};

PageRun* page = nullptr;

/// The canvas takes the whole visual viewport, in CSS pixels (SDL makes the drawing buffer
/// device pixels of it).
void FollowViewport(PageRun& r) {
  const glm::ivec2 viewport = web::ViewportSize();
  if (viewport == r.viewport) return;
  r.viewport = viewport;
  SDL_SetWindowSize(r.s.window->Handle(), viewport.x, viewport.y);
  Log::Debug("page: the canvas is ", viewport.x, "x", viewport.y, " CSS pixels");
}

/// What a page without a secure context cannot do, said once: in the log at once, and on the
/// screen as soon as the game has its dialog layer (the intro has none). The game goes on
/// without it.
void SayOnceIfInsecure(PageRun& r) {
  if (r.saidInsecure || web::SecureContext()) return;
  const char* text =
      "This page is not a secure context (plain http): no reminders and no share sheet; shared pictures are "
      "downloaded. Touch, sound and progress work.";
  if (!r.loggedInsecure) Log::Info("page: ", text);
  r.loggedInsecure = true;
  if (!InGameDialogs()) return;
  r.saidInsecure = true;
  // A toast is one line: the short form fits a phone held upright.
  Native().Toast("Plain http: no reminders, no share sheet", true);
}

/// The player is asked to allow notifications once the game wants them (on their next tap).
void AskForNotificationsWhenWanted(PageRun& r) {
  if (r.askedNotifications || !r.s.notifications || r.s.notifications->EnabledNotificationTypes() == 0) return;
  r.askedNotifications = true;
  if (web::NotificationPermission() == "default") web::RequestNotificationPermission();
}

void LogFrameTimes(const FrameTimes& times) {
  if (times.Count() == 0) return;
  const auto ms = [](double v) { return std::round(v * 100.0) / 100.0; };
  Log::Info("frame times: median ", ms(times.Percentile(0.5)), " ms, p95 ", ms(times.Percentile(0.95)), " ms, p99 ",
            ms(times.Percentile(0.99)), " ms over ", times.Count(), " frames");
}

void EndPage(PageRun& r) {
  emscripten_cancel_main_loop();
  emscripten_set_visibilitychange_callback(nullptr, false, nullptr);
  r.s.world->hooks().render = nullptr;
  SetScreenReadBack({});
  r.recorder->Finish();
  LogFrameTimes(r.s.frameTimes);
  Log::Info("page: the game has ended");
  Finish(r.o, 0, r.data, r.s);
  web::SyncPersistentFolder();
}

/// The game's frame rate as a whole number of the display's refreshes (taken as 60 Hz): the
/// browser then calls every second one for a game at 30 fps.
void FollowFrameRate(PageRun& r) {
  const int target = r.s.world->targetFrameRate;
  const int interval = target > 0 ? std::max(1, int(std::lround(60.0 / target))) : 1;
  if (interval == r.refreshesPerFrame) return;
  r.refreshesPerFrame = interval;
  emscripten_set_main_loop_timing(EM_TIMING_RAF, interval);
}

void PageFrame(void* arg) {
  PageRun& r = *static_cast<PageRun*>(arg);
  FollowViewport(r);
  FollowFrameRate(r);
  if (!r.stepper->Step()) {
    EndPage(r);
    return;
  }
  r.s.native->Poll();
  SayOnceIfInsecure(r);
  AskForNotificationsWhenWanted(r);
  if (r.stepper->frames() % kFrameTimesEvery == 0) LogFrameTimes(r.s.frameTimes);
}

// Hidden pages get no animation frames at all, so the pause cannot wait for the next one: it
// happens in the event itself, the sound with it.
EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* arg) {
  PageRun& r = *static_cast<PageRun*>(arg);
  if (r.pauseInBackground) r.pause.Follow(event->hidden != 0);
  if (event->hidden) LogFrameTimes(r.s.frameTimes);
  return EM_FALSE;
}

}  // namespace

void LinkPackedDuplicates(const std::filesystem::path& generated) {
  std::ifstream list(generated / "links.txt");
  std::string line;
  while (std::getline(list, line)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::filesystem::path link = generated / line.substr(0, tab), target = generated / line.substr(tab + 1);
    std::error_code ec;
    std::filesystem::create_directories(link.parent_path(), ec);
    std::filesystem::create_symlink(target, link, ec);
    if (ec) Log::Warning("page: cannot link ", link.string(), " to ", target.string(), ": ", ec.message());
  }
}

int RunInPage(const Options& o, const Settings& settings, const DataFolderUse& data, Session& s) {
  WindowConfig wc;
  const glm::ivec2 viewport = web::ViewportSize();
  wc.width = viewport.x;
  wc.height = viewport.y;
  wc.vsync = true;
  s.window = SdlWindow::Create(wc);
  if (s.window) s.renderer = GlRenderer::Create(GlRenderer::PrepareDefaultFont());
  if (!s.renderer) {
    Log::Error("page: the game needs WebGL 2, which this browser does not give the page");
    TearDown(s);
    return 1;
  }
  s.renderer->SetRenderScale(float(settings.renderScale));
  // Frames go straight to the canvas: nothing reads them back but a capture, which reads the
  // frame it asked for before the browser shows it.
  s.renderer->SetKeepFrames(false);
  if (!LoadFirstScene(s)) return Finish(o, 1, data, s);
  // The browser keeps the sound suspended until the player's first tap (the page's script
  // resumes it then); until then the device pulls nothing and the song waits at its start.
  s.audioDevice = OpenAudioDevice(*s.mixer, false);
  page = new PageRun(o, data, s);
  PageRun& r = *page;
  r.pauseInBackground = settings.pauseInBackground;
  r.viewport = viewport;
  s.world->hooks().render = [&r] { r.frames.Draw(*r.s.world, r.s.window->DrawableSize()); };
  SetScreenReadBack([&r](Picture& into) { return r.frames.TakeScreenshot(into); });
  InputSource* input = o.autoplay ? static_cast<InputSource*>(&r.autoplay) : s.window.get();
  r.recorder = MakeRecorder(r.o, s, input, r.pacer);
  FrameLimits limits;
  limits.frames = o.frames;
  limits.seconds = o.seconds;
  if (o.fixedClock) limits.frameSeconds = 1.0 / o.fps;
  r.stepper = std::make_unique<FrameStepper>(*s.world, r.recorder.get(), *r.recorder, limits);
  // A watched run plays its frames in a loop of its own, which a page that the browser hands
  // one frame at a time cannot run: the page says so when WATCH is pressed.
  SetRunWatcher(nullptr);
  emscripten_set_visibilitychange_callback(page, false, &OnVisibility);
  // A page opened behind another tab starts paused.
  if (r.pauseInBackground && web::PageHidden()) r.pause.Follow(true);
  // Never returns: the browser runs the frames from here on (what they use is static or on
  // the heap, see RunGame).
  emscripten_set_main_loop_arg(&PageFrame, page, 0, true);
  return 0;
}

}  // namespace lb::app
