/*
 * Checks text conversion and cleaning, id and key generation, file writing, profile updates and
 * text sealing against fixed tables and real files. The encoding tests lean on one another:
 * cleaning must agree with the UTF-16 conversion on how many U+FFFD marks broken input yields, and
 * truncation is checked by converting the cut text. File tests work inside a temporary folder and
 * look at what a failure leaves on disk as well as at the returned value. The sealing tests share
 * a fixture that points XDG_CONFIG_HOME at a fresh folder, so a key made by one test is unknown to
 * the next.
 */
#include "model/text.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace vl {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::ScopedEnv;
using test::TempDir;
using test::writeFile;

std::string b64(std::string_view s) { return base64Encode(s.data(), s.size()); }
std::string unb64(std::string_view s) {
  // The decoder returns bytes, and building the string from the iterator pair keeps any NUL among
  // them.
  const auto v = base64Decode(s);
  return std::string(v.begin(), v.end());
}

TEST(TextBase64, EncodeTable) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {std::string(1, '\0'), "AA=="},
      {"a", "YQ=="},
      {"ab", "YWI="},
      {"abc", "YWJj"},
      {"foobar", "Zm9vYmFy"},
      {"fooba", "Zm9vYmE="},
      {"\xff\xfe\xfd", "//79"},
      {"\xfb\xff", "+/8="},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(b64(in), want);
}

