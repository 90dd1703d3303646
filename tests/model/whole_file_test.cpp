// The whole-file reader: what it gives for everything that can stand at a
// path, and that it never waits.

#include "model/text.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vl {
namespace {

namespace fs = std::filesystem;

TEST(WholeFile, WhatStandsInTheWayIsAnErrorNeverAWait) {
  test::TempDir dir;
  const fs::path p = dir / "f";
  struct Case {
    test::InTheWay kind;
    FileRead want;
  };
  const Case cases[] = {{test::InTheWay::Folder, FileRead::NotAFile},
                        {test::InTheWay::Pipe, FileRead::NotAFile},
                        {test::InTheWay::Pipe, FileRead::NotAFile},
                        {test::InTheWay::Unreadable, FileRead::Unreadable},
                        {test::InTheWay::Empty, FileRead::Read}};
  bool withWriter = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(test::nameOf(c.kind));
    test::putInTheWay(p, c.kind);
    // A pipe with no writer would hold a plain open for good; one with a
    // writer that never writes, a plain read.
    const bool pipe = c.kind == test::InTheWay::Pipe;
    const int writer = pipe && withWriter ? ::open(p.c_str(), O_RDWR | O_CLOEXEC) : -1;
    if (pipe) withWriter = true;
    std::string text = "old";
    std::vector<uint8_t> bytes{1};
    EXPECT_EQ(readWholeFile(p, text), c.want);
    EXPECT_EQ(readWholeFile(p, bytes), c.want);
    EXPECT_EQ(text, "");
    EXPECT_TRUE(bytes.empty());
    FileRead why = FileRead::Read;
    const int fd = openRegularFile(p, &why);
    EXPECT_EQ(fd >= 0, c.kind == test::InTheWay::Empty || c.kind == test::InTheWay::Unreadable);
    if (fd >= 0) ::close(fd);
    if (writer >= 0) ::close(writer);
    EXPECT_TRUE(test::stillInTheWay(p, c.kind));
  }
  // A device is refused without being opened.
  std::string text;
  EXPECT_EQ(readWholeFile("/dev/zero", text), FileRead::NotAFile);
  EXPECT_EQ(readWholeFile(dir / "nada", text), FileRead::Missing);
  // A name under a file is not "missing": something is in the way.
  test::writeFile(dir / "g", "x");
  EXPECT_EQ(readWholeFile(dir / "g" / "h", text), FileRead::Unreadable);
}

TEST(WholeFile, BytesAndLimits) {
  test::TempDir dir;
  const fs::path p = dir / "f";
  std::string big(200'000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  test::writeFile(p, big);
  struct Case {
    uint64_t limit;
    FileRead want;
  };
  const Case cases[] = {{UINT64_MAX, FileRead::Read},
                        {big.size(), FileRead::Read},
                        {big.size() - 1, FileRead::TooLarge},
                        {0, FileRead::TooLarge}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    std::string text;
    std::vector<uint8_t> bytes;
    EXPECT_EQ(readWholeFile(p, text, c.limit), c.want);
    EXPECT_EQ(readWholeFile(p, bytes, c.limit), c.want);
    const bool read = c.want == FileRead::Read;
    EXPECT_TRUE(text == (read ? big : std::string()));
    EXPECT_TRUE(bytes == (read ? std::vector<uint8_t>(big.begin(), big.end()) : std::vector<uint8_t>()));
  }
  // Files whose size says nothing (those of /proc) are read to their end.
  std::string status;
  EXPECT_EQ(readWholeFile("/proc/self/status", status), FileRead::Read);
  EXPECT_NE(status.find("Name:"), std::string::npos);
  EXPECT_NE(status.find('\n', status.size() - 1), std::string::npos);
}

} // namespace
} // namespace vl
