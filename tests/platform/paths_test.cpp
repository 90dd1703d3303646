#include "platform/paths.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace vl {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

mode_t modeOf(const fs::path& p) {
  struct stat st {};
  if (lstat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

TEST(Paths, XdgFoldersAndTheirHomeFallback) {
  TempDir home;
  ScopedEnv h("HOME", home.str());
  {
    ScopedEnv c("XDG_CONFIG_HOME", "/somewhere/config");
    ScopedEnv k("XDG_CACHE_HOME", "/somewhere/cache");
    EXPECT_EQ(configHome(), fs::path("/somewhere/config"));
    EXPECT_EQ(cacheHome(), fs::path("/somewhere/cache"));
  }
  // Unset, empty and relative values all fall back to the home folder.
  for (const char* value : {"", "relative/dir"}) {
    ScopedEnv c("XDG_CONFIG_HOME", value);
    ScopedEnv k("XDG_CACHE_HOME", value);
    EXPECT_EQ(configHome(), home.path() / ".config") << value;
    EXPECT_EQ(cacheHome(), home.path() / ".cache") << value;
  }
  // Nothing was created by asking.
  EXPECT_TRUE(fs::is_empty(home.path()));
}

TEST(Paths, CacheDirIsMadePrivate) {
  TempDir base;
  const fs::path cache = base.path() / "deep" / "cache";
  ScopedEnv k("XDG_CACHE_HOME", cache.string());
  const fs::path dir = userCacheDir("velmora-files");
  ASSERT_EQ(dir, cache / "velmora-files");
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(modeOf(dir), 0700u);
  EXPECT_EQ(modeOf(cache), 0700u); // missing parents too
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, geteuid());
  // Asking again gives the same folder and keeps what is in it.
  test::writeFile(dir / "f", "x");
  EXPECT_EQ(userCacheDir("velmora-files"), dir);
  EXPECT_EQ(test::readFile(dir / "f"), "x");
  EXPECT_EQ(userCacheDir("velmora-cache"), cache / "velmora-cache");
}

TEST(Paths, ExistingOpenFolderIsNarrowed) {
  TempDir base;
  ScopedEnv k("XDG_CACHE_HOME", base.str());
  fs::create_directory(base / "velmora-cache");
  chmod((base / "velmora-cache").c_str(), 0777);
  EXPECT_EQ(userCacheDir("velmora-cache"), base / "velmora-cache");
  EXPECT_EQ(modeOf(base / "velmora-cache"), 0700u);
}

TEST(Paths, SymbolicLinkIsRefusedAndNotFollowed) {
  TempDir base, target;
  ScopedEnv k("XDG_CACHE_HOME", base.str());
  chmod(target.path().c_str(), 0755);
  fs::create_directory_symlink(target.path(), base / "velmora-files");
  EXPECT_TRUE(userCacheDir("velmora-files").empty());
  EXPECT_EQ(modeOf(target.path()), 0755u);
  EXPECT_FALSE(ensurePrivateDir(base / "velmora-files"));
  // A dangling link is refused the same way, and nothing appears at its target.
  fs::create_symlink(base / "missing", base / "dangling");
  EXPECT_TRUE(userCacheDir("dangling").empty());
  EXPECT_FALSE(fs::exists(base / "missing"));
}

TEST(Paths, FolderOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
  TempDir base;
  ScopedEnv k("XDG_CACHE_HOME", base.str());
  fs::create_directory(base / "velmora-files");
  ASSERT_EQ(chown((base / "velmora-files").c_str(), 12345, 12345), 0);
  EXPECT_TRUE(userCacheDir("velmora-files").empty());
}

TEST(Paths, BadNamesAndNonFoldersAreRefused) {
  TempDir base;
  ScopedEnv k("XDG_CACHE_HOME", base.str());
  for (const char* name : {"", ".", "..", "a/b", "/abs", "../escape"})
    EXPECT_TRUE(userCacheDir(name).empty()) << name;
  EXPECT_TRUE(userCacheDir(std::string_view("a\0b", 3)).empty());
  EXPECT_TRUE(fs::is_empty(base.path()));
  test::writeFile(base / "plainfile", "x");
  EXPECT_TRUE(userCacheDir("plainfile").empty());
  EXPECT_FALSE(ensurePrivateDir(base / "plainfile" / "below"));
  EXPECT_FALSE(ensurePrivateDir(""));
}

} // namespace
} // namespace vl
