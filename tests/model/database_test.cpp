/*
 * Runs the chat history and play-time store against real SQLite files in temporary folders.
 * Messages go in through saveMessages and come back through paged queries or search, and played
 * minutes are summed into a ranking. The helpers take the database mutex around prepared
 * statements, while the other operations are called directly. Further tests cover a library that
 * can't be used, switching between files, and use from several threads.
 */
#include "model/database.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace vl {
namespace {

// Builds a message with an id that must not survive storage: rows read back carry 0 instead of 77.
ChatMessage msg(const std::string& channel, int64_t ts, const std::string& authorId,
                const std::string& author, const std::string& text, bool edited = false) {
  ChatMessage m;
  m.id = 77; // not stored
  m.channel = channel;
  m.ts = ts;
  m.authorId = authorId;
  m.author = author;
  m.text = text;
  m.edited = edited;
  return m;
}

// Keeps the order of the list, so comparing the result also checks the sorting.
std::vector<std::string> texts(const std::vector<ChatMessage>& list) {
  std::vector<std::string> out;
  for (const auto& m : list) out.push_back(m.text);
  return out;
}

// Returns the newest messages strictly older than the given time, newest first. The values are
// bound by position, so their order has to match the statement: channel, time, limit.
std::vector<ChatMessage> olderPage(Database& db, const std::string& channel, int64_t below, int limit) {
  std::lock_guard lock(db.mutex());
  return db.messages(Database::kOlderPage, {channel, below, int64_t{limit}});
}

// Each call adds one minute, the last bound value, to the member's total for that game and day.
void playedMinute(Database& db, const std::string& user, const std::string& name, const std::string& game,
                  int64_t day) {
  std::lock_guard lock(db.mutex());
  db.run(Database::kPlayedMinute, {user, name, game, day, int64_t{1}});
}

TEST(Database, MessagesComeBackInPagesAndUpdateInPlace) {
  test::TempDir dir;
  Database db;
  db.open((dir / "house.db").string());
  ASSERT_TRUE(db.isOpen());

  std::vector<ChatMessage> batch;
  // Message mN gets the time 1000 + N, so texts and times can be checked against each other: m0 is
  // at 1000 and m149 at 1149.
  for (int i = 0; i < 150; ++i) batch.push_back(msg("general", 1000 + i, "u1", "Ana", "m" + std::to_string(i)));
  batch.push_back(msg("memes", 1100, "u2", "Bea", "elsewhere"));
  db.saveMessages(batch);

  // The bound itself is excluded: below 1100 lie m0 to m99, and the page takes the top 60 of them,
  // 1099 down to 1040.
  auto page = olderPage(db, "general", 1100, 60);
  ASSERT_EQ(page.size(), 60u);
  EXPECT_EQ(page.front().ts, 1099);
  EXPECT_EQ(page.back().ts, 1040);
  // Passing the last time of one page as the next bound neither repeats nor skips a row here,
  // because the times in this channel are all different. The 40 left are m39 to m0.
  page = olderPage(db, "general", page.back().ts, 60);
  ASSERT_EQ(page.size(), 40u);
  EXPECT_EQ(page.front().text, "m39");
  EXPECT_EQ(page.back().text, "m0");
  EXPECT_EQ(page.back().id, 0u);

  // Values are bound, never spliced into the statement text.
  const std::string tricky = "it's ñandú'); DROP TABLE messages; --";
  db.saveMessages({msg("general", 5000, "u'1", "O'Hara", tricky)});
  page = olderPage(db, "general", 5001, 1);
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0].channel, "general");
  EXPECT_EQ(page[0].authorId, "u'1");
  EXPECT_EQ(page[0].author, "O'Hara");
  EXPECT_EQ(page[0].text, tricky);
  EXPECT_FALSE(page[0].edited);

  // Seen again: one row; only text and the edited flag change.
  db.saveMessages({msg("general", 5000, "u'1", "Renamed", "fixed", true)});
  // Saving identical content again must be harmless too, not only saving a change.
  db.saveMessages({msg("general", 5000, "u'1", "Renamed", "fixed", true)});
  page = olderPage(db, "general", 5001, 10);
  ASSERT_EQ(page.size(), 10u);
  EXPECT_EQ(page[0].text, "fixed");
  EXPECT_TRUE(page[0].edited);
  EXPECT_EQ(page[0].author, "O'Hara");
  // The next row is the newest of the first batch, which shows that the repeated saves left no
  // second row at 5000.
  EXPECT_EQ(page[1].ts, 1149);

  // Same millisecond: one row per author; the later text wins.
  db.saveMessages({msg("clips", 7000, "a", "A", "first"), msg("clips", 7000, "a", "A", "second"),
                   msg("clips", 7000, "b", "B", "other")});
  EXPECT_EQ(texts(olderPage(db, "clips", 7001, 10)).size(), 2u);
  EXPECT_EQ(db.search("second", 10).size(), 1u);
  // The replaced text must no longer be found, so an update has to reach whatever search reads.
  EXPECT_TRUE(db.search("first", 10).empty());

  // Channel, time and author id pick the row; the author name and text passed here differ from the
  // stored ones and must not matter.
  db.removeMessage(msg("clips", 7000, "a", "ignored", "ignored"));
  EXPECT_EQ(texts(olderPage(db, "clips", 7001, 10)), std::vector<std::string>{"other"});
  db.removeMessage(msg("clips", 7000, "nobody", "", ""));
  EXPECT_EQ(olderPage(db, "clips", 7001, 10).size(), 1u);
}