TEST(TextBase64, EveryLengthRoundTripsWithExactSize) {
  std::string data;
  // The data grows by one byte at the end of each turn, so it holds exactly n bytes while it is
  // checked, starting with none.
  for (int n = 0; n < 300; ++n) {
    const std::string enc = b64(data);
    // Each started group of three bytes costs four characters: 1 and 3 bytes both give 4, and 4
    // bytes give 8.
    EXPECT_EQ(enc.size(), 4 * ((data.size() + 2) / 3)) << n;
    EXPECT_EQ(enc.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(unb64(enc), data) << n;
    // The factor 97 is odd, so the low eight bits take all 256 values within the first 256 turns,
    // beginning with 13.
    data += static_cast<char>((n * 97 + 13) & 0xff);
  }
}

TEST(TextBase64, DecoderSkipsEverythingOutsideTheAlphabet) {
  const std::pair<std::string, std::string> cases[] = {
      {"Zm9v\r\nYmFy", "foobar"},
      {" Z m 9 v\tY m F y ", "foobar"},
      {"YQ==", "a"},
      {"YQ", "a"},          // padding is optional
      {"Y", ""},            // six bits make no byte
      {"=Y=Q=", "a"},       // padding anywhere is just skipped
      {"!!!***", ""},       // garbage gives nothing
      {"", ""},
      {std::string("Y\0Q", 3), "a"},
      {"Y\xc3\xa9Q", "a"}, // non-ASCII bytes skipped
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(unb64(in), want) << in;
  // URL-safe characters are not decoded: "-" and "_" just vanish, so "+/8="
  // written as base64url loses bits and bytes.
  EXPECT_EQ(unb64("-_8="), unb64("8="));
  // The lone "8" left above carries six bits and decodes to nothing, while "+/8=" holds the two
  // bytes fb ff.
  EXPECT_NE(unb64("-_8="), unb64("+/8="));
}

TEST(TextUtf8ToWide, ValidText) {
  EXPECT_EQ(utf8ToWide(""), u"");
  EXPECT_EQ(utf8ToWide("abc"), u"abc");
  EXPECT_EQ(utf8ToWide("recién"), u"recién");
  EXPECT_EQ(utf8ToWide("\xe2\x82\xac"), u"\u20ac");
  // Characters above U+FFFF become a surrogate pair. 0x1F600 less 0x10000 is 0xF600; its top ten
  // bits, 0x3D, added to 0xD800 give 0xD83D, and its low ten, 0x200, added to 0xDC00 give 0xDE00.
  EXPECT_EQ(utf8ToWide("\xf0\x9f\x98\x80"), std::u16string({0xD83D, 0xDE00})); // U+1F600
  EXPECT_EQ(utf8ToWide("\xf4\x8f\xbf\xbf"), std::u16string({0xDBFF, 0xDFFF})); // U+10FFFF
  // The explicit length is needed because a view made from a bare literal would end at the NUL.
  EXPECT_EQ(utf8ToWide(std::string_view("a\0b", 3)), std::u16string(u"a\0b", 3));
}

TEST(TextUtf8ToWide, MalformedBytesBecomeReplacementCharacters) {
  const std::u16string R(1, u'\uFFFD');
  // A prefix that could still have become a character gets one mark as a whole, so e2 82 before
  // "A" costs one. In e0 80 af the second byte can't follow e0, so all three bytes stand alone and
  // give three marks. The literal is split before "A" because a hex escape would take that letter
  // as another digit.
  const std::pair<std::string, std::u16string> cases[] = {
      {"\x80", R},                                  // lone continuation
      {"a\xffz", u"a" + R + u"z"},                  // never valid
      {"\xc3", R},                                  // cut at the end
      {"\xe2\x82" "A", R + u"A"},                   // cut before ASCII: one mark
      {"\xf0\x9f\x98", R},                          // cut 4-byte start: one mark
      {"\xc0\xaf", R + R},                          // overlong
      {"\xe0\x80\xaf", R + R + R},                  // overlong 3-byte
      {"\xed\xa0\x80", R + R + R},                  // encoded surrogate
      {"\xf4\x90\x80\x80", R + R + R + R},          // above U+10FFFF
      {"\xf5\x80", R + R},
      {"\xc3\xa9\x80\xc3\xa9", u"é" + R + u"é"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(utf8ToWide(in), want);
}

TEST(TextWideToUtf8, RoundTripsAndMendsLoneSurrogates) {
  const std::string R = "\xef\xbf\xbd"; // U+FFFD
  const std::pair<std::u16string, std::string> cases[] = {
      {u"", ""},
      {u"\u00f1and\u00fa", "\xc3\xb1" "and\xc3\xba"},
      {u"\u20ac", "\xe2\x82\xac"},
      {std::u16string({0xD83D, 0xDE00}), "\xf0\x9f\x98\x80"},             // U+1F600
      {std::u16string({0xDBFF, 0xDFFF}), "\xf4\x8f\xbf\xbf"},             // U+10FFFF
      {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},               // NUL stays
      {std::u16string({u'a', 0xD83D}), "a" + R},                          // high at the end
      {std::u16string({0xDE00, u'b'}), R + "b"},                          // low alone
      {std::u16string({0xD83D, u'x', 0xDE00}), R + "x" + R},              // split pair
      {std::u16string({0xD83D, 0xD83D, 0xDE00}), R + "\xf0\x9f\x98\x80"}, // second high pairs
      {std::u16string({0xDE00, 0xD83D}), R + R},                          // reversed pair
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(wideToUtf8(in), want);
  // Every valid text survives the trip through UTF-8 and back.
  const std::u16string mixed = u"Jugador \u00f1 \u20ac " + std::u16string({0xD83D, 0xDE00}) + u" z";
  EXPECT_EQ(utf8ToWide(wideToUtf8(mixed)), mixed);
}

TEST(TextCleanText, DropsControlsAndMendsLikeUtf8ToWide) {
  const std::string R = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"", ""},
      {"recién \xe2\x82\xac \xf0\x9f\x98\x80", "recién \xe2\x82\xac \xf0\x9f\x98\x80"},
      // Tab and line feed stay; every other C0 byte, NUL included, goes; DEL
      // and the C1 range are not C0.
      {std::string("a\0\x01\x08\t\n\r\x1b\x1f\x7f" "b", 11), "a\t\n\x7f" "b"},
      {"\xc2\x85", "\xc2\x85"},
      // One mark per ill-formed sequence, as utf8ToWide counts them.
      {"\x80", R},
      {"\xe2\x82" "A", R + "A"},
      {"\xf0\x9f\x98", R},
      {"\xc0\xaf", R + R},
      {"\xed\xa0\x80", R + R + R},
      {"\xf4\x90\x80\x80", R + R + R + R},
      // A control inside a sequence breaks it: the bytes around it are never
      // joined into a character.
      {"\xc3\x01\xa9", R + R},
      {"\xff\xfe\xc0\xaf", R + R + R + R},
  };
  // Beyond the expected text, each case must satisfy general rules: the predicate is true exactly
  // when cleaning changes nothing, the result counts as clean, and cleaning it again leaves it
  // alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    const std::string out = cleanText(c.in);
    EXPECT_EQ(out, c.want);
    EXPECT_EQ(isCleanText(c.in), out == c.in);
    EXPECT_TRUE(isCleanText(out));
    EXPECT_EQ(cleanText(out), out);
    // The same characters utf8ToWide sees, less the dropped controls.
    std::u16string wide;
    // Filtering single UTF-16 units is enough, since surrogates lie far above 0x20 and pass. For
    // c3 01 a9 the conversion gives mark, control, mark, and dropping the control leaves the two
    // marks expected above.
    for (char16_t ch : utf8ToWide(c.in))
      if (ch >= 0x20 || ch == u'\t' || ch == u'\n') wide += ch;
    EXPECT_EQ(utf8ToWide(out), wide);
  }
}

TEST(TextCleanText, LimitCutsBetweenCharacters) {
  // The limit counts output bytes, not input bytes. Each bad byte turns into a three-byte mark, so
  // 7 leaves room for two marks (6 bytes) and the third is left out whole.
  EXPECT_EQ(cleanText(std::string(10, '\xff'), 7), "\xEF\xBF\xBD\xEF\xBF\xBD");
  // The dropped control uses none of the limit: "abc" takes 3 bytes and the two-byte é would bring
  // it to 5, over 4.
  EXPECT_EQ(cleanText("ab\x01" "cé", 4), "abc");
  EXPECT_EQ(cleanText("abcé", 5), "abcé");
  // A hundred dropped bytes still leave the whole limit for the "x", so input can't simply be cut
  // to the limit before it is cleaned.
  EXPECT_EQ(cleanText(std::string(100, '\x02') + "x", 1), "x");
}

TEST(TextTruncateUtf8, CutsOnCharacterBoundaries) {
  const std::string word = "recién"; // 7 bytes, é at 4..5
  ASSERT_EQ(word.size(), 7u);
  EXPECT_EQ(truncateUtf8(word, 7), word);
  EXPECT_EQ(truncateUtf8(word, 100), word);
  EXPECT_EQ(truncateUtf8(word, UINT64_MAX), word);
  EXPECT_EQ(truncateUtf8(word, 6), "recié");
  // A cut at 5 would fall between the two bytes of é, so it moves back to 4; the limit of 6 above
  // ends just after é and keeps it.
  EXPECT_EQ(truncateUtf8(word, 5), "reci");
  EXPECT_EQ(truncateUtf8(word, 4), "reci");
  EXPECT_EQ(truncateUtf8(word, 0), "");
  const std::string emoji = "a\xf0\x9f\x98\x80" "b"; // 6 bytes
  // The emoji fills bytes 1 to 4, so it appears only once the limit reaches 5.
  for (uint64_t n = 1; n <= 4; ++n) EXPECT_EQ(truncateUtf8(emoji, n), "a") << n;
  EXPECT_EQ(truncateUtf8(emoji, 5), "a\xf0\x9f\x98\x80");
  // Nothing but continuation bytes: the cut runs back to 0.
  EXPECT_EQ(truncateUtf8("\x80\x80\x80\x80", 2), "");
  // A 500-byte limit on text of two-byte letters never ends mid-letter.
  std::string ene;
  for (int i = 0; i < 400; ++i) ene += "ñ";
  const std::string cut = truncateUtf8(ene, 500);
  EXPECT_EQ(cut.size(), 500u);
  // Half a letter at the end would show up as U+FFFD after conversion.
  EXPECT_EQ(utf8ToWide(cut).find(u'\uFFFD'), std::u16string::npos);
  // 499 is odd and falls inside a two-byte letter, so the cut backs up one byte.
  EXPECT_EQ(truncateUtf8(ene, 499).size(), 498u);
}

TEST(TextCase, OnlyAsciiLettersChange) {
  EXPECT_EQ(toLowerAscii("HeLLo World 123"), "hello world 123");
  EXPECT_EQ(toLowerAscii("ÁRBOL Ñandú"), "Árbol Ñandú"); // UTF-8 bytes untouched
  // These four characters are the direct neighbours of A-Z and a-z, where a range check that is
  // off by one would show.
  EXPECT_EQ(toLowerAscii("@[`{"), "@[`{");
  EXPECT_EQ(foldCase(u"ÁRBOL ZzAa"), u"Árbol zzaa");
  // U+0130 has a lower-case form in Unicode, yet it stays, as folding covers only A to Z.
  EXPECT_EQ(foldCase(u"@[`{\u0130"), u"@[`{\u0130");
}

TEST(TextTrim, OnlyTheFourAsciiBlanks) {
  // Form feed, vertical tab and the no-break space (c2 a0) are not trimmed, and blanks between
  // words are kept.
  const std::pair<std::string, std::string> cases[] = {
      {" \t\r\nx y\n\r\t ", "x y"},
      {"   ", ""},
      {"", ""},
      {"\fx\v", "\fx\v"},
      {"\xc2\xa0x\xc2\xa0", "\xc2\xa0x\xc2\xa0"},
      {"  a  b  ", "a  b"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(trimAscii(in), want) << in;
}

TEST(TextElapsed, SpanishTable) {
  // Units are rounded down, so 59999 ms is still under a minute. With whole hours the minutes are
  // left out but the blank after "h" stays, and hours don't roll over into days.
  const std::pair<int64_t, std::string> cases[] = {
      {0, "recién"},
      {-5000, "recién"},
      {59999, "recién"},
      {60000, "1 min"},
      {5 * 60000 + 59999, "5 min"},
      {3599999, "59 min"},
      {3600000, "1 h "},
      {3660000, "1 h 1 min"},
      {2 * 3600000 + 5 * 60000, "2 h 5 min"},
      {50 * 3600000LL, "50 h "},
  };
  const int64_t from = 1'700'000'000'000;
  for (const auto& [d, want] : cases) EXPECT_EQ(elapsedText(from, from + d), want) << d;
  // Differences beyond the 64-bit range do not wrap around.
  EXPECT_EQ(elapsedText(INT64_MAX, INT64_MIN), "recién");
  // The true difference, 2^64 - 1 ms, is held at INT64_MAX. That is 2562047788015 hours with
  // 775807 ms left over, or 12 whole minutes.
  EXPECT_EQ(elapsedText(INT64_MIN, INT64_MAX), "2562047788015 h 12 min");
}

TEST(TextIds, UserIdIsSixteenLowerHexDigits) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string id = newUserId();
    ASSERT_EQ(id.size(), 16u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(TextIds, HouseKeyUsesTheThirtyOneSymbols) {
  // The set is a to z without i, l and o (23 letters) plus the digits 2 to 9 (8), which makes 31.
  const std::string alphabet = "abcdefghjkmnpqrstuvwxyz23456789";
  std::set<char> used;
  std::set<std::string> keys;
  for (int i = 0; i < 200; ++i) {
    const std::string key = randomHouseKey();
    ASSERT_EQ(key.size(), 24u);
    EXPECT_EQ(key.find_first_not_of(alphabet), std::string::npos) << key;
    used.insert(key.begin(), key.end());
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), 200u);
  // 4800 draws reach every symbol, and never the confusable ones.
  EXPECT_EQ(used.size(), 31u);
}

TEST(TextWriteFileAtomic, ReplacesTheFileWithTheExactBytes) {
  TempDir dir;
  const fs::path target = dir / "house_state.json";
  // The length of 14 counts the embedded NUL. The CR LF pair shows that line ends are written
  // unchanged.
  const std::string bytes("line\r\nnul\0end\n", 14);
  ASSERT_TRUE(writeFileAtomic(target, bytes));
  EXPECT_EQ(readFile(target), bytes);
  ASSERT_TRUE(writeFileAtomic(target.string(), "second"));
  EXPECT_EQ(readFile(target), "second");
  // The temporary file carries the target's name plus ".tmp", and after a success it must be gone.
  EXPECT_FALSE(fs::exists(dir / "house_state.json.tmp"));
  ASSERT_TRUE(writeFileAtomic(target, ""));
  EXPECT_EQ(fs::file_size(target), 0u);
  // A left-over temporary file from an earlier failure is simply overwritten.
  writeFile(dir / "house_state.json.tmp", "stale stale stale");
  ASSERT_TRUE(writeFileAtomic(target, "third"));
  EXPECT_EQ(readFile(target), "third");
}

TEST(TextWriteFileAtomic, MissingFolderCreatesNothing) {
  TempDir dir;
  const fs::path target = dir / "nope" / "file.json";
  // The parent folder has to exist beforehand; it is not created on demand.
  EXPECT_FALSE(writeFileAtomic(target, "x"));
  EXPECT_FALSE(fs::exists(dir / "nope"));
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(TextWriteFileAtomic, FailedRenameLeavesTargetAlone) {
  TempDir dir;
  const fs::path target = dir / "taken";
  // A folder that isn't empty can't be replaced by renaming a file onto it, so the failure comes
  // after the temporary file was written in full, which is why that file holds the new bytes.
  fs::create_directory(target);
  writeFile(target / "inside", "keep");
  EXPECT_FALSE(writeFileAtomic(target, "new"));
  EXPECT_EQ(readFile(target / "inside"), "keep");
  EXPECT_EQ(readFile(dir / "taken.tmp"), "new");
}

// Runs f with files limited to 16 bytes, so a longer write fails with EFBIG
// instead of raising SIGXFSZ. False when the limit could not be set.
template <typename F>
bool underSmallFileLimit(F&& f) {
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  // The signal is ignored before the limit drops and its old handling returns only after the limit
  // is lifted, because by default SIGXFSZ ends the process.
  sigaction(SIGXFSZ, &ignore, &before);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard limit keeps its value, since a process without
  // privileges could not raise it again. The limit applies to the whole process, so files are best
  // inspected after f has returned.
  small.rlim_cur = 16;
  const bool set = setrlimit(RLIMIT_FSIZE, &small) == 0;
  if (set) f();
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &before, nullptr);
  return set;
}

TEST(TextWriteFileAtomic, FailedWriteLeavesTempAndTarget) {
  TempDir dir;
  const fs::path target = dir / "profile.json";
  writeFile(target, "old");
  // Make the write itself fail.
  bool ok = true;
  // ok starts as true, so the false seen below can only come from the call. The old target
  // survives, while the temporary file is left in place.
  ASSERT_TRUE(underSmallFileLimit([&] { ok = writeFileAtomic(target, std::string(1000, 'x')); }));
  EXPECT_FALSE(ok);
  EXPECT_EQ(readFile(target), "old");
  EXPECT_TRUE(fs::exists(dir / "profile.json.tmp"));
}

// Nothing already at the name is replaced, not even a dangling link; a write
// that fails part way leaves no half file behind.
TEST(TextWriteNewFile, NeverReplacesAndLeavesNoHalfFile) {
  TempDir dir;
  const fs::path target = dir / "copy";
  bool taken = true;
  // taken starts as true to prove that a success resets it.
  ASSERT_TRUE(writeNewFile(target, std::string("a\0b", 3), &taken));
  EXPECT_FALSE(taken);
  EXPECT_EQ(readFile(target), std::string("a\0b", 3));
  EXPECT_FALSE(writeNewFile(target, "other", &taken));
  EXPECT_TRUE(taken);
  EXPECT_EQ(readFile(target), std::string("a\0b", 3));
  fs::create_symlink(dir / "nowhere", dir / "link");
  // The link's target doesn't exist, yet the name counts as taken, and the link isn't followed to
  // create "nowhere".
  EXPECT_FALSE(writeNewFile(dir / "link", "x", &taken));
  EXPECT_TRUE(taken);
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  // A missing folder is a failure too, but one where the name isn't taken, so callers can tell the
  // two apart.
  EXPECT_FALSE(writeNewFile(dir / "nope" / "copy", "x", &taken));
  EXPECT_FALSE(taken);

  bool ok = true;
  ASSERT_TRUE(underSmallFileLimit([&] { ok = writeNewFile(dir / "big", std::string(1000, 'x'), &taken); }));
  EXPECT_FALSE(ok);
  EXPECT_FALSE(taken);
  // Unlike writeFileAtomic, which leaves its temporary file after a failed write, this function
  // removes what it began.
  EXPECT_FALSE(fs::exists(dir / "big"));
}

TEST(TextSetProfileField, MissingFileGetsOneMember) {
  TempDir dir;
  const fs::path p = dir / "profile.json";
  ASSERT_TRUE(setProfileField(p, "name", JsonValue("Ana")));
  JsonValue doc;
  ASSERT_TRUE(JsonValue::parse(readFile(p), doc));
  ASSERT_TRUE(doc.isObject());
  EXPECT_EQ(doc.asObject().size(), 1u);
  EXPECT_EQ(doc.get("name").str(), "Ana");
  // The file holds the pretty dump and nothing more, not even an extra line end.
  EXPECT_EQ(readFile(p), doc.dump(true, 0));
}

TEST(TextSetProfileField, KeepsOtherMembersAndReplacesTheKey) {
  TempDir dir;
  const fs::path p = dir / "profile.json";
  writeFile(p, R"({"zeta": [1, 2], "name": "Ana", "port": 17777})");
  // One call replaces an existing member and the next adds a new one, so three members become
  // four. The path is given once as a string and once as a path.
  ASSERT_TRUE(setProfileField(p.string(), "name", JsonValue("Beto")));
  ASSERT_TRUE(setProfileField(p, "color", JsonValue(3)));
  JsonValue doc;
  ASSERT_TRUE(JsonValue::parse(readFile(p), doc));
  EXPECT_EQ(doc.get("name").str(), "Beto");
  EXPECT_EQ(doc.get("port").numberOr(0), 17777);
  EXPECT_EQ(doc.get("color").numberOr(0), 3);
  EXPECT_EQ(doc.get("zeta").asArray().size(), 2u);
  EXPECT_EQ(doc.asObject().size(), 4u);
  // Sorted keys, pretty form.
  EXPECT_LT(readFile(p).find("\"color\""), readFile(p).find("\"zeta\""));
  EXPECT_NE(readFile(p).find('\n'), std::string::npos);
}

TEST(TextSetProfileField, RefusesFilesThatAreNotAnObject) {
  // An empty file is refused rather than treated like a missing one, and so is a valid object
  // followed by other text.
  const std::string contents[] = {"[1, 2, 3]", "{\"name\": ", "", "\"text\"", "{} trailing"};
  for (const std::string& c : contents) {
    TempDir dir;
    const fs::path p = dir / "profile.json";
    writeFile(p, c);
    EXPECT_FALSE(setProfileField(p, "name", JsonValue("Ana"))) << c;
    EXPECT_EQ(readFile(p), c);
    // With no temporary file in sight, the refusal comes before any writing or leaves no trace of
    // it.
    EXPECT_FALSE(fs::exists(dir / "profile.json.tmp")) << c;
  }
}

TEST(TextSetProfileField, UnreadablePathIsNotTreatedAsMissing) {
  TempDir dir;
  const fs::path p = dir / "profile.json";
  // A folder at the path exists but can't be read as a file, so starting a fresh profile there
  // would be wrong.
  fs::create_directory(p);
  writeFile(p / "keep", "x");
  EXPECT_FALSE(setProfileField(p, "name", JsonValue("Ana")));
  EXPECT_EQ(readFile(p / "keep"), "x");
}

// Every protection test gets its own key folder: never the user's real key.
class TextProtect : public ::testing::Test {
protected:
  TempDir config;
  // Members are built in the order they are declared, so config has to stand above env, whose
  // initializer calls config.str().
  ScopedEnv env{"XDG_CONFIG_HOME", config.str()};
  fs::path keyPath() const { return config.path() / "velmora" / "protect.key"; }
};

TEST_F(TextProtect, RoundTripMakesAPrivateKey) {
  const std::string secret = "mi clave de la casa: ñandú \x01\x02";
  const std::string sealed = protectText(secret);
  ASSERT_EQ(sealed.rfind("dpapi:", 0), 0u) << sealed;
  EXPECT_EQ(sealed.find("ñandú"), std::string::npos);
  EXPECT_EQ(unprotectText(sealed), secret);
  // Nonce, ciphertext and tag.
  EXPECT_EQ(base64Decode(sealed.substr(6)).size(), 12 + secret.size() + 16);
  // A fresh nonce each time.
  EXPECT_NE(protectText(secret), sealed);

  struct stat st {};
  // lstat does not follow links, so the regular-file check below would fail for a link that leads
  // to a regular file.
  ASSERT_EQ(lstat(keyPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  ASSERT_EQ(lstat(keyPath().parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The key is made once and kept.
  const std::string key = readFile(keyPath());
  protectText("again");
  EXPECT_EQ(readFile(keyPath()), key);
  // No temporary key files are left behind.
  size_t files = 0;
  // Only the key itself may be in the folder, so the count must be one.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(keyPath().parent_path())) ++files;
  EXPECT_EQ(files, 1u);
}

TEST_F(TextProtect, PrefixRules) {
  EXPECT_EQ(protectText(""), "");
  // Text without the exact lower-case prefix, colon included, comes back unchanged. With the
  // prefix, anything that can't be opened gives an empty string; "!!!!" decodes to no bytes at
  // all.
  EXPECT_EQ(unprotectText("plain text"), "plain text");
  EXPECT_EQ(unprotectText("dpapi"), "dpapi");
  EXPECT_EQ(unprotectText("DPAPI:abcd"), "DPAPI:abcd");
  EXPECT_EQ(unprotectText(""), "");
  EXPECT_EQ(unprotectText("dpapi:"), "");
  EXPECT_EQ(unprotectText("dpapi:!!!!"), "");
  // Unprotecting never makes a key.
  EXPECT_FALSE(fs::exists(keyPath()));
}

TEST_F(TextProtect, TamperedOrForeignTextGivesEmpty) {
  const std::string sealed = protectText("secreto");
  ASSERT_FALSE(sealed.empty());
  std::vector<uint8_t> blob = base64Decode(sealed.substr(6));
  // Flipping one bit of each byte in turn reaches nonce, ciphertext and tag; for the seven letters
  // here that is 12 + 7 + 16 = 35 positions.
  for (size_t i = 0; i < blob.size(); ++i) {
    std::vector<uint8_t> bad = blob;
    bad[i] ^= 0x01;
    EXPECT_EQ(unprotectText("dpapi:" + base64Encode(bad.data(), bad.size())), "") << i;
  }
  blob.pop_back();
  EXPECT_EQ(unprotectText("dpapi:" + base64Encode(blob.data(), blob.size())), "");

  // Another user's key (another key folder) cannot open it.
  TempDir other;
  ScopedEnv env2("XDG_CONFIG_HOME", other.str());
  // Opening fails first because the new folder has no key, then again once protectText has put a
  // different key there.
  EXPECT_EQ(unprotectText(sealed), "");
  ASSERT_FALSE(protectText("x").empty());
  EXPECT_EQ(unprotectText(sealed), "");
}

TEST_F(TextProtect, UnusableKeyFileNeverGivesClearText) {
  fs::create_directories(keyPath().parent_path());
  // Five bytes are not a 32-byte key. Sealing must give an empty string instead of the clear text,
  // and the file must not be replaced.
  writeFile(keyPath(), "short");
  EXPECT_EQ(protectText("secreto"), "");
  EXPECT_EQ(readFile(keyPath()), "short");

  fs::remove(keyPath());
  TempDir elsewhere;
  // The linked file has the right length, so its size can't be what makes the key unusable.
  writeFile(elsewhere / "key", std::string(32, 'k'));
  fs::create_symlink(elsewhere / "key", keyPath());
  EXPECT_EQ(protectText("secreto"), "");
}

TEST_F(TextProtect, ConcurrentFirstUseAgreesOnOneKey) {
  constexpr int kThreads = 8;
  // The vector has its full size before the threads start and each thread writes only its own
  // element, so no lock is needed; the results are read after all joins.
  std::vector<std::string> sealed(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&sealed, i] { sealed[i] = protectText("t" + std::to_string(i)); });
  for (auto& t : threads) t.join();
  // Had two threads kept different keys, texts sealed with the losing one would not open here.
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(unprotectText(sealed[i]), "t" + std::to_string(i));
}

} // namespace
} // namespace vl
