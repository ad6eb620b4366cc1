// The HTTP bounds from the settings: the game's defaults, values taken in range, and values out
// of range or of the wrong type keeping the default with a log line.
#include "app/Settings.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace lb;
using namespace lb::app;

namespace {

TEST(HttpSettings, DefaultsAreTheSafeOnes) {
  const HttpLimits h = LoadSettings({LB_ASSET_DIR}, {}, {}).http;
  EXPECT_EQ(h.connectTimeout, 5.0);
  EXPECT_EQ(h.textTimeout, 15.0);
  EXPECT_EQ(h.downloadTimeout, 60.0);
  EXPECT_EQ(h.lowSpeedLimit, 100);
  EXPECT_EQ(h.lowSpeedTime, 10);
  EXPECT_EQ(h.maxRedirects, 3);
  EXPECT_EQ(h.maxTextBytes, 1u << 20);
  EXPECT_EQ(h.maxDownloadBytes, 64u << 20);
}

TEST(HttpSettings, ValuesOutOfRangeKeepTheDefaultWithALogLine) {
  struct Case {
    const char* http;
    double timeout;
    int redirects;
    std::size_t textBytes;
    bool logged;
  };
  const Case cases[] = {
      {R"({"timeout": 0.5, "maxRedirects": 0, "maxTextBytes": 4096})", 0.5, 0, 4096, false},
      {R"({"timeout": -1, "maxRedirects": 50, "maxTextBytes": 0})", 15.0, 3, 1u << 20, true},
      {R"({"timeout": "soon", "maxRedirects": [3], "maxTextBytes": 1e30})", 15.0, 3, 1u << 20, true},
  };
  lb::test::TempDir tmp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.http);
    std::ofstream(tmp / "c.json") << R"({"http": )" << c.http << "}";
    lb::test::LogCapture log;
    const HttpLimits h = LoadSettings({}, {}, tmp / "c.json").http;
    EXPECT_EQ(h.textTimeout, c.timeout);
    EXPECT_EQ(h.maxRedirects, c.redirects);
    EXPECT_EQ(h.maxTextBytes, c.textBytes);
    EXPECT_EQ(log.Count("http.") >= 3, c.logged);
  }
}

}  // namespace
