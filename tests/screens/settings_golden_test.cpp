// The settings dialog's first two pages and the wizard's room step as the
// screenshot dump draws them, against their goldens (scripts/update-goldens
// rewrites them).

#include "tests/screens/golden.h"
#include "tests/screens/settings_fixture.h"

#include <string>

namespace vl::test {
namespace {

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
    expectGolden(shot(m), "screens_" + name);
  }
};

TEST_F(SettingsGoldenTest, DumpFramesMatchTheirGoldens) {
  check(settingsShot(0), "settings_0");
  check(settingsShot(1), "settings_1");
  check(startShot(3), "start_3");
  if (updatingGoldens()) GTEST_SKIP() << "goldens written";
}

} // namespace
} // namespace vl::test
