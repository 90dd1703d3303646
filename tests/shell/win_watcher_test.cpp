// Presence detection over a fake desktop: rule files, the foreground
// program, games among the processes, music titles, idle time, the order
// of the checks and the play-time bookings.

#include "shell/win_watcher.h"

#include "model/json.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace vl {
namespace {

namespace fs = std::filesystem;

// The pid the fake desktop reports as this program's own. The windows and programs in these tests
// have pids below 100, so it can't match one of them by chance.
constexpr int32_t kOwn = 1000;

class Presence : public ::testing::Test {
protected:
  test::TempDir dir;
  test::FakeDesktop fake;
  // Built from the fake before SetUp runs, so fake has to be declared first. The tests go on
  // changing the fake's fields between calls, and each detection has to see the values of that
  // moment.
  WinWatcher watcher{fake.desktop()};
  // Handed to detect by reference and kept from one call to the next, as a running program would
  // keep it. The starting text matches no program used here, so a change shows.
  std::string foreground = "antes";

  void SetUp() override { fake.ownPid = kOwn; }

  // Loads add to the rules the watcher already holds, so the order of calls decides which file
  // wins for the same process.
  void rulesFile(const std::string& name, const std::string& text) {
    test::writeFile(dir / name, text);
    watcher.loadRules((dir / name).string());
  }
  // A window listed top first, of a process with that executable name.
  void window(int32_t pid, const std::string& exe, const std::string& title) {
    // The window itself carries just the pid. The watcher learns the program's name by asking the
    // desktop for that pid, so a test that skips this entry would have a nameless window.
    fake.exes[pid] = exe;
    DesktopWindow w;
    w.id = static_cast<uint64_t>(pid);
    w.pid = pid;
    w.title = title;
    // Appended, so the first call gives the topmost window. This neither brings the window to the
    // front (activePid) nor puts its program among the running ones (processes); tests set those
    // themselves.
    fake.windows.push_back(w);
  }
  PresenceDetection detect(const PresenceSettings& s = {}) { return watcher.detect(s, foreground); }
};

TEST_F(Presence, RuleFilesFillDefaultsAndLaterOnesReplace) {
  // Seven entries give four rules: the empty process, the entry without one and the bare string
  // are dropped, and the rest still load. Names are matched in lower case without ".exe", so
  // "Juego.EXE" serves both spellings below.
  rulesFile("rules.json", R"({"rules": [
      {"process": "Juego.EXE", "game": "X"},
      {"process": "editor.exe", "room": "estudio"},
      {"process": "chat", "label": "Charlando", "room": 7, "game": false},
      {"process": ""}, {"game": "sin proceso"}, "not an object",
      {"process": "tapado", "game": "viejo"}]})");
  // "tapado.exe" and the earlier "tapado" come down to the same name, so this rule takes the old
  // one's place and the count stays at four.
  rulesFile("games.json", R"({"rules": [{"process": "tapado.exe", "game": "nuevo", "room": "bed3"}]})");
  // The closing brace is missing. The whole file is ignored, its well-formed rule included, and
  // the rules loaded before it stay.
  rulesFile("broken.json", R"({"rules": [{"process": "roto", "game": "R"}])");
  rulesFile("notalist.json", R"({"rules": {"process": "raro", "game": "R"}})");

  // What a rule leaves out is filled in: the room becomes Living, and the label "Jugando " plus
  // the game, or "Activo" when there is no game either.
  struct Case {
    std::string process;
    RoomId room;
    std::string label, game;
  } cases[] = {
      {"juego", RoomId::Living, "Jugando X", "X"},
      {"juego.exe", RoomId::Living, "Jugando X", "X"},
      {"editor", RoomId::Study, "Activo", ""},
      {"chat", RoomId::Living, "Charlando", ""}, // values that are no texts take the defaults
      {"tapado", static_cast<RoomId>(8), "Jugando nuevo", "nuevo"},
  };
  // Also the check on "raro" from notalist.json: a rule taken from there would make five.
  EXPECT_EQ(watcher.rules.size(), std::size(cases) - 1); // one rule serves juego and juego.exe
  for (const Case& c : cases) {
    const WinWatcher::Rule* r = watcher.ruleFor(c.process);
    ASSERT_NE(r, nullptr) << c.process;
    EXPECT_EQ(r->room, c.room) << c.process;
    EXPECT_EQ(r->label, c.label) << c.process;
    EXPECT_EQ(r->game, c.game) << c.process;
  }
  EXPECT_EQ(watcher.ruleFor(""), nullptr);
  // With the extension removed nothing is left, so this counts as an empty name.
  EXPECT_EQ(watcher.ruleFor(".exe"), nullptr);
  EXPECT_EQ(watcher.ruleFor("roto"), nullptr);
  // A file that does not exist is no reason to forget the rules already loaded.
  watcher.loadRules((dir / "missing.json").string());
  EXPECT_EQ(watcher.rules.size(), std::size(cases) - 1); // one rule serves juego and juego.exe
}

