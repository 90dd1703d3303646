// Golden pictures of the decor panel, the share dialog and a member's card,
// drawn from the screenshot dump's fixture, compared with a tolerance
// (scripts/update-goldens rewrites them).

#include "tests/screens/golden.h"
#include "tests/screens/screens_fixture.h"

#include "shell/qa_fixture.h"

#include <string>

namespace vl::test {
namespace {

class HouseGoldenTest : public ScreenTest {
protected:
  void check(const std::string& name, const RenderModel& model) {
    SCOPED_TRACE(name);
    expectGolden(shot(model), "screens_" + name + "_96");
  }
};

TEST_F(HouseGoldenTest, DecorShareAndCardMatchTheirGoldens) {
  const Clock c = clock.clock();
  check("decorate", qa::decorModel(c));

  RenderModel share = qa::baseModel(c);
  share.modal = ModalKind::Share;
  share.shareTiles = qa::shareTiles();
  share.shareSelected = 1;
  share.shareEstimate = u"Unos 6 Mbps con esta calidad";
  check("share", share);

  RenderModel card = qa::baseModel(c);
  card.modal = ModalKind::Card;
  card.cardUserId = "u_6";
  card.volumes["u_6"] = 0.8f;
  check("card", card);
  if (updatingGoldens()) GTEST_SKIP() << "goldens written";
}

} // namespace
} // namespace vl::test
