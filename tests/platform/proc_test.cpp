#include "platform/proc.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace vl {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A fake /proc: one folder per process with its stat line and exe link.
void fakeProcess(const fs::path& root, int pid, const std::string& comm, int parent,
                 const std::string& exe) {
  fs::create_directories(root / std::to_string(pid));
  test::writeFile(root / std::to_string(pid) / "stat",
                  std::to_string(pid) + " (" + comm + ") S " + std::to_string(parent) + " 1 1 0\n");
  if (!exe.empty()) fs::create_symlink(exe, root / std::to_string(pid) / "exe");
}

TEST(Proc, ReadsIdsNamesAndParentsOfAFakeTree) {
  TempDir t;
  fakeProcess(t.path(), 1, "init", 0, "/sbin/init");
  fakeProcess(t.path(), 40, "sh", 1, "/usr/bin/dash");
  fakeProcess(t.path(), 41, "we) ird (name", 40, "/opt/game/juego (deleted)");
  fakeProcess(t.path(), 7, "kthread", 1, "");
  fs::create_directories(t.path() / "self");
  fs::create_directories(t.path() / "12x");
  proc::Root root{t.path()};

  EXPECT_EQ(proc::processIds(root), (std::vector<int32_t>{1, 7, 40, 41}));
  EXPECT_EQ(proc::exeName(40, root), "dash");
  EXPECT_EQ(proc::exeName(41, root), "juego");
  EXPECT_EQ(proc::exeName(7, root), "");
  EXPECT_EQ(proc::exeName(999, root), "");
  EXPECT_EQ(proc::parentId(41, root), 40);
  EXPECT_EQ(proc::parentId(40, root), 1);
  EXPECT_EQ(proc::parentId(999, root), 0);
  EXPECT_TRUE(proc::isSelfOrDescendant(41, 1, root));
  EXPECT_TRUE(proc::isSelfOrDescendant(41, 41, root));
  EXPECT_FALSE(proc::isSelfOrDescendant(40, 41, root));
  EXPECT_FALSE(proc::isSelfOrDescendant(999, 1, root));
}

TEST(Proc, AParentLoopEnds) {
  TempDir t;
  fakeProcess(t.path(), 5, "a", 6, "/a");
  fakeProcess(t.path(), 6, "b", 5, "/b");
  EXPECT_FALSE(proc::isSelfOrDescendant(5, 9, proc::Root{t.path()}));
}

TEST(Proc, ThisProcessIsVisibleOnTheRealTree) {
  EXPECT_FALSE(proc::exeName(getpid()).empty());
  EXPECT_EQ(proc::parentId(getpid()), getppid());
  EXPECT_TRUE(proc::isSelfOrDescendant(getpid(), getppid()));
}

} // namespace
} // namespace vl
