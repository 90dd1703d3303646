/*
 * Checks a store that names each file after a hash of its content, and the format checks for
 * sounds and pictures. Writing returns the id, and pathOf, has and read accept only well-formed
 * ids, so no other string can turn into a path. Failures show up as empty ids, empty paths or
 * empty bytes. The byte builders at the top make just enough of each format for the checks to
 * judge.
 */
#include "model/file_store.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace vl {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Four magic bytes followed by blocks of 164 bytes, so clip(1) is 168 bytes long. The magic must
// have at least four characters, since exactly four are copied.
Bytes clip(size_t blocks, const char* magic = "VLS1") {
  Bytes b(magic, magic + 4);
  b.resize(4 + 164 * blocks, 0x11);
  return b;
}

// Fills in only the signature and the two sides; everything else stays zero, so this is no
// complete picture. The size must be at least 24, because the height ends at byte 23.
Bytes png(uint32_t w, uint32_t h, size_t size = 64) {
  Bytes b(size, 0);
  const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::copy(sig, sig + 8, b.begin());
  // PNG stores the sides with the highest byte first: 1025 is written as 0, 0, 4, 1.
  for (int i = 0; i < 4; ++i) {
    b[16 + i] = static_cast<uint8_t>(w >> (24 - 8 * i));
    b[20 + i] = static_cast<uint8_t>(h >> (24 - 8 * i));
  }
  return b;
}

TEST(FileStore, IdIsTheHexOfHalfTheSha256) {
  // The id is the first 32 hex digits of the digest, which is 16 of its 32 bytes.
  EXPECT_EQ(FileStore::hashOf({}), "e3b0c44298fc1c149afbf4c8996fb924");
  EXPECT_EQ(FileStore::hashOf({'a', 'b', 'c'}), "ba7816bf8f01cfea414140de5dae2223");
}

TEST(FileStore, WritesOnceAndReadsBack) {
  test::TempDir dir;
  // Neither folder has been made here, so the store has to create the whole path.
  FileStore store(dir / "nested" / "files");
  const Bytes data = clip(3);
  const std::string id = store.write(data);
  ASSERT_EQ(id, FileStore::hashOf(data));
  EXPECT_EQ(store.pathOf(id), dir / "nested" / "files" / (id + ".bin"));
  EXPECT_TRUE(store.has(id));
  EXPECT_EQ(store.read(id), data);
  // The temporary name must be gone after a successful write, leaving only the finished file.
  EXPECT_FALSE(fs::exists(dir / "nested" / "files" / (id + ".tmp")));
  // A second write of the same bytes keeps the stored file as it is.
  test::writeFile(store.pathOf(id), "kept");
  // The stored content was changed on purpose: a second write that touched the file would bring
  // the clip back.
  EXPECT_EQ(store.write(data), id);
  EXPECT_EQ(test::readFile(store.pathOf(id)), "kept");
  // The empty content has an id like any other.
  const std::string empty = store.write({});
  EXPECT_EQ(empty, "e3b0c44298fc1c149afbf4c8996fb924");
  EXPECT_TRUE(store.has(empty));
  EXPECT_TRUE(store.read(empty).empty());
}

// A stored file replaced by what cannot be read gives no bytes, at once.
TEST(FileStore, WhatStandsInPlaceOfAStoredFileGivesNothing) {
  test::TempDir dir;
  FileStore store(dir.path());
  const std::string id = FileStore::hashOf(clip(1));
  for (const test::InTheWay kind : test::kEveryInTheWay) {
    SCOPED_TRACE(test::nameOf(kind));
    test::putInTheWay(store.pathOf(id), kind);
    EXPECT_TRUE(store.read(id).empty());
    // Reading must also leave the obstacle where it is, not remove or replace it.
    EXPECT_TRUE(test::stillInTheWay(store.pathOf(id), kind));
  }
}

