// The settings dialog's first two pages and the wizard's room step as the
// screenshot dump draws them, against their goldens (scripts/update-goldens
// rewrites them).

#include "tests/screens/settings_fixture.h"
#include "tests/support/image_compare.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vl::test {
namespace {

namespace fs = std::filesystem;

fs::path goldenPath(const std::string& name) {
  return fs::path(VL_SOURCE_DIR) / "tests" / "data" / "goldens" / ("screens_" + name + ".png");
}

class SettingsGoldenTest : public ScreenTest {
protected:
  // The dump's settings_<page> model.
  RenderModel settingsShot(int32_t page) {
    RenderModel m = qa::chatModel(clock.clock());
    m.modal = ModalKind::Settings;
    m.settingsPage = page;
    m.hoverId.clear();
    m.theme = "oscuro";
    m.lastProgram = "mijuego.exe";
    m.autoSensitivity = false;
    m.botDraft = m.house.bots.front();
    m.fields[Field::ProfileName].text = u"Norte";
    m.fields[Field::ProfileBio].text = u"Main support, mate amargo";
    m.fields[Field::BotName].text = u"Portero";
    m.fields[Field::BotGreeting].text = u"Hola {nombre}, pasá que hay mate";
    if (page == 1) m.house.users["u_norte"].look = "2,2,9,2,12,0,11,3,3,6";
    return m;
  }
  // The dump's start_<step> model.
  RenderModel startShot(int32_t step) {
    RenderModel m = qa::baseModel(clock.clock());
    m.wizard = true;
    m.wizardStep = step;
    m.mapState = 0;
    m.fields[Field::ProfileName].text = u"Norte";
    m.fields[Field::ProfileBio].text = u"Main support, mate amargo";
    m.focus = step == 0 ? Field::ProfileName : Field::None;
    return m;
  }

  void check(const RenderModel& m, const std::string& name) {
    SCOPED_TRACE(name);
    const Shot s = shot(m);
    ASSERT_TRUE(s.ok());
    if (std::getenv("VL_UPDATE_GOLDENS")) {
      fs::create_directories(goldenPath(name).parent_path());
      ASSERT_TRUE(writePng(s.target, goldenPath(name)));
      return;
    }
    const Picture golden = StyledCanvas::decode(goldenPath(name), 4096);
    ASSERT_GT(golden.width, 0) << "no golden at " << goldenPath(name) << "; run scripts/update-goldens";
    // Antialiasing may move a little between library versions; shapes may not.
    const ImageDiff d = compareImages(s.pixels(), golden, 48, 0.01);
    EXPECT_TRUE(d.matches) << d.describe();
    if (!d.matches) writePng(s.target, fs::path(testing::TempDir()) / ("screens_" + name + ".actual.png"));
  }
};

TEST_F(SettingsGoldenTest, DumpFramesMatchTheirGoldens) {
  check(settingsShot(0), "settings_0");
  check(settingsShot(1), "settings_1");
  check(startShot(3), "start_3");
  if (std::getenv("VL_UPDATE_GOLDENS")) GTEST_SKIP() << "goldens written";
}

} // namespace
} // namespace vl::test
