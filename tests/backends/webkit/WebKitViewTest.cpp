// The real WebKitGTK view, loaded as the game loads it (the module, on first use), under the
// test's X display: the leaderboard server's public ranking page read back through script
// evaluation and the script-to-app channel, a load error, and the privacy page's own accept
// button speaking from its file:// page. Skipped when no display can be had.
#include "XvfbDisplay.h"
#include "backends/webkit/WebKitLoader.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;
using lb::test::ServerProcess;

struct Seen {
  std::vector<std::string> started, loaded, errors;
  std::vector<std::pair<std::string, std::string>> messages;  // text, page
};

class RealWebView : public ::testing::Test {
protected:
  void SetUp() override {
    std::string why;
    if (!lb::test::EnsureDisplay(why)) GTEST_SKIP() << why;
    lb::WebViewHost host;
    host.windowRect = [](int& x, int& y, int& w, int& h) {
      x = 20, y = 30, w = 540, h = 960;
      return true;
    };
    host.drawableSize = [](int& w, int& h) { w = 540, h = 960; };
    loader = std::make_unique<lb::WebKitLoader>(host);
    lb::WebViewCallbacks cb;
    cb.started = [this](const std::string& u) { seen.started.push_back(u); };
    cb.loaded = [this](const std::string& u) { seen.loaded.push_back(u); };
    cb.error = [this](const std::string& e) { seen.errors.push_back(e); };
    cb.fromScript = [this](const std::string& m, const std::string& page) { seen.messages.emplace_back(m, page); };
    view = loader->Create({}, cb);
    if (!view) GTEST_SKIP() << "WebKitGTK could not start on this display";
    view->SetMargins(0, 80, 0, 68);
    view->SetVisibility(true);
  }
  void TearDown() override {
    view.reset();
    loader.reset();
  }
  /// Pumps as the frame loop would until `done`, at most `seconds`.
  bool PumpUntil(const std::function<bool()>& done, double seconds = 30.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      loader->Pump();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::unique_ptr<lb::WebKitLoader> loader;
  std::unique_ptr<lb::WebView> view;
  Seen seen;
};

TEST_F(RealWebView, ReadsTheServersRankingPageBackThroughTheScriptChannel) {
  lb::test::TempDir dir;
  ServerProcess server(LB_SERVER_BINARY, (dir.Path() / "ranks.sqlite3").string());
  ASSERT_GT(server.port(), 0) << "the server did not start";
  ASSERT_EQ(server.Get("/crossleaderboard/uploadscore.php?name=Ann&region=&score=300"), 200);
  ASSERT_EQ(server.Get("/crossleaderboard/uploadscore.php?name=%3Cb%3EBo%26Co&region=&score=500"), 200);
  ASSERT_EQ(server.Get("/crossleaderboard/uploadscore.php?name=Cy&region=eu&score=100"), 200);
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
  view->LoadURL(url);
  ASSERT_TRUE(PumpUntil([&] { return !seen.loaded.empty() || !seen.errors.empty(); })) << "the page never loaded";
  ASSERT_TRUE(seen.errors.empty()) << seen.errors[0];
  EXPECT_EQ(seen.started.at(0), url);
  EXPECT_EQ(seen.loaded.at(0), url);

  view->EvaluateJS(
      "window.webkit.messageHandlers.lanebeat.postMessage(JSON.stringify("
      "Array.from(document.querySelectorAll('table')).map(t => [t.dataset.region,"
      "Array.from(t.querySelectorAll('tr')).slice(1).map(r => Array.from(r.cells).map(c => c.textContent))])))");
  ASSERT_TRUE(PumpUntil([&] { return !seen.messages.empty(); })) << "no message from the page";
  EXPECT_EQ(seen.messages[0].second, url);
  const nlohmann::json tables = nlohmann::json::parse(seen.messages[0].first);
  // The name with markup in it reads back as the text it is: the page escaped it.
  EXPECT_EQ(tables, nlohmann::json::parse(R"([["", [["1", "<b>Bo&Co", "500"], ["2", "Ann", "300"]]],
                                              ["eu", [["1", "Cy", "100"]]]])"));
}

TEST_F(RealWebView, ReportsALoadErrorAndThePrivacyPagesOwnAcceptButton) {
  int port = 0;
  {
    lb::test::TempDir dir;
    ServerProcess gone(LB_SERVER_BINARY, (dir.Path() / "ranks.sqlite3").string());
    port = gone.port();
  }
  view->LoadURL("http://127.0.0.1:" + std::to_string(port) + "/");
  ASSERT_TRUE(PumpUntil([&] { return !seen.errors.empty(); })) << "no error for a server that is not there";
  // The engine's own error page that follows is not reported as the page loaded.
  PumpUntil([] { return false; }, 1.0);
  EXPECT_TRUE(seen.loaded.empty());

  // The page as the game opens it: its copy, with its script, from a file:// address.
  lb::test::TempDir copy;
  for (const char* f : {"privacy.html", "privacy.js"})
    fs::copy_file(fs::path(LB_ASSET_DIR) / "pages" / f, copy.Path() / f);
  const std::string page = "file://" + fs::absolute(copy.Path() / "privacy.html").generic_string();
  view->LoadURL(page);
  ASSERT_TRUE(PumpUntil([&] { return !seen.loaded.empty(); }));
  view->EvaluateJS("document.getElementById('accept').click();");
  ASSERT_TRUE(PumpUntil([&] { return !seen.messages.empty(); }));
  EXPECT_EQ(seen.messages[0], std::make_pair(std::string("lanebeat:accept"), page));
}

}  // namespace
