// The command-line walk and the overrides of one run.

#include "shell/command_line.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vl {
namespace {

namespace fs = std::filesystem;

// Checks how arguments become launch options in steps: the raw arguments are filtered for valid
// UTF-8, parsed into a CommandLine, and applied over existing options, with the profile path
// looked up in the current folder and then beside the program. The tables build their input here,
// where a program name always fills the first slot because parsing expects it, so the options
// under test start at index 1.
std::vector<std::string> argv(std::initializer_list<const char*> rest) {
  std::vector<std::string> out{"velmora"};
  for (const char* a : rest) out.emplace_back(a);
  return out;
}

TEST(CommandLine, WalkTable) {
  // Taken from the same lookup the parser uses, because the result depends on the folder the tests
  // run from.
  const std::string defProfile = resolveConfigPath("config/profile.json");
  struct Case {
    std::vector<std::string> args;
    bool smoke;
    std::string qaDir;
    std::string name;
    std::string color;
    // -1 means no port was given. Text without digits gives 0 instead, so "--port abc" stays
    // distinguishable from a missing option, and " 42x" gives 42.
    int32_t port;
  };
  const Case cases[] = {
      {argv({}), false, "", "", "", -1},
      {argv({"--smoke-test"}), true, "", "", "", -1},
      {argv({"--qa-dump", "out", "--smoke-test"}), true, "out", "", "", -1},
      {argv({"--qa-dump", ""}), false, "", "", "", -1},
      {argv({"--name", "Ana", "--color", "#FF0000", "--port", "8000"}), false, "", "Ana", "#FF0000",
       8000},
      // A value option takes the next argument whatever it looks like.
      {argv({"--name", "--color"}), false, "", "--color", "", -1},
      {argv({"--name", "--smoke-test"}), false, "", "--smoke-test", "", -1},
      // Standing last, it is ignored.
      {argv({"--smoke-test", "--name"}), true, "", "", "", -1},
      {argv({"--port"}), false, "", "", "", -1},
      // Repeats keep the last value.
      {argv({"--name", "A", "--name", "B", "--port", "1", "--port", "2"}), false, "", "B", "", 2},
      // Unknown and differently cased arguments are skipped, and so is their
      // would-be value.
      {argv({"-name", "X", "--Name", "Y", "--smoke", "extra", "--color", "azul"}), false, "", "", "azul",
       -1},
      {argv({"--smoke-test=1", "SMOKE", "--qa-dump"}), false, "", "", "", -1},
      // The port as atoi reads it.
      {argv({"--port", "abc"}), false, "", "", "", 0},
      {argv({"--port", " 42x"}), false, "", "", "", 42},
      {argv({"--port", "-7"}), false, "", "", "", -7},
      {argv({"--port", "99999999999999999999"}), false, "", "", "", INT32_MAX},
  };
  for (const Case& c : cases) {
    std::string joined;
    // Brackets keep empty arguments and the spaces inside them visible when a row fails.
    for (const std::string& a : c.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    const CommandLine cl = parseCommandLine(c.args);
    EXPECT_EQ(cl.smoke, c.smoke);
    EXPECT_EQ(cl.qaDir, c.qaDir);
    EXPECT_EQ(cl.nameOverride, c.name);
    EXPECT_EQ(cl.colorOverride, c.color);
    EXPECT_EQ(cl.portOverride, c.port);
    // No row passes --profile, so the default path must come through whatever else is parsed.
    EXPECT_EQ(cl.profilePath, defProfile);
  }
}

TEST(CommandLine, ProfilePathIsResolved) {
  test::TempDir dir;
  const fs::path existing = dir / "mine.json";
  test::writeFile(existing, "{}");
  EXPECT_EQ(parseCommandLine(argv({"--profile", existing.c_str()})).profilePath, existing.string());
  // Nothing there and nothing beside the program: kept as given.
  EXPECT_EQ(parseCommandLine(argv({"--profile", "no/such/profile.json"})).profilePath,
            "no/such/profile.json");
  EXPECT_EQ(parseCommandLine(argv({"--profile", "a.json", "--profile", existing.c_str()})).profilePath,
            existing.string());
}

// Nothing here changes the current folder, so these expectations need it to have no "config" of
// its own; otherwise the local match would win over the one in the program folder.
TEST(CommandLine, ResolveConfigPathPrefersHereThenTheProgramFolder) {
  test::TempDir here;
  test::TempDir exe;
  fs::create_directories(exe / "config");
  test::writeFile(exe / "config" / "profile.json", "{}");
  const std::string exeDir = exe.str();
  const std::string rel = "config/profile.json";
  // Relative to the current folder first: a path that does not exist here
  // is found beside the program.
  EXPECT_EQ(resolveConfigPathIn(rel, exeDir), (exe.path() / rel).string());
  // Nothing there yet: where its folder is, here first, then beside the
  // program; a bare name stays here.
  EXPECT_EQ(resolveConfigPathIn("config/rules.json", exeDir), (exe.path() / "config/rules.json").string());
  fs::create_directories(here / "config");
  // Made relative to the current folder to take the same route as a typed path. Only its folder
  // exists, not rules.json, and the program folder has a "config" too, so getting the path back
  // unchanged shows that the local folder wins.
  const fs::path hereRel = fs::relative(here.path(), fs::current_path()) / "config" / "rules.json";
  EXPECT_EQ(resolveConfigPathIn(hereRel.string(), exeDir), hereRel.string());
  EXPECT_EQ(resolveConfigPathIn("missing/rules.json", exeDir), "missing/rules.json");
  EXPECT_EQ(resolveConfigPathIn("rules.json", exeDir), "rules.json");
  const fs::path abs = here / "p.json";
  test::writeFile(abs, "{}");
  EXPECT_EQ(resolveConfigPathIn(abs.string(), exeDir), abs.string());
  // A folder counts as something that exists.
  EXPECT_EQ(resolveConfigPathIn("config", exeDir), (exe.path() / "config").string());
  EXPECT_EQ(resolveConfigPathIn("", exeDir), "");
  EXPECT_EQ(resolveConfigPathIn(rel, ""), rel);
}

TEST(CommandLine, ExeDirIsTheFolderOfThisProgram) {
  const fs::path d = getExeDir();
  EXPECT_TRUE(d.is_absolute()) << d;
  // Tied to the name of the test executable: renaming that target means changing this string.
  EXPECT_TRUE(fs::exists(d / "vl_shell_tests")) << d;
}

TEST(CommandLine, ArgumentsThatAreNotUtf8BecomeEmpty) {
  char prog[] = "velmora";
  // The literal is split because a hex escape takes in every hex digit that follows, and the "a"
  // of "and" is one.
  char good[] = "\xC3\xB1" "and\xC3\xBA";
  char stray[] = "a\x80z";
  // A two-byte form of "/", which UTF-8 allows only as a single byte.
  char overlong[] = "\xC0\xAF";
  // Encodes U+D800, a surrogate half, which is not valid in UTF-8.
  char surrogate[] = "\xED\xA0\x80";
  // The first two bytes of a three-byte sequence, ending before the third.
  char cut[] = "x\xE2\x82";
  char* args[] = {prog, good, stray, overlong, surrogate, cut};
  const std::vector<std::string> out = argumentsFromMain(6, args);
  // A bad argument is emptied whole, not removed, so the ones after it keep their positions and an
  // option's value cannot shift.
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0], "velmora");
  EXPECT_EQ(out[1], "ñandú");
  for (size_t i = 2; i < out.size(); ++i) EXPECT_EQ(out[i], "") << i;
}

