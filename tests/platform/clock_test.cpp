#include "platform/clock.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace vl {
namespace {

TEST(Clock, RealClockMovesForward) {
  Clock c = realClock();
  int64_t a = c.monotonicMs();
  EXPECT_GE(c.monotonicMs(), a);
  EXPECT_GT(c.unixMs(), 1'600'000'000'000);
  LocalTime t = c.localTime(0);
  EXPECT_GE(t.year, 1969);
}

TEST(Clock, ManualClockDrivesBothClocks) {
  test::ManualClock m(500, 10'000);
  Clock c = m.clock();
  m.advance(250);
  EXPECT_EQ(c.monotonicMs(), 750);
  EXPECT_EQ(c.unixMs(), 10'250);
}

} // namespace
} // namespace vl