// The detection's order: deafened, music, idle, foreground and games, then
// the sharing switches.
TEST_F(Presence, DetectionFollowsItsOrder) {
  rulesFile("rules.json", R"({"rules": [
      {"process": "navegador.exe", "label": "Mirando videos"},
      {"process": "juego.exe", "game": "X"},
      {"process": "otro", "game": "Y"}]})");
  window(50, "spotify", "Artista - Tema - Spotify");
  window(60, "navegador", "Videos");
  fake.exes[70] = "juego";
  fake.exes[80] = "otro";
  fake.processes = {80, 70, 60, 50}; // the system's order: "otro" comes first

  // The settings read: deafened, idle limit in seconds, games shared, music shared. The expected
  // values read: label, music, game, away. A limit of 300 is reached at exactly 300000 ms; 299999
  // ms is still active.
  struct Case {
    std::string what;
    int32_t active;
    uint32_t idleMs;
    PresenceSettings s;
    PresenceDetection want;
  } cases[] = {
      {"a rule's label with a game in the background", 60, 0, {}, {"Mirando videos", "Artista - Tema", "Y", false}},
      {"the game in the foreground wins", 70, 0, {}, {"Jugando X", "Artista - Tema", "X", false}},
      {"no rule in front", 50, 0, {}, {"Jugando Y", "Artista - Tema", "Y", false}},
      {"no foreground window", 0, 0, {}, {"Jugando Y", "Artista - Tema", "Y", false}},
      {"deafened looks at nothing", 70, 999999, {true, 300, true, true}, {"Sin audio / Cocina", "", "", false}},
      {"deafened without sharing games", 70, 0, {true, 300, false, true}, {"En casa", "", "", false}},
      {"idle: music yes, game no", 70, 300000, {false, 300, true, true}, {"AFK en el sillón", "Artista - Tema", "", true}},
      {"idle even without sharing games", 70, 300000, {false, 300, false, false}, {"AFK en el sillón", "", "", true}},
      {"just under the idle time", 70, 299999, {false, 300, true, true}, {"Jugando X", "Artista - Tema", "X", false}},
      {"games not shared", 60, 0, {false, 300, false, true}, {"En casa", "Artista - Tema", "", false}},
      {"music not shared", 70, 0, {false, 300, true, false}, {"Jugando X", "", "X", false}},
  };
  // In the first case pid 60 is in front. Its rule has a label but no game, so the label is
  // "Mirando videos" while the game comes from the background: "Y", because pid 80 leads the
  // process list, although the rule for "X" stands earlier in the file. With pid 70 in front, "X"
  // wins over that order. With games not shared, even the browser's own label gives way to "En
  // casa".
  for (const Case& c : cases) {
    fake.activePid = c.active;
    fake.idleMs = c.idleMs;
    const PresenceDetection d = detect(c.s);
    EXPECT_EQ(d.label, c.want.label) << c.what;
    EXPECT_EQ(d.music, c.want.music) << c.what;
    EXPECT_EQ(d.game, c.want.game) << c.what;
    EXPECT_EQ(d.afk, c.want.afk) << c.what;
  }
}