TEST(CommandLine, OverridesTable) {
  struct Case {
    std::vector<std::string> args;
    // A name override is also appended to the id, so "U" with "Ana" becomes "U-Ana"; a colour or
    // port leaves the id alone.
    std::string userId;
    std::string name;
    std::string color;
    uint16_t port;
    // An accepted port moves discovery to the next one: 8000 gives 8001. That is why 65534 is the
    // highest accepted, since 65535 would need 65536, which does not fit in 16 bits; the row keeps
    // 9000 and 0.
    uint16_t discovery;
    bool showSetup;
  };
  const Case cases[] = {
      {argv({}), "U", "Jugador", "#4EA8DE", 9000, 0, true},
      {argv({"--name", "Ana"}), "U-Ana", "Ana", "#4EA8DE", 9000, 0, false},
      {argv({"--color", "#000000"}), "U", "Jugador", "#000000", 9000, 0, true},
      {argv({"--port", "8000"}), "U", "Jugador", "#4EA8DE", 8000, 8001, true},
      {argv({"--port", "1"}), "U", "Jugador", "#4EA8DE", 1, 2, true},
      {argv({"--port", "65534"}), "U", "Jugador", "#4EA8DE", 65534, 65535, true},
      {argv({"--port", "65535"}), "U", "Jugador", "#4EA8DE", 9000, 0, true},
      {argv({"--port", "0"}), "U", "Jugador", "#4EA8DE", 9000, 0, true},
      {argv({"--port", "-1"}), "U", "Jugador", "#4EA8DE", 9000, 0, true},
      {argv({"--port", "abc"}), "U", "Jugador", "#4EA8DE", 9000, 0, true},
      {argv({"--port", "70000"}), "U", "Jugador", "#4EA8DE", 9000, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] + " " + c.args.back() : "none");
    AppLaunchOptions o;
    // Name and colour are left at the defaults of AppLaunchOptions, which is where "Jugador" and
    // "#4EA8DE" in the table come from.
    o.userId = "U";
    o.port = 9000;
    o.discoveryPort = 0;
    o.showSetup = true;
    applyOverrides(o, parseCommandLine(c.args));
    EXPECT_EQ(o.userId, c.userId);
    EXPECT_EQ(o.name, c.name);
    EXPECT_EQ(o.color, c.color);
    EXPECT_EQ(o.port, c.port);
    EXPECT_EQ(o.discoveryPort, c.discovery);
    EXPECT_EQ(o.showSetup, c.showSetup);
    // The voice port keeps following the TCP port.
    EXPECT_EQ(o.effectiveVoicePort(), c.port <= 65533 ? c.port + 2 : 0);
  }
}

} // namespace
} // namespace vl
