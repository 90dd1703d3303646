/*
 * Pins the values a fresh RenderModel starts with and what copying one shares or duplicates.
 * Thumbnails are shared between copies and live as long as their last holder, while the house is
 * duplicated, so changing it in one model leaves the others alone.
 */
#include "drawing/render_model.h"

#include <gtest/gtest.h>

#include <memory>

namespace vl {
namespace {

TEST(RenderModel, Defaults) {
  const RenderModel m;
  EXPECT_TRUE(m.house.users.empty());
  EXPECT_EQ(m.house.stateVersion, 1u);
  EXPECT_EQ(m.role, 1);
  EXPECT_TRUE(m.internet);
  EXPECT_EQ(m.port, 7744);
  EXPECT_EQ(m.pttKey, "V");
  EXPECT_FLOAT_EQ(m.soundsVolume, 0.7f);
  EXPECT_EQ(m.vadThreshold, 900);
  EXPECT_EQ(m.pingMs, -1);
  EXPECT_EQ(m.botDraft.name, "Bot");
  EXPECT_TRUE(m.botDraft.wander);
  EXPECT_EQ(m.match.id, 0);
  EXPECT_EQ(m.shareSelected, -1);
  EXPECT_EQ(m.shareHeight, 1080);
  EXPECT_EQ(m.shareFps, 30);
  EXPECT_EQ(m.zoom, 2);
  EXPECT_EQ(m.cursor, (Vec2{-1, -1}));
  EXPECT_EQ(m.posterSlot, "gaming");
  EXPECT_EQ(m.unread, (std::array<int32_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(m.view, MainView::House);
  EXPECT_EQ(m.modal, ModalKind::None);
  EXPECT_EQ(m.focus, Field::None);
  // Checked first because the loop would pass without testing anything on an empty list.
  ASSERT_EQ(m.fields.size(), 20u);
  for (const TextField& f : m.fields) {
    EXPECT_TRUE(f.text.empty());
    EXPECT_EQ(f.caret, 0u);
    EXPECT_EQ(f.anchor, 0u);
    EXPECT_EQ(f.maxLength, 200u);
  }
}

TEST(RenderModel, CopySharesThumbnailsThatOutliveTheOriginal) {
  auto pic = std::make_shared<Picture>();
  pic->width = 2;
  pic->height = 1;
  pic->bytes = {1, 2, 3, 255, 4, 5, 6, 255};
  // A weak pointer sees the owner count without adding to it.
  std::weak_ptr<const Picture> watch = pic;

  auto original = std::make_unique<RenderModel>();
  original->shareTiles.push_back({u"Pantalla 1", u"1920x1080", pic});
  original->shareTiles.push_back({u"Sin vista", u"640x480", nullptr});
  // Drops the test's own reference; otherwise every count below would be one higher.
  pic.reset();
  UserState u;
  u.id = "u_norte";
  original->house.users[u.id] = u;

  RenderModel copy = *original;
  EXPECT_EQ(watch.use_count(), 2);
  EXPECT_EQ(copy.shareTiles[0].thumbnail.get(), original->shareTiles[0].thumbnail.get());

  RenderModel assigned;
  // Assigning to an existing model exercises copy assignment, where the line for copy used the
  // copy constructor. The owners are now original, copy and assigned: three.
  assigned = copy;
  EXPECT_EQ(watch.use_count(), 3);

  original.reset();
  EXPECT_EQ(watch.use_count(), 2);
  ASSERT_TRUE(copy.shareTiles[0].thumbnail);
  // At four bytes a pixel, index 4 is the first byte of the second pixel.
  EXPECT_EQ(copy.shareTiles[0].thumbnail->bytes[4], 4);
  EXPECT_EQ(copy.shareTiles[0].sizeText, u"1920x1080");
  EXPECT_EQ(copy.shareTiles[1].thumbnail, nullptr);
  EXPECT_EQ(copy.house.users.count("u_norte"), 1u);

  // The house is copied, not shared.
  assigned.house.users.clear();
  EXPECT_EQ(copy.house.users.size(), 1u);
}

} // namespace
} // namespace vl