TEST(Database, SearchTakesWildcardsLiterally) {
  test::TempDir dir;
  Database db;
  db.open((dir / "house.db").string());
  ASSERT_TRUE(db.isOpen());
  db.saveMessages({msg("general", 1, "u1", "Ana", "50% off"), msg("general", 2, "u1", "Ana", "500 off"),
                   msg("general", 3, "u1", "Ana", "a_b"), msg("general", 4, "u1", "Ana", "axb"),
                   msg("general", 5, "u1", "Ana", "back\\slash"), msg("general", 6, "u1", "Ana", "backslash"),
                   msg("general", 7, "u2", "Zoë_X", "Hola MUNDO"), msg("memes", 8, "u3", "Bea", "mundial")});
  struct Case {
    const char* query;
    std::vector<std::string> found; // newest first
  };
  // Taken as a wildcard, "%" would return all eight rows and "a_b" would also find "axb". Each
  // query is looked for in both the text and the author name.
  const Case cases[] = {
      {"50%", {"50% off"}},
      {"%", {"50% off"}},
      {"a_b", {"a_b"}},
      {"_", {"Hola MUNDO", "a_b"}}, // the author "Zoë_X" matches too
      {"\\", {"back\\slash"}},
      {"k\\s", {"back\\slash"}},
      {"mund", {"mundial", "Hola MUNDO"}}, // ASCII letters fold
      {"zoË", {}},                          // other letters do not
      {"zo", {"Hola MUNDO"}},               // by author
      {"off", {"500 off", "50% off"}},
      {"", {"mundial", "Hola MUNDO", "backslash", "back\\slash", "axb", "a_b", "500 off", "50% off"}},
      {"nothing", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(texts(db.search(c.query, 50)), c.found) << c.query;
  EXPECT_EQ(texts(db.search("", 3)), (std::vector<std::string>{"mundial", "Hola MUNDO", "backslash"}));
  // The outer percent signs match anywhere in the text, and those typed by the user are escaped.
  // The backslash has to be escaped as well, or it would act on the character after it. SQLite's
  // LIKE has no escape character unless the statement names one, so pattern and statement must
  // agree on it.
  EXPECT_EQ(Database::likePattern("a%b_c\\d"), "%a\\%b\\_c\\\\d%");
}

TEST(Database, PlayedMinutesAddUpAndRankTheLastSevenDays) {
  test::TempDir dir;
  Database db;
  db.open((dir / "house.db").string());
  ASSERT_TRUE(db.isOpen());
  // Days are plain day numbers, so a week is simple subtraction.
  const int64_t today = 20500;
  for (int i = 0; i < 3; ++i) playedMinute(db, "u1", "Ana", "Sumo", today);
  playedMinute(db, "u1", "Ana Z", "Sumo", today - 6); // newest name of that row
  playedMinute(db, "u1", "Ana", "Sumo", today - 7);   // outside the week
  for (int i = 0; i < 5; ++i) playedMinute(db, "u2", "Bea", "Fútbol", today - 1);
  playedMinute(db, "u2", "Bea", "Sumo", today);
  playedMinute(db, "u3", "Ana", "Sumo", today); // same name, another member: its own row

  // The first day is included, so today - 6 covers seven days. u1 gets 3 + 1 = 4 minutes, and the
  // minute at today - 7 is left out.
  auto rank = db.mostPlayed(today - 6, 6);
  ASSERT_EQ(rank.size(), 4u);
  EXPECT_EQ(rank[0].name, "Bea");
  EXPECT_EQ(rank[0].game, "Fútbol");
  EXPECT_EQ(rank[0].minutes, 5);
  EXPECT_EQ(rank[1].name, "Ana Z"); // MAX over the group's names
  EXPECT_EQ(rank[1].game, "Sumo");
  EXPECT_EQ(rank[1].minutes, 4);
  // The last two rows tie at one minute, so only their minutes are checked, not their order.
  EXPECT_EQ(rank[2].minutes, 1);
  EXPECT_EQ(rank[3].minutes, 1);
  EXPECT_EQ(db.mostPlayed(today - 6, 2).size(), 2u);
  // One day more brings in the older minute and lifts u1 to 5, level with Bea's 5, so the second
  // row holds 5 whichever of them comes first.
  EXPECT_EQ(db.mostPlayed(today - 7, 6)[1].minutes, 5);
}

TEST(Database, MissingLibraryOrEntryPointLeavesHistoryOff) {
  test::TempDir dir;
  // The second has no SQLite entry points at all.
  for (const char* lib : {"libvelmora-no-such-sqlite.so.0", "libc.so.6"}) {
    SCOPED_TRACE(lib);
    Database db(lib);
    db.open((dir / "off.db").string());
    EXPECT_FALSE(db.isOpen());
    db.open((dir / "off.db").string()); // no second attempt, no crash
    db.saveMessages({msg("general", 1, "u", "A", "x")});
    db.removeMessage(msg("general", 1, "u", "A", "x"));
    EXPECT_TRUE(db.search("x", 10).empty());
    EXPECT_TRUE(db.mostPlayed(0, 6).empty());
    // Running a statement directly must also do nothing when the database never opened, since the
    // helper doesn't check isOpen.
    playedMinute(db, "u", "A", "Sumo", 1);
    EXPECT_TRUE(olderPage(db, "general", 100, 60).empty());
    // The library has to be found usable before the file is touched, so a failed start leaves no
    // empty database behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "off.db"));
  }
}

TEST(Database, ReopeningSwitchesFilesAndKeepsWhatWasStored) {
  test::TempDir dir;
  const std::string a = (dir / "house.db").string(), b = (dir / "invitado.db").string();
  {
    // The inner scope destroys this database before the file is opened again below, so the row
    // found there must come from disk.
    Database db;
    db.open(a);
    db.saveMessages({msg("general", 1, "u", "Ana", "kept")});
    db.open(""); // does nothing: still on the first file
    EXPECT_EQ(db.search("kept", 5).size(), 1u);
    db.open(b);
    // The second file must not show rows of the first, so switching has to replace the connection
    // completely.
    EXPECT_TRUE(db.search("kept", 5).empty());
    db.open(a);
    EXPECT_EQ(db.search("kept", 5).size(), 1u);
  }
  Database again;
  again.open(a);
  EXPECT_EQ(texts(again.search("kept", 5)), std::vector<std::string>{"kept"});
  // A folder where the file should be: history stays off.
  Database bad;
  bad.open(dir.str());
  EXPECT_FALSE(bad.isOpen());
}

TEST(Database, HoldingTheLockAcrossOperationsDoesNotDeadlock) {
  test::TempDir dir;
  Database db;
  db.open((dir / "house.db").string());
  ASSERT_TRUE(db.isOpen());
  {
    // The calls below run while this thread already holds the mutex. If they lock it themselves,
    // it has to be a lock that its owner can take again; a plain std::mutex would hang here.
    std::lock_guard lock(db.mutex());
    db.saveMessages({msg("general", 1, "u", "Ana", "inside")});
    EXPECT_EQ(db.search("inside", 5).size(), 1u);
    EXPECT_TRUE(db.mostPlayed(0, 6).empty());
  }
  // Writers on two threads while a third reads: every row lands once.
  std::thread w1([&] {
    for (int i = 0; i < 100; ++i) db.saveMessages({msg("general", 1000 + i, "w1", "W1", "t1")});
  });
  // Uses the same channel and times as the first writer. Only the author id keeps the rows apart,
  // so neither writer may overwrite the other's.
  std::thread w2([&] {
    for (int i = 0; i < 100; ++i) db.saveMessages({msg("general", 1000 + i, "w2", "W2", "t2")});
  });
  // The results are dropped; the searches are only there to overlap with the writes.
  std::thread r([&] {
    for (int i = 0; i < 50; ++i) db.search("t", 10);
  });
  // All three threads use the database by reference, so they must finish before the counts are
  // taken and before it is destroyed.
  w1.join();
  w2.join();
  r.join();
  EXPECT_EQ(db.search("t1", 1000).size(), 100u);
  EXPECT_EQ(db.search("t2", 1000).size(), 100u);
}

} // namespace
} // namespace vl