// foregroundProgram keeps the last program in front that was neither the
// desktop shell nor this program, with the name as read.
TEST_F(Presence, ForegroundProgramSkipsTheShellAndThisProgram) {
  // Pid 99 is left out on purpose: a window in front whose program name can't be read.
  fake.exes = {{10, "Juego.exe"}, {11, "explorer.exe"}, {12, "explorer"}, {kOwn, "velmora"}};
  // The steps depend on their order. Only the first changes the value, from "antes" to
  // "juego.exe"; each later one must leave it standing. The name is in lower case but keeps its
  // extension, unlike the names rules are matched by.
  const struct {
    int32_t active;
    std::string want;
  } steps[] = {{10, "juego.exe"}, {11, "juego.exe"}, {12, "juego.exe"}, {kOwn, "juego.exe"},
               {0, "juego.exe"}, {99, "juego.exe"}};
  for (const auto& s : steps) {
    fake.activePid = s.active;
    // The detection itself doesn't matter here, only what it writes to foreground.
    detect();
    EXPECT_EQ(foreground, s.want) << s.active;
  }
}

TEST_F(Presence, MusicTitlesOfTheFourPlayers) {
  // Titles may have 42 bytes. The player's suffix goes first; what is still longer is cut to 39
  // bytes plus "...", which makes 42 again. So sixty letters are shortened, and the 42 letters "d"
  // below pass whole.
  const std::string sixty(60, 'a');
  // "ñ" (two bytes) across the 39-byte cut is dropped whole.
  const std::string split = std::string(38, 'b') + "\xC3\xB1" + std::string(10, 'c');
  // Spotify's title counts only if it has an " - " between artist and song, which rules out its
  // idle titles and "Solo un titulo". The other three players give whatever is left without their
  // own name, and nothing if the title is just that name. A program outside the four gives
  // nothing, however much its title looks like a song.
  const struct {
    std::string exe, title, want;
  } cases[] = {
      {"spotify", "Spotify Premium", ""},
      {"spotify", "Spotify", ""},
      {"spotify", "AngleHiddenWindow", ""},
      {"spotify", "Artista - Tema - Spotify", "Artista - Tema"},
      {"Spotify.exe", "  Artista - Tema  ", "Artista - Tema"},
      {"spotify", "Solo un titulo", ""},
      {"vlc", "VLC media player", ""},
      {"vlc", "pelicula.mkv - VLC media player", "pelicula.mkv"},
      {"vlc", sixty + " - VLC media player", std::string(39, 'a') + "..."},
      {"vlc", split, std::string(38, 'b') + "..."},
      {"vlc", std::string(42, 'd'), std::string(42, 'd')},
      {"foobar2000", "Tema [foobar2000]", "Tema"},
      {"foobar2000", "foobar2000", ""},
      {"musicbee", "Tema - MusicBee", "Tema"},
      {"musicbee", "MusicBee", ""},
      {"rhythmbox", "Artista - Tema", ""},
  };
  for (const auto& c : cases) {
    // The first window with music wins, so one left from the previous case would answer for this
    // one.
    fake.windows.clear();
    window(20, c.exe, c.title);
    EXPECT_EQ(watcher.nowPlaying(fake.windows), c.want) << c.exe << " " << c.title;
  }
}

TEST_F(Presence, FirstWindowWithMusicWinsTopFirst) {
  window(30, "vlc", "");                   // no title
  window(31, "spotify", "Spotify Free");   // nothing playing
  window(32, "firefox", "A - B - Spotify"); // not a player
  window(33, "musicbee", "Primero - MusicBee");
  window(34, "spotify", "Segundo - Tema");
  EXPECT_EQ(watcher.nowPlaying(fake.windows), "Primero");
  fake.windows.clear();
  EXPECT_EQ(watcher.nowPlaying(fake.windows), "");
}

TEST_F(Presence, NoDesktopMeansNothingFound) {
  // Built without a desktop: detect must cope with having nobody to ask, fall back to "En casa"
  // and leave the caller's foreground alone.
  WinWatcher bare;
  std::string fg = "x";
  const PresenceDetection d = bare.detect({}, fg);
  EXPECT_EQ(d.label, "En casa");
  EXPECT_EQ(d.music, "");
  EXPECT_EQ(fg, "x");
}

