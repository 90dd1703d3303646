#pragma once
// The settings and wizard tests draw the screenshot dump's house: the own
// member "u_norte" with a pet and a gradient banner, given a look here;
// "u_5" whose banner is a shared picture found on disk through the picture
// resolver; the house bot. One page can be drawn alone into any rectangle,
// recorded like a whole frame.

#include "tests/screens/screens_fixture.h"

#include "screens/layout.h"
#include "shell/qa_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace vl::test {

inline constexpr std::string_view kPictureHash = "0123456789abcdef0123456789abcdef";
inline constexpr std::string_view kOwnLook = "2,2,9,2,12,0,11,3,3,6";

// An id and the rectangle it must be registered on.
struct AreaCase {
  std::string id;
  RectF rect;
};

class SettingsTest : public ScreenTest {
protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // A 40 x 20 picture of four 10-wide stripes: green, red, blue, white.
    // Covering a square shows only the middle two.
    CanvasTarget t = makeImageTarget(40, 20, 96);
    ASSERT_TRUE(t.valid());
    renderer->beginFrame(t);
    const css::Color stripes[4] = {{0, 1, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    for (int i = 0; i < 4; ++i) renderer->fillRect({10.0f * i, 0, 10, 20}, stripes[i]);
    renderer->endFrame();
    picturePath = dir / "banner.png";
    ASSERT_TRUE(writePng(t, picturePath));
    renderer->pictureResolver = [this](std::string_view hash) {
      return hash == kPictureHash ? picturePath : std::filesystem::path();
    };
  }

  RenderModel model() {
    RenderModel m = qa::baseModel(clock.clock());
    m.house.users["u_norte"].look = std::string(kOwnLook);
    m.house.users["u_5"].banner = std::string(kPictureHash);
    m.fields[Field::ProfileName].text = u"Norte";
    m.fields[Field::ProfileBio].text = u"Main support, mate amargo";
    return m;
  }
  RenderModel settings(int32_t page) {
    RenderModel m = model();
    m.modal = ModalKind::Settings;
    m.settingsPage = page;
    return m;
  }
  RenderModel wizard(int32_t step) {
    RenderModel m = model();
    m.wizard = true;
    m.wizardStep = step;
    return m;
  }

  // Draws with the renderer's page functions into a fresh w x h target.
  template <class Draw>
  Shot page(Draw&& draw, int32_t w = 1120, int32_t h = 740) {
    Shot s;
    s.target = makeImageTarget(w, h, 96);
    auto saved = std::exchange(renderer->recorder, [&s](const DrawOp& op) { s.ops.push_back(op); });
    WorldView::SpritePack pack;
    renderer->loadSprites(pack);
    renderer->beginFrame(s.target);
    draw(*renderer, pack, s.areas);
    renderer->endFrame();
    renderer->recorder = std::move(saved);
    return s;
  }

  TempDir dir;
  std::filesystem::path picturePath;
};

inline std::string focusId(int32_t field) { return "focus:" + std::to_string(field); }

inline void expectAreas(const Shot& s, const std::vector<AreaCase>& cases) {
  for (const AreaCase& c : cases) {
    SCOPED_TRACE(c.id);
    const HitArea* a = s.action(c.id);
    ASSERT_NE(a, nullptr);
    expectRect(a->rect, c.rect);
  }
}

inline void expectNoAreas(const Shot& s, const std::vector<std::string>& ids) {
  for (const std::string& id : ids) EXPECT_EQ(s.action(id), nullptr) << id;
}

// The key of the box drawn exactly over a rectangle; empty when none.
inline std::string keyOfBoxAt(const Shot& s, const RectF& r) {
  for (const DrawOp& op : s.ops)
    if (op.kind == DrawKind::Box && std::fabs(op.rect.x - r.x) < 0.01f && std::fabs(op.rect.y - r.y) < 0.01f &&
        std::fabs(op.rect.w - r.w) < 0.01f && std::fabs(op.rect.h - r.h) < 0.01f)
      return op.key;
  return {};
}

// The first text drawn inside a rectangle (a button's label sits 1 inside
// its box, a paragraph records the height it took); "<none>" when none.
inline std::string textAt(const Shot& s, const RectF& r) {
  constexpr float e = 0.01f;
  for (const DrawOp& op : s.ops)
    if ((op.kind == DrawKind::Text || op.kind == DrawKind::Paragraph) && op.rect.x >= r.x - e &&
        op.rect.y >= r.y - e && op.rect.x + op.rect.w <= r.x + r.w + e && op.rect.y + op.rect.h <= r.y + r.h + e)
      return op.text;
  return "<none>";
}

inline bool sameColor(const css::Color& a, const css::Color& b) {
  return std::fabs(a.r - b.r) < 1e-4f && std::fabs(a.g - b.g) < 1e-4f && std::fabs(a.b - b.b) < 1e-4f &&
         std::fabs(a.a - b.a) < 1e-4f;
}

} // namespace vl::test