TEST(FileStore, OnlyValidIdsBecomePaths) {
  test::TempDir dir;
  FileStore store(dir / "files");
  const std::string id = store.write({1, 2, 3});
  ASSERT_FALSE(id.empty());
  // Something the store must never reach.
  test::writeFile(dir / "secret.bin", "secret");
  std::string upper = id;
  // Changes only the first character, so the length stays right and the capital letter alone makes
  // the id invalid.
  upper[0] = upper[0] >= 'a' ? static_cast<char>(upper[0] - 32) : 'A';
  // With the ending added, "../secret" would lead to the file written above. Several entries have
  // exactly 32 characters, so a length check alone would let them through. The one with a zero
  // byte inside is built with an explicit length, and its literal is split so that the digits
  // after \0 aren't read as part of an octal escape.
  const std::string bad[] = {"",
                             id.substr(0, 31),
                             id + "0",
                             upper,
                             "../x",
                             "../secret",
                             "../../../../../../../../etc/pass", // 32 characters
                             std::string(31, 'a') + "/",
                             std::string(31, 'a') + "g",
                             std::string("0123456789abcde\0" "0123456789abcde", 31) + "f",
                             std::string(32, ' ')};
  // Every entry point has to refuse the id by itself, since callers may use one without asking
  // isValidId first.
  for (const std::string& b : bad) {
    SCOPED_TRACE(b);
    EXPECT_FALSE(FileStore::isValidId(b));
    EXPECT_TRUE(store.pathOf(b).empty());
    EXPECT_FALSE(store.has(b));
    EXPECT_TRUE(store.read(b).empty());
  }
  EXPECT_TRUE(FileStore::isValidId(id));
  // A valid id with nothing stored under it.
  EXPECT_FALSE(store.has(std::string(32, '0')));
  EXPECT_TRUE(store.read(std::string(32, '0')).empty());
  // A folder under an id's name counts as present but reads as nothing.
  fs::create_directories(store.pathOf(std::string(32, 'f')));
  EXPECT_TRUE(store.has(std::string(32, 'f')));
  EXPECT_TRUE(store.read(std::string(32, 'f')).empty());
}

TEST(FileStore, WriteFailuresGiveEmptyIds) {
  test::TempDir dir;
  test::writeFile(dir / "plain-file", "x");
  FileStore inFile(dir / "plain-file" / "files"); // its parent is a file
  EXPECT_EQ(inFile.write({1}), "");
  // Root may write whatever the permission bits say, so the check would fail for it and is
  // skipped.
  if (::geteuid() != 0) {
    fs::create_directories(dir / "ro");
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    FileStore readOnly(dir / "ro");
    EXPECT_EQ(readOnly.write({1}), "");
  }
}

TEST(FileStore, ContentChecks) {
  struct Case {
    const char* kind;
    Bytes bytes;
    bool valid;
  };
  Bytes badSig = png(10, 10);
  badSig[1] = 'Q';
  // A sound needs 1 to 600 whole blocks: 163 bytes after the magic are one short. A picture needs
  // at least 33 bytes, the signature plus the complete header chunk, and sides from 1 to 1024. A
  // side with its top bit set would pass an upper limit alone if read as a signed number.
  const Case cases[] = {
      {"sound", clip(1), true},
      {"sound", clip(600), true},
      {"sound", clip(601), false},
      {"sound", clip(0), false},
      {"sound", Bytes{'V', 'L', 'S', '1', 0, 0}, false},
      {"sound", [] { Bytes b = clip(0); b.resize(4 + 163); return b; }(), false},
      {"sound", clip(2, "VLS2"), false},
      {"sound", png(10, 10), false},
      {"Sound", clip(1), false}, // any other kind is a picture
      {"image", png(1024, 1024), true},
      {"prop", png(1, 1, 33), true},
      {"image", png(1, 1, 32), false},
      {"image", png(1025, 10), false},
      {"image", png(10, 1025), false},
      {"image", png(10, 0), false},
      {"image", png(0, 10), false},
      {"image", png(0x80000010u, 10), false}, // top bit: a negative width
      {"image", png(10, 0x80000010u), false},
      {"image", badSig, false},
      {"image", {}, false},
      {"sound", {}, false},
  };
  int i = 0;
  for (const Case& c : cases) {
    // Many rows share a kind, so the row number, counted from 0, tells which one failed.
    SCOPED_TRACE(std::to_string(i++) + " " + c.kind);
    EXPECT_EQ(FileStore::isValid(c.kind, c.bytes), c.valid);
  }
}

} // namespace
} // namespace vl