TEST_F(Presence, AddingAGameWritesTheGamesFile) {
  // The games file lives beside the rules file, under a fixed name. It does not exist yet; addGame
  // creates it.
  const fs::path games = gamesPathFor(dir / "rules.json");
  EXPECT_EQ(games, dir / "games.json");

  ASSERT_TRUE(watcher.addGame("juego", "Mi Juego", games));
  JsonValue v;
  ASSERT_TRUE(JsonValue::parse(test::readFile(games), v));
  ASSERT_EQ(v.get("rules").asArray().size(), 1u);
  const JsonValue& rule = v.get("rules").asArray()[0];
  EXPECT_EQ(rule.get("process").str(), "juego");
  EXPECT_EQ(rule.get("room").str(), "gaming");
  EXPECT_EQ(rule.get("game").str(), "Mi Juego");
  // The label isn't stored. It is derived from the game when the rule is taken, which is why
  // ruleFor has one below.
  EXPECT_FALSE(rule.has("label"));
  // Found without a loadRules call: addGame puts the rule into the running watcher as well as into
  // the file.
  ASSERT_NE(watcher.ruleFor("juego.exe"), nullptr);
  EXPECT_EQ(watcher.ruleFor("juego")->label, "Jugando Mi Juego");
  EXPECT_EQ(watcher.ruleFor("juego")->room, RoomId::Gaming);

  // Read back next run; the other keys and a "rules" that is no list.
  test::writeFile(games, R"({"mine": 1, "rules": "x"})");
  ASSERT_TRUE(watcher.addGame("otro", "Otro", games));
  ASSERT_TRUE(JsonValue::parse(test::readFile(games), v));
  EXPECT_EQ(v.get("mine").numberOr(0), 1);
  // One rule, not two, although this watcher still knows "juego": addGame adds to what the file
  // holds and doesn't write out the rules in memory. The text under "rules" gives way to a new
  // list, while "mine" survives.
  EXPECT_EQ(v.get("rules").asArray().size(), 1u);
  WinWatcher next;
  next.loadRules(games.string());
  ASSERT_NE(next.ruleFor("otro"), nullptr);
  EXPECT_EQ(next.ruleFor("otro")->game, "Otro");

  // A file of nothing but blanks counts as empty, not as broken JSON.
  test::writeFile(games, "   ");
  ASSERT_TRUE(watcher.addGame("tercero", "T", games));
}

// A games file that is no JSON object, or cannot be read, stays as it was;
// the rule still holds for this run.
TEST_F(Presence, ABrokenGamesFileIsLeftAlone) {
  const fs::path games = dir / "games.json";
  // A list at the top, an object cut short, and valid JSON that is no object: none can take a new
  // rule without losing what is there.
  for (const std::string text : {R"([{"process": "a"}])", R"({"rules": [)", "null"}) {
    test::writeFile(games, text);
    EXPECT_FALSE(watcher.addGame("juego", "J", games)) << text;
    EXPECT_EQ(test::readFile(games), text);
    EXPECT_NE(watcher.ruleFor("juego"), nullptr);
  }
  // The file has to go first, or the directory could not take its name. A directory stands for a
  // games file that exists but can't be read.
  fs::remove(games);
  fs::create_directory(games);
  EXPECT_FALSE(watcher.addGame("juego", "J", games));
  EXPECT_TRUE(fs::is_directory(games));
}

