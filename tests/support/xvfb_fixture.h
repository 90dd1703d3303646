#pragma once
// A test fixture whose suite shares one private Xvfb.

#include "tests/support/x_display.h"

#include <gtest/gtest.h>

#include <string>

namespace vl::test {

class OnXvfb : public ::testing::Test {
protected:
  static void SetUpTestSuite() { server = new XServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(server->ok()) << "Xvfb did not start"; }
  static const std::string& display() { return server->display(); }
  static inline XServer* server = nullptr;
};

} // namespace vl::test
