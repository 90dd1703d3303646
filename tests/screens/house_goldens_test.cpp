// Golden pictures of the decor panel, the share dialog and a member's card,
// drawn from the screenshot dump's fixture, compared with a tolerance
// (scripts/update-goldens rewrites them).

#include "tests/screens/screens_fixture.h"
#include "tests/support/image_compare.h"

#include "shell/qa_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vl::test {
namespace {

namespace fs = std::filesystem;

fs::path goldenPath(const std::string& name) {
  return fs::path(VL_SOURCE_DIR) / "tests" / "data" / "goldens" / ("screens_" + name + "_96.png");
}

class HouseGoldenTest : public ScreenTest {
protected:
  void check(const std::string& name, const RenderModel& model) {
    SCOPED_TRACE(name);
    const Shot s = shot(model);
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
    if (!d.matches) writePng(s.target, fs::path(testing::TempDir()) / ("screens_" + name + "_96.actual.png"));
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
  if (std::getenv("VL_UPDATE_GOLDENS")) GTEST_SKIP() << "goldens written";
}

} // namespace
} // namespace vl::test
