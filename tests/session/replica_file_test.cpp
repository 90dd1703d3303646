// The member's replica file: the 10 s throttle, the save at stop, a failed
// write that keeps its change for later.

#include "tests/session/session_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vl::test {
namespace {

// A failed parse is not reported. Callers then read the default they pass for each field, which
// lets the live test poll for a file that is not written yet.
JsonValue readDoc(const std::filesystem::path& p) {
  JsonValue doc;
  JsonValue::parse(readFile(p), doc);
  return doc;
}

// Builds the host's message for one placed prop, as text that can go straight into onWsText. A
// different id adds a prop to the replica; the kind and y are the same for all.
std::string propSet(const std::string& id, float x) {
  JsonValue m;
  m["type"] = "PROP_SET";
  m["prop"]["id"] = id;
  m["prop"]["kind"] = "planta";
  m["prop"]["x"] = x;
  m["prop"]["y"] = 500;
  return m.dump();
}

// The session is prepared but never started. Tests hand it the host's messages through onWsText
// and call saveReplica themselves, so each write happens at a known reading of the clock.
class ReplicaFileTest : public ::testing::Test {
protected:
  ReplicaFileTest() : manager(clock.clock()) {
    manager.prepare(sessionConfig(dir, 7744, "me", "Yo"));
    // Has to name the same file as statePath in sessionConfig, or the checks would look at a path
    // the session never writes.
    file = dir / "house_state.json";
  }
  TempDir dir;
  ManualClock clock;
  HostManager manager;
  std::filesystem::path file;
};

TEST_F(ReplicaFileTest, WrittenAtMostEveryTenSecondsWithTheLatestStamp) {
  manager.onWsText(R"({"type":"WELCOME","sessionId":3,"snapshot":{"savedAt":0}})");
  manager.saveReplica(false);
  EXPECT_FALSE(std::filesystem::exists(file)); // a host save time of 0 leaves nothing to save

  manager.onWsText(propSet("p1", 100));
  // The stamp belongs to the moment of the change. The clock has not moved since the save that
  // wrote nothing, yet the next one goes through, so an empty save does not start the throttle.
  const int64_t first = clock.unixMs();
  manager.saveReplica(false);
  ASSERT_TRUE(std::filesystem::exists(file));
  JsonValue doc = readDoc(file);
  EXPECT_EQ(readInt64(doc, "savedAt", 0), first);
  EXPECT_EQ(doc.get("props").asArray().size(), 1u);
  EXPECT_EQ(readInt32(doc, "mapVersion", 0), 2);

  clock.advance(3000);
  manager.onWsText(propSet("p2", 200));
  const int64_t second = clock.unixMs();
  manager.saveReplica(false);
  // 3000 + 6999 = 9999 ms after the first write, so this save is still held back and the file
  // keeps its first stamp. One more millisecond reaches the 10 s.
  clock.advance(6999);
  manager.saveReplica(false);
  EXPECT_EQ(readInt64(readDoc(file), "savedAt", 0), first);
  clock.advance(1);
  manager.saveReplica(false);
  doc = readDoc(file);
  // The file carries the time of the second change, 7 s before it was written, not the time of
  // writing. A member's copy can so be compared with the host's by the age of its content.
  EXPECT_EQ(readInt64(doc, "savedAt", 0), second);
  EXPECT_EQ(doc.get("props").asArray().size(), 2u);
  // Zero means that no change is waiting to be saved.
  EXPECT_EQ(manager.changeStampMs.load(), 0);
}

TEST_F(ReplicaFileTest, FailedWriteKeepsItsChangeForTheNextSave) {
  // The parent folder does not exist, so the write fails; creating it later lets the same path
  // succeed.
  manager.config.statePath = (dir / "no-such-folder" / "house_state.json").string();
  manager.onWsText(propSet("p1", 100));
  const int64_t stamp = manager.changeStampMs.load();
  ASSERT_NE(stamp, 0);
  manager.saveReplica(true);
  EXPECT_EQ(manager.changeStampMs.load(), stamp);
  std::filesystem::create_directory(dir / "no-such-folder");
  // The forced save ignores the throttle, and the clock has not moved. No new message arrives
  // between the two saves either, so the stamp found in the file must be the one kept from the
  // failed attempt.
  manager.saveReplica(true);
  EXPECT_EQ(readInt64(readDoc(manager.config.statePath), "savedAt", 0), stamp);
  EXPECT_EQ(manager.changeStampMs.load(), 0);
}

// A change is pending and both saves are forced, so each time only the condition under test can
// stop the write. The path is cleared before the second save because hosting is off again by then.
TEST_F(ReplicaFileTest, HostingOrNoFileNeverWrites) {
  manager.onWsText(propSet("p1", 100));
  manager.hosting = true;
  manager.saveReplica(true);
  EXPECT_FALSE(std::filesystem::exists(file));
  manager.hosting = false;
  manager.config.statePath.clear();
  manager.saveReplica(true);
  EXPECT_FALSE(std::filesystem::exists(file));
}

// The member's own house file before the first copy of the host's house
// replaces it: what could not be read, or would not load whole, is kept
// aside first; what is not a file to read is never written this run.
TEST_F(ReplicaFileTest, TheLocalFileIsKeptBeforeTheFirstWrite) {
  HouseState h;
  h.furnishDefault();
  h.ensureDefaultPosters();
  JsonValue lossy = h.savedJson();
  // Still valid JSON, but the chat is text where a list belongs, so the file parses and yet does
  // not load whole.
  lossy["chat"] = "nada";
  const std::string whole = h.savedJson().dump(true);
  struct Case {
    const char* what;
    std::string bytes;
    bool copied;
  };
  const Case cases[] = {{"not JSON", "esto no es JSON", true},
                        {"loses a part", lossy.dump(true), true},
                        {"whole", whole, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the file and the ".corrupt" copy of the case before, which would otherwise make the
    // check for a copy pass by itself.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove_all(e.path());
    writeFile(file, c.bytes);
    // The local file is looked at once per run; resetting the flag makes each case count as a
    // fresh run.
    manager.localFileKept = false;
    testing::internal::CaptureStderr();
    manager.onWsText(propSet("p1", 100));
    manager.saveReplica(true);
    const std::string err = testing::internal::GetCapturedStderr();
    // One prop is the replica's own "p1". The furnished house that was in the file has been
    // replaced, not merged.
    EXPECT_EQ(readDoc(file).get("props").asArray().size(), 1u) << "the replica is written";
    const std::filesystem::path kept = file.string() + ".corrupt";
    EXPECT_EQ(std::filesystem::exists(kept), c.copied);
    if (c.copied) {
      EXPECT_TRUE(readFile(kept) == c.bytes);
      EXPECT_NE(err.find(kept.string()), std::string::npos) << err;
      // The notice for the user gives the bare file name, while the error output above has the
      // full path. Taking the notices empties the list, so each case sees only its own.
      EXPECT_EQ(manager.takeNotices(),
                std::vector<std::string>{std::string(c.what == std::string("not JSON")
                                                         ? "La casa guardada estaba dañada"
                                                         : "La casa guardada no se cargó entera") +
                                         ": guardé una copia en house_state.json.corrupt"});
    } else {
      EXPECT_EQ(err, "");
      EXPECT_TRUE(manager.takeNotices().empty());
    }
  }
  // Here the path holds something that cannot be read as a file, so there is nothing to copy aside
  // and the session must leave it untouched.
  for (const InTheWay kind : {InTheWay::Folder, InTheWay::Pipe, InTheWay::Unreadable}) {
    SCOPED_TRACE(nameOf(kind));
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove_all(e.path());
    putInTheWay(file, kind);
    manager.replicaBlocked = false;
    manager.localFileKept = false;
    testing::internal::CaptureStderr();
    // Two rounds, each with a new change and a forced save. One line of error output and one
    // notice in total show that the block is remembered after the first attempt and not reported
    // again.
    for (int i = 0; i < 2; ++i) {
      manager.onWsText(propSet("p" + std::to_string(i), 100));
      manager.saveReplica(true);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(stillInTheWay(file, kind));
    // Not even the temporary file may be left beside the blocked path.
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
    EXPECT_EQ(manager.takeNotices().size(), 1u);
  }
}

// Runs a started session against a real server, so the saves come from the session's own loop and
// from stop, not from calls in the test.
TEST(ReplicaFileLive, SavedAfterJoiningAndOnceMoreAtStop) {
  TempDir dir;
  const uint16_t port = freeLoopbackPortRun(3);
  ScriptedHost host(port);
  JsonValue snap;
  snap["savedAt"] = 1234.0;
  host.setSnapshot(snap);
  ASSERT_TRUE(host.started);
  ManualClock clock;
  HostManager m(clock.clock());
  HostConfig cfg = sessionConfig(dir, port, "me", "Yo");
  cfg.autoHost = false;
  cfg.discoveryPort = 0;
  cfg.voicePort = 0;
  m.start(cfg);
  const auto file = dir / "house_state.json";
  // The host's save time is written soon after joining.
  ASSERT_TRUE(waitFor([&] { return readInt64(readDoc(file), "savedAt", 0) == 1234; }));
  JsonValue change;
  JsonValue::parse(propSet("p9", 300), change);
  ASSERT_TRUE(host.sendToLast(change));
  // Without this wait, stop could come before the prop has arrived and there would be no change to
  // write.
  ASSERT_TRUE(waitFor([&] { return m.getStateCopy().props.size() == 1; }));
  // The throttle holds it back (the clock does not move); stop writes it.
  m.stop();
  const JsonValue doc = readDoc(file);
  // The prop's arrival replaces the host's 1234 with the time of the change, which equals the
  // present reading because the manual clock never moved.
  EXPECT_EQ(readInt64(doc, "savedAt", 0), clock.unixMs());
  ASSERT_EQ(doc.get("props").asArray().size(), 1u);
  EXPECT_EQ(readString(doc.get("props").asArray()[0], "id"), "p9");
}

} // namespace
} // namespace vl::test
