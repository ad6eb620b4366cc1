// The desktop native services: an address goes to xdg-open as one argument (never through a
// shell) and a refused one starts nothing; a share writes its picture and text and sets the
// clipboard; the device identifier survives a restart and a damaged file is replaced.
#include "backends/desktop/DesktopNativeServices.h"

#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using lb::DesktopNativeServices;
using ::testing::ElementsAre;

// Stands in for the desktop: programs to start are appended to a list and clipboard text is kept
// in a string, so no process is launched. Each test builds its services from Options(), calls
// them, then checks the recorder, the results and the files in a temporary folder. The hooks
// capture the recorder's own address, so it is declared before the services and must not move or
// go away while they can still call it.
struct Recorder {
  std::vector<std::vector<std::string>> started;
  std::string clipboard;
  DesktopNativeServices::Options Options(const std::filesystem::path& data = {},
                                         const std::filesystem::path& pictures = {}) {
    DesktopNativeServices::Options o;
    o.dataFolder = data;
    o.picturesFolder = pictures.empty() ? std::filesystem::path("/nonexistent-pictures") : pictures;
    // Reports a successful start every time, so a false from OpenUrl cannot come from the launch
    // itself.
    o.spawn = [this](const std::vector<std::string>& argv) {
      started.push_back(argv);
      return true;
    };
    o.setClipboard = [this](const std::string& text) { clipboard = text; };
    return o;
  }
};

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison.
std::string Read(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST(DesktopOpen, AnAddressIsTheOneArgumentAfterXdgOpen) {
  Recorder r;
  DesktopNativeServices native(r.Options());
  // Characters a shell would act on stay inside the one argument.
  const std::string address = "https://x.test/a;rm$(id)&b='c'|d";
  EXPECT_TRUE(native.OpenUrl(address));
  EXPECT_TRUE(native.OpenUrl("mailto:help@x.test?subject=Hi%20there"));
  ASSERT_EQ(r.started.size(), 2u);
  EXPECT_THAT(r.started[0], ElementsAre("xdg-open", address));
  EXPECT_THAT(r.started[1], ElementsAre("xdg-open", "mailto:help@x.test?subject=Hi%20there"));
}

TEST(DesktopOpen, RefusedAddressesStartNothing) {
  Recorder r;
  DesktopNativeServices native(r.Options());
  // Two other schemes, a word that would read as an option, a raw space (the escaped %20 is
  // accepted above) and an empty address.
  for (const char* address : {"file:///etc/passwd", "market://details?id=x", "--help", "https://x.test/a b", ""})
    EXPECT_FALSE(native.OpenUrl(address)) << address;
  EXPECT_TRUE(r.started.empty());
}

TEST(DesktopShare, WritesThePictureAndTextAndSetsTheClipboard) {
  lb::test::TempDir dir;
  Recorder r;
  DesktopNativeServices native(r.Options({}, dir / "Pictures"));
  lb::Picture pic;
  pic.width = 2;
  pic.height = 1;
  // Three bytes a pixel, 2 x 1 x 3 = 6: one red pixel, then one green.
  pic.rgb = {255, 0, 0, 0, 255, 0};
  lb::ShareRequest req;
  req.composer = "social";
  req.text = "Enjoy Brisko Games";
  req.link = "https://m.test/android";
  req.picture = &pic;
  // Starts at a value the test does not expect, so a callback that never ran, or ran only after
  // Share returned, fails the check.
  lb::ShareResult result = lb::ShareResult::Closed;
  native.Share(req, [&](lb::ShareResult res) { result = res; });
  EXPECT_EQ(result, lb::ShareResult::Done);
  ASSERT_EQ(native.lastShareFiles().size(), 2u);
  EXPECT_EQ(native.lastShareFiles()[0].extension(), ".png");
  // A PNG file starts with a non-text byte, so the letters are at offsets 1 to 3.
  EXPECT_EQ(Read(native.lastShareFiles()[0]).substr(1, 3), "PNG");
  // Text and link are joined by one space; the file ends in a newline, the clipboard text does
  // not.
  EXPECT_EQ(Read(native.lastShareFiles()[1]), "Enjoy Brisko Games https://m.test/android\n");
  EXPECT_EQ(r.clipboard, "Enjoy Brisko Games https://m.test/android");

  // A picture-only share (WhatsApp's) writes the picture and leaves the clipboard alone.
  r.clipboard.clear();
  req.text.clear();
  req.link.clear();
  native.Share(req, {});
  // One file, not three: the list covers the latest share only.
  EXPECT_EQ(native.lastShareFiles().size(), 1u);
  EXPECT_EQ(r.clipboard, "");
}

TEST(DesktopShare, AnImageThatIsNotThereFailsTheShare) {
  lb::test::TempDir dir;
  Recorder r;
  DesktopNativeServices native(r.Options({}, dir / "Pictures"));
  lb::ShareRequest req;
  req.composer = "sheet";
  req.text = "hi";
  req.imagePath = (dir / "missing.png").string();
  lb::ShareResult result = lb::ShareResult::Done;
  native.Share(req, [&](lb::ShareResult res) { result = res; });
  EXPECT_EQ(result, lb::ShareResult::Failed);
  EXPECT_EQ(r.clipboard, "");
}

TEST(DesktopShare, SharesBackToBackEachKeepTheirOwnFiles) {
  // Three shares within a few milliseconds: at least two of them fall in the same second, whose
  // time stamp alone would give them one name.
  lb::test::TempDir dir;
  Recorder r;
  DesktopNativeServices native(r.Options({}, dir / "Pictures"));
  std::vector<std::filesystem::path> pictures;
  std::vector<std::string> bytes;
  // A different shade each time gives each picture different bytes, so an overwrite shows in the
  // contents as well as in the file count.
  for (uint8_t shade : {10, 20, 30}) {
    lb::Picture pic;
    pic.width = 1;
    pic.height = 1;
    pic.rgb = {shade, shade, shade};
    lb::ShareRequest req;
    req.composer = "social";
    req.text = "score " + std::to_string(shade);
    req.picture = &pic;
    native.Share(req, {});
    ASSERT_EQ(native.lastShareFiles().size(), 2u);
    // Copied out now, because the next share replaces the list.
    pictures.push_back(native.lastShareFiles()[0]);
    bytes.push_back(Read(pictures.back()));
  }
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir / "Pictures")) ++files;
  // Three shares of a picture and a text each: 3 x 2 = 6.
  EXPECT_EQ(files, 6u) << "a share overwrote an earlier one's files";
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_EQ(Read(pictures[i]), bytes[i]) << pictures[i] << " was overwritten by a later share";
    for (std::size_t k = 0; k < i; ++k) EXPECT_NE(pictures[i], pictures[k]);
  }
}

TEST(DesktopDeviceId, IsKeptAcrossRunsAndADamagedFileIsReplaced) {
  lb::test::TempDir dir;
  Recorder r;
  std::string first;
  {
    // The inner scope destroys the services, so the next instance can know the identifier only
    // from the file.
    DesktopNativeServices native(r.Options(dir.Path()));
    first = native.DeviceId();
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(native.DeviceId(), first);
  }
  EXPECT_EQ(Read(dir / "device-id"), first + "\n");
  {
    DesktopNativeServices native(r.Options(dir.Path()));
    EXPECT_EQ(native.DeviceId(), first);
  }
  // The temporary stream closes at the end of this statement, so the text is on file before the
  // next instance reads it.
  std::ofstream(dir / "device-id") << "not an id";
  DesktopNativeServices native(r.Options(dir.Path()));
  const std::string fresh = native.DeviceId();
  EXPECT_NE(fresh, first);
  EXPECT_EQ(fresh.size(), 36u);
  // The replacement is written back too, so it would outlast this instance.
  EXPECT_EQ(Read(dir / "device-id"), fresh + "\n");
}

}  // namespace