// A games file some of whose rules the watcher cannot take is copied aside,
// byte for byte, before the new rule is written; a whole one is not.
TEST_F(Presence, AGamesFileThatLosesRulesIsCopiedBeforeItIsWrittenOver) {
  const fs::path games = dir / "games.json";
  struct Case {
    const char* text;
    size_t rulesAfter; // the new rule included
  };
  // A "rules" that is no list is replaced, leaving just the new rule. In a list, entries the
  // watcher can't use stay and are counted: two old ones plus the new one make 3. The whole file
  // must stay last, because the loop knows it by its position.
  const Case cases[] = {
      {R"({"rules": {"process": "mio.exe", "game": "Mio"}})", 1},
      {R"({"rules": "mio.exe"})", 1},
      {R"({"rules": [{"process": "mio.exe"}, 7]})", 3},
      {R"({"rules": [{"process": "mio.exe"}, {"game": "sin programa"}]})", 3},
      {R"({"rules": [{"process": ".EXE", "game": "X"}]})", 2},
      {R"({"rules": [{"process": "mio.exe", "game": "Mio"}], "mine": 1})", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Clears the copy from the previous case too; otherwise the last case would find a
    // games.json.corrupt that it did not make.
    for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
    test::writeFile(games, c.text);
    // Compares pointers, not text: true only for the last entry of cases.
    const bool whole = c.text == cases[std::size(cases) - 1].text;
    // Receives the path of the copy and stays empty when none was made, so each case needs a new
    // one.
    fs::path kept;
    ASSERT_TRUE(watcher.addGame("juego", "J", games, &kept));
    JsonValue v;
    ASSERT_TRUE(JsonValue::parse(test::readFile(games), v));
    EXPECT_EQ(v.get("rules").asArray().size(), c.rulesAfter);
    EXPECT_EQ(v.get("rules").asArray().back().get("process").str(), "juego");
    if (whole) {
      EXPECT_TRUE(kept.empty());
      EXPECT_FALSE(fs::exists(dir / "games.json.corrupt"));
    } else {
      EXPECT_EQ(kept, dir / "games.json.corrupt");
      EXPECT_EQ(test::readFile(kept), c.text);
    }
  }
}

// What stands in place of the games file never holds the watcher up; only
// an empty file is written over.
TEST_F(Presence, WhatStandsInPlaceOfTheGamesFileIsLeftAlone) {
  const fs::path games = dir / "games.json";
  for (const test::InTheWay kind : test::kEveryInTheWay) {
    SCOPED_TRACE(test::nameOf(kind));
    test::putInTheWay(games, kind);
    WinWatcher fresh;
    // There is no result to check: the point is that the call returns at all.
    fresh.loadRules(games.string());
    EXPECT_EQ(watcher.addGame("juego", "J", games), kind == test::InTheWay::Empty);
    if (kind != test::InTheWay::Empty) {
      EXPECT_TRUE(test::stillInTheWay(games, kind));
    }
  }
}

TEST(PlayTime, FirstTickOnlyStampsThenOneBookingAMinute) {
  // Zero means no tick yet. The first tick at 70'000 therefore only sets the stamp, though far
  // more than a minute has passed since zero.
  int64_t stamp = 0;
  const struct {
    int64_t now;
    bool due;
    int64_t stampAfter;
  } ticks[] = {{70'000, false, 70'000}, {72'500, false, 70'000}, {129'999, false, 70'000},
               {130'000, true, 130'000}, {190'100, true, 190'100}};
  // At 129'999 only 59'999 ms have passed, so nothing is due and the stamp stays; at 130'000 the
  // minute is full. The stamp then moves to the tick's own time, 190'100 and not 190'000, so a
  // late tick's delay is not carried over.
  for (const auto& t : ticks) {
    EXPECT_EQ(playMinuteDue(stamp, t.now), t.due) << t.now;
    EXPECT_EQ(stamp, t.stampAfter) << t.now;
  }
}

TEST(PlayTime, ThreeBookingsInADayMakeOneRowOfThreeMinutes) {
  test::TempDir dir;
  Database db;
  db.open((dir / "house.db").string());
  ASSERT_TRUE(db.isOpen());
  HouseState house;
  house.users["a"].name = "Ana";
  house.users["a"].game = "X";
  house.users["b"].name = "Beto"; // not playing
  // Days are counted as whole spans of 86'400'000 ms. The first three bookings fall 1, 61 and 121
  // seconds into day 20'000; the last one, exactly on the boundary, already belongs to day 20'001.
  const int64_t day = 20'000;
  const int64_t morning = day * 86'400'000 + 1000;
  bookPlayMinute(db, house, morning);
  house.users["a"].name = "Ana María"; // the newest name is kept
  bookPlayMinute(db, house, morning + 60'000);
  bookPlayMinute(db, house, morning + 120'000);
  bookPlayMinute(db, house, (day + 1) * 86'400'000); // the next day: a row of its own

  int rows = 0;
  {
    // Held until the last row has been read, since the callback runs inside db.run.
    std::lock_guard<std::recursive_mutex> lock(db.mutex());
    db.run("SELECT user,name,game,day,minutes FROM played ORDER BY day", {},
           [&](const Database::Row& r) {
             ++rows;
             EXPECT_EQ(r.text(0), "a");
             EXPECT_EQ(r.text(1), "Ana María");
             EXPECT_EQ(r.text(2), "X");
             // Bookings add up per day: three minutes on the first, one on the next.
             EXPECT_EQ(r.int64(4), r.int64(3) == day ? 3 : 1);
           });
  }
  // Both rows are Ana's; Beto, with no game set, gets none.
  EXPECT_EQ(rows, 2);
}

} // namespace
} // namespace vl
