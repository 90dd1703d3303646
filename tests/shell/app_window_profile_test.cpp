/*
 * Checks how the window stores single options in the profile file and hands some of them to
 * another thread. The file tests point profilePath into a temporary directory, change a field
 * through the window and read the file back from disk. The last test touches no file: it shows
 * that the chat name and the sounds flag are read from copies, which change only when
 * publishChatOptions() is called.
 */
#include "shell/app_window.h"

#include "model/json.h"
#include "tests/shell/fake_window.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace vl {
namespace {

using test::TempDir;

// Uses EXPECT because gtest's fatal assertions need a function returning void; a parse error is
// reported and the test goes on.
JsonValue readProfile(const std::filesystem::path& p) {
  JsonValue v;
  std::string error;
  EXPECT_TRUE(JsonValue::parse(test::readFile(p), v, &error)) << error;
  return v;
}

TEST(AppWindowProfile, KeysAreWrittenOneByOneAndAFailedWriteSaysSo) {
  TempDir dir;
  AppWindow app{realClock(), test::noSound()};
  app.options.profilePath = (dir.path() / "profile.json").string();

  // A missing file starts from an empty object; other keys stay.
  EXPECT_TRUE(app.saveProfileField("theme", JsonValue("neon")));
  EXPECT_TRUE(app.saveProfileField("sounds", JsonValue(false)));
  JsonValue p = readProfile(app.options.profilePath);
  EXPECT_EQ(p.get("theme").str(), "neon");
  // The fallback is the opposite of the expected value, so a missing key fails too.
  EXPECT_FALSE(p.get("sounds").boolOr(true));

  // A profile whose top is not an object is left alone and the call fails.
  test::writeFile(app.options.profilePath, "[1, 2]");
  EXPECT_FALSE(app.saveProfileField("theme", JsonValue("claro")));
  EXPECT_EQ(test::readFile(app.options.profilePath), "[1, 2]");
}

TEST(AppWindowProfile, BannerReachesTheOptionsTheOwnMemberAndTheFile) {
  TempDir dir;
  AppWindow app{realClock(), test::noSound()};
  app.options.profilePath = (dir.path() / "profile.json").string();
  app.options.userId = "me";
  app.options.name = "Norte";
  app.setBanner("#112233,#445566");
  EXPECT_EQ(app.options.banner, "#112233,#445566");
  EXPECT_EQ(readProfile(app.options.profilePath).get("banner").str(), "#112233,#445566");
}

TEST(AppWindowProfile, TheReceivingThreadReadsPublishedCopies) {
  AppWindow app{realClock(), test::noSound()};
  app.options.name = "Norte";
  app.options.sounds = false;
  app.publishChatOptions();
  // Later changes stay unseen until they are published.
  app.options.name = "Sur";
  app.options.sounds = true;
  EXPECT_EQ(app.chatName(), "Norte");
  EXPECT_FALSE(app.chatOptionsSounds.load());
  app.publishChatOptions();
  EXPECT_EQ(app.chatName(), "Sur");
  EXPECT_TRUE(app.chatOptionsSounds.load());
}

} // namespace
} // namespace vl
