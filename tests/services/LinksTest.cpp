// The app-info links and the utilities on them: platform routing, the escaped support mail,
// URL escaping, shuffles, and which addresses may reach the system browser at all.
#include "ServicesFixture.h"

#include "platform/AddressCheck.h"
#include "platform/Random.h"
#include "services/Utilities.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace lbtest {
namespace {

using Marvolt::AppInfo;
using Marvolt::Utilities;
using ::testing::ElementsAre;

// Checks the addresses built from the app-info settings and the helpers that build or judge them.
// Info supplies one set of settings in which only the platform changes; MakeServices or a bare
// AppInfo takes them in, and a frame must pass before the links are complete. The scripted native
// services then record what was asked for, so no browser opens. The escaping, shuffle and address
// tests need no world and call their functions directly.
nlohmann::json Info(const char* platform) {
  return {{"platform", platform},
          {"appInfo",
           {{"APP_NAME", "Vev Ade"},
            {"APPSTORE_ID", "id77"},
            {"BUNDLE_ID", "com.vev.ade"},
            {"APPSTORE_HOMEPAGE", "https://pub.test/ios"},
            {"PLAYSTORE_HOMEPAGE", "https://pub.test/android"},
            {"FACEBOOK_ID", "vevade"},
            {"TWITTER_NAME", "vev_ade"},
            {"SUPPORT_EMAIL", "help@vev.test"},
            {"version", "1.2"}}}};
}

TEST_F(ServicesFixture, AppInfoCompletesItsLinksOnTheFirstFrameOnly) {
  world->SetSettings(Info("android"));
  auto* info = world->CreateGameObject("Info")->AddComponent<AppInfo>();
  EXPECT_EQ(info->PLAYSTORE_LINK, "market://details?id=");  // before its first frame: the prefix
  // Two frames, because the id is added to the prefix in place: adding it again on the second
  // would give "id=com.vev.adecom.vev.ade".
  Frame(2);
  EXPECT_EQ(info->PLAYSTORE_LINK, "market://details?id=com.vev.ade");
  EXPECT_EQ(info->APPSTORE_SHARE_LINK, "https://apps.apple.com/app/idid77");
  EXPECT_EQ(info->FACEBOOK_LINK, "https://www.facebook.com/vevade");
  EXPECT_EQ(info->TWITTER_LINK, "https://twitter.com/vev_ade");
}

struct LinkCase {
  const char* platform;
  const char* rate;
  const char* moreGames;
};
class UtilityRouting : public ServicesFixture, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(UtilityRouting, RateAndMoreGamesFollowThePlatformAndSocialPagesDoNot) {
  MakeServices(Info(GetParam().platform));
  Utilities::RateApp();
  Utilities::ShowMoreGames();
  Utilities::OpenFacebookPage();
  Utilities::OpenTwitterPage();
  // The store app's own scheme is refused by the desktop check, so only the calls are compared.
  std::vector<std::string> asked;
  for (const auto& c : native.Calls("open")) asked.push_back(c.address);
  EXPECT_THAT(asked, ElementsAre(GetParam().rate, GetParam().moreGames, "https://www.facebook.com/vevade",
                                 "https://twitter.com/vev_ade"));
  // Each of the four calls leaves an event with its address, even where the desktop check refuses
  // to open it. Native events without a url are not counted.
  int withAddress = 0;
  for (const auto& e : events.Named("native")) withAddress += e.contains("url") ? 1 : 0;
  EXPECT_EQ(withAddress, 4);
}

// The "other" row expects the same addresses as "android": the desktop has no links of its own.
INSTANTIATE_TEST_SUITE_P(
    Platforms, UtilityRouting,
    ::testing::Values(LinkCase{"ios", "itms-apps://itunes.apple.com/app/idid77", "https://pub.test/ios"},
                      LinkCase{"android", "market://details?id=com.vev.ade", "https://pub.test/android"},
                      LinkCase{"other", "market://details?id=com.vev.ade", "https://pub.test/android"}));

TEST_F(ServicesFixture, ContactUsMailsSupportWithTheEscapedSubjectAndAnEmptyBody) {
  MakeServices(Info("other"));
  Utilities::ContactUs();
  // The subject is "Vev Ade [1.2] Support", put together from the name and version in the
  // settings. Spaces become %20 and the brackets %5B and %5D, while the body stays present but
  // empty.
  EXPECT_THAT(native.Opened(), ElementsAre("mailto:help@vev.test?subject=Vev%20Ade%20%5B1.2%5D%20Support&body="));
}

TEST(EscapeURL, SpacesBecomePercentTwentyAndALiteralPlusStaysDistinct) {
  // Letters, digits and "-", "_", ".", "~" pass unchanged and the rest is escaped byte by byte, so
  // the two-byte character in the last row gives two groups.
  const std::pair<std::string, std::string> cases[] = {
      {"a b", "a%20b"},       {"1+1", "1%2B1"},  // never "%20"
      {"a+ b", "a%2B%20b"},   {"", ""},         {"A-z_0.9~", "A-z_0.9~"}, {"x&y=z?", "x%26y%3Dz%3F"},
      {"\xC3\xA9", "%C3%A9"},  // UTF-8 bytes, upper-case hex
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Utilities::EscapeURL(in), out) << in;
}

TEST(ShuffleIndices, ArePermutationsIncludingTheSmallCases) {
  // A fixed seed makes every run draw the same shuffles.
  lb::Random random(7);
  EXPECT_TRUE(Utilities::GenerateShuffleIndices(0, random).empty());
  EXPECT_TRUE(Utilities::GenerateShuffleIndices(-3, random).empty());
  EXPECT_THAT(Utilities::GenerateShuffleIndices(1, random), ElementsAre(0));
  // One shuffle may by chance leave everything in place, so a move in any of the 20 rounds is
  // enough.
  bool moved = false;
  for (int round = 0; round < 20; ++round) {
    std::vector<int> p = Utilities::GenerateShuffleIndices(10, random);
    // This has to look before the sort, which puts each number back at its own index.
    for (int i = 0; i < 10; ++i) moved = moved || p[std::size_t(i)] != i;
    std::sort(p.begin(), p.end());
    EXPECT_THAT(p, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
  }
  EXPECT_TRUE(moved);
}

TEST(AddressCheck, OpensOnlyWebAndMailAddressesAsOneArgument) {
  const std::pair<const char*, bool> cases[] = {
      {"https://example.test/page?a=1", true},
      {"HTTP://example.test", true},
      {"mailto:help@example.test?subject=Hi%20there", true},
      {"file:///etc/passwd", false},
      {"market://details?id=x", false},
      {"javascript:alert(1)", false},
      {"--help", false},
      {"-https://x.test", false},
      {"https://x.test/a b", false},    // a space would split a command line
      {"https://x.test/\n--x", false},  // so would a newline
      {"https://", false},
      {"", false},
  };
  // AddressRefusal gives back a text when it refuses, so an empty one means the address may be
  // opened.
  for (const auto& [address, ok] : cases) EXPECT_EQ(lb::AddressRefusal(address).empty(), ok) << address;
}

}  // namespace
}  // namespace lbtest
