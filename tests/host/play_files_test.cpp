/*
 * Sends uploads, requests, deletions, sounds and emotes to the play server and compares what they
 * leave behind in the house's library, in the folder on disk and in the outgoing messages. A
 * file's id is the hash of its content, so the helpers build small pictures and clips whose size
 * or fill byte makes them the same file or a different one. An upload stores bytes and lists them;
 * a listed file whose bytes are absent is asked for from everybody and filled in by whoever has
 * it. Refusals are silent, so a test sees them as no message, no save and no new file.
 */
#include "tests/host/play_test_support.h"

#include "model/file_store.h"
#include "model/text.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vl {
namespace {

namespace fs = std::filesystem;
using test::PlayRig;

// A PNG head the store's check reads (magic, width, height), padded to size.
std::vector<uint8_t> png(uint32_t w, uint32_t h, size_t size = 64, uint8_t fill = 0) {
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  // Width and height follow as four bytes each, highest byte first: 1025 becomes 00 00 04 01. The
  // head is then 24 bytes long, so a smaller size would cut into it.
  for (uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
  b.resize(size, fill);
  return b;
}

// A clip is a four-byte mark and then blocks of 164 bytes: three blocks make 4 + 492 = 496 bytes.
std::vector<uint8_t> clip(size_t blocks, uint8_t fill = 7) {
  std::vector<uint8_t> b = {'V', 'L', 'S', '1'};
  b.resize(4 + 164 * blocks, fill);
  return b;
}

// The session numbers matter: an answer to one member is recognised by them, while 0 stands for
// everybody.
struct FileRig : PlayRig {
  FileRig() {
    start();
    addMember("u1", "Ana", 1);
    addMember("u2", "Beto", 2);
    addMember("u3", "Caro", 3);
    addMember("h", "Host", 4, true);
  }
  fs::path folder() const { return dir.path() / "files"; }
  // The error code makes a folder that does not exist count as zero files instead of throwing.
  size_t filesOnDisk() const {
    std::error_code ec;
    size_t n = 0;
    for (auto it = fs::directory_iterator(folder(), ec); !ec && it != fs::directory_iterator(); ++it) ++n;
    return n;
  }
  // The hash and the sharer in the message are false on purpose. The server has to work out the
  // hash from the bytes and take the sender as sharer.
  void put(uint32_t session, const std::string& user, const std::string& kind,
           const std::vector<uint8_t>& bytes, const std::string& name = "x") {
    JsonValue m;
    m["kind"] = kind;
    m["name"] = name;
    m["hash"] = "ffffffffffffffffffffffffffffffff";
    m["by"] = "someone-else";
    m["data"] = base64Encode(bytes.data(), bytes.size());
    play.onFile(session, user, "FILE_PUT", m);
  }
  // Serves the requests that name a file by its hash; the data is added only for those that bring
  // bytes along.
  void file(uint32_t session, const std::string& user, const std::string& type, const std::string& hash,
            const std::vector<uint8_t>* bytes = nullptr) {
    JsonValue m;
    m["hash"] = hash;
    if (bytes) m["data"] = base64Encode(bytes->data(), bytes->size());
    play.onFile(session, user, type, m);
  }
};

TEST(PlayFiles, SharedPictureAndClipAreListedAndServed) {
  FileRig rig;
  const auto picture = png(32, 16);
  const auto sound = clip(3);
  rig.put(1, "u1", "prop", picture, "  Cuadro  ");
  rig.put(1, "u1", "sound", sound, "Risa");
  const auto lists = rig.ofType("LIBRARY");
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0].session, 0u);
  const JsonValue doc = lists[1].json();
  const JsonValue& lib = doc.get("library");
  ASSERT_EQ(lib.asArray().size(), 2u);
  SharedFile first = SharedFile::fromJson(lib.asArray()[0]);
  // The hash comes from the content, not from the row of f's that the upload claimed.
  EXPECT_EQ(first.hash, FileStore::hashOf(picture));
  EXPECT_EQ(first.name, "Cuadro");
  EXPECT_EQ(first.by, "u1");
  EXPECT_EQ(first.kind, "prop");
  EXPECT_EQ(SharedFile::fromJson(lib.asArray()[1]).hash, FileStore::hashOf(sound));
  EXPECT_EQ(rig.saves, 2);
  EXPECT_EQ(rig.house.library.size(), 2u);
  EXPECT_EQ(rig.filesOnDisk(), 2u);

  rig.clear();
  rig.file(2, "u2", "FILE_GET", first.hash);
  const auto data = rig.take();
  ASSERT_EQ(data.size(), 1u);
  // The bytes go only to the member who asked.
  EXPECT_EQ(data[0].session, 2u);
  EXPECT_EQ(data[0].type(), "FILE_DATA");
  EXPECT_EQ(data[0].json().get("hash").str(), first.hash);
  EXPECT_EQ(base64Decode(data[0].json().get("data").str()), picture);
  EXPECT_EQ(rig.violations, 0);
}

TEST(PlayFiles, RefusedUploadsLeaveNothingOnDisk) {
  FileRig rig;
  struct Case {
    const char* what;
    const char* kind;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> notPng = png(8, 8);
  // One wrong byte in the magic is enough for a refusal, although the rest of the head is valid.
  notPng[1] = 'X';
  const Case cases[] = {
      {"not a PNG", "image", notPng},
      {"too wide", "image", png(1025, 8)},
      {"zero high", "prop", png(8, 0)},
      {"one byte over the limit", "image", png(8, 8, 524289)},
      {"601 blocks", "sound", clip(601)},
      {"a picture as a sound", "sound", png(8, 8)},
      {"unknown kind", "poster", png(8, 8)},
      {"empty", "image", {}},
  };
  for (const Case& c : cases) {
    rig.put(1, "u1", c.kind, c.bytes);
    EXPECT_TRUE(rig.take().empty()) << c.what;
    // Checked after each case, so that a file left behind is reported with the case that left it.
    EXPECT_EQ(rig.filesOnDisk(), 0u) << c.what;
  }
  EXPECT_EQ(rig.saves, 0);

  // The largest accepted sizes: 524288 bytes (512 * 1024) for a picture and 600 blocks for a clip.
  // The cases above go one beyond each.
  rig.put(1, "u1", "image", png(8, 8, 524288));
  rig.put(1, "u1", "sound", clip(600));
  EXPECT_EQ(rig.ofType("LIBRARY").size(), 2u) << "exactly at the limits";
}

TEST(PlayFiles, NamesAreTrimmedAndCut) {
  FileRig rig;
  // Twenty two-byte letters.
  std::string long40;
  for (int i = 0; i < 20; ++i) long40 += "ñ";
  ASSERT_EQ(long40.size(), 40u);
  const std::pair<std::string, std::string> cases[] = {
      {"  Foto  ", "Foto"}, {"   ", "Sin nombre"}, {"", "Sin nombre"}, {long40, long40.substr(0, 32)}};
  // Each upload gets its own fill byte and so its own hash. The same bytes again would replace the
  // earlier entry instead of adding one.
  uint8_t fill = 1;
  for (const auto& [given, stored] : cases) {
    rig.put(1, "u1", "image", png(4, 4, 64, fill++), given);
    EXPECT_EQ(rig.house.library.back().name, stored) << given;
  }
  // A cut that would split a letter stops before it.
  std::string odd = "a" + long40;
  rig.put(1, "u1", "image", png(4, 4, 64, fill++), odd);
  // The limit is 32 bytes, not letters. The "a" and fifteen two-byte letters take 31, and the next
  // letter would need bytes 32 and 33, so it is left out whole.
  EXPECT_EQ(rig.house.library.back().name, odd.substr(0, 31));
}

TEST(PlayFiles, GetChecksTheIdAndAsksEverybodyWhenMissing) {
  FileRig rig;
  const std::string missing(32, 'a');
  // An id has exactly 32 characters and no capitals. Anything else gets no answer and, above all,
  // is not passed on to the other members as a wanted file.
  for (const std::string& bad : {std::string(32, 'A'), std::string(31, 'a'), std::string(33, 'a'),
                                std::string("../../etc/passwd")}) {
    rig.file(1, "u1", "FILE_GET", bad);
    EXPECT_TRUE(rig.take().empty()) << bad;
  }
  rig.file(1, "u1", "FILE_GET", missing);
  const auto sent = rig.take();
  ASSERT_EQ(sent.size(), 1u);
  // The request goes to everybody, since any member may still have the bytes and offer them with
  // FILE_HAVE.
  EXPECT_EQ(sent[0].session, 0u);
  EXPECT_EQ(sent[0].text, R"({"hash":")" + missing + R"(","type":"FILE_WANT"})");
}

TEST(PlayFiles, HaveStoresOnlyWhatTheLibraryWants) {
  FileRig rig;
  const auto picture = png(10, 10);
  SharedFile entry;
  entry.hash = FileStore::hashOf(picture);
  entry.kind = "image";
  // The entry is listed while its bytes are not on disk, the one state in which an offer is
  // wanted.
  rig.house.library.push_back(entry);

  const auto other = png(11, 11);
  // Three offers fail: bytes whose hash no entry has, a picture sent under another picture's hash,
  // and a clip sent under a picture's hash.
  rig.file(2, "u2", "FILE_HAVE", FileStore::hashOf(other), &other);
  rig.file(2, "u2", "FILE_HAVE", entry.hash, &other);
  const auto sound = clip(1);
  rig.file(2, "u2", "FILE_HAVE", entry.hash, &sound);
  EXPECT_TRUE(rig.take().empty());
  EXPECT_EQ(rig.filesOnDisk(), 0u);

  rig.file(2, "u2", "FILE_HAVE", entry.hash, &picture);
  auto sent = rig.take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].text, R"({"hash":")" + entry.hash + R"(","type":"FILE_READY"})");
  // The bytes are there now, so a second offer is dropped and nobody is told again.
  rig.file(2, "u2", "FILE_HAVE", entry.hash, &picture);
  EXPECT_TRUE(rig.take().empty());
  rig.file(3, "u3", "FILE_GET", entry.hash);
  EXPECT_EQ(rig.ofType("FILE_DATA").size(), 1u);
  // Filling in bytes changes no entry, so there is nothing to save.
  EXPECT_EQ(rig.saves, 0);
}

TEST(PlayFiles, FullKindRefusesAndRemovesOnlyBytesThisUploadMade) {
  FileRig rig;
  // These 120 entries fill the image kind without any bytes on disk. Each hash is the number in 32
  // hex digits, 5 being 31 zeros and a 5, and the buffer has one more place for the end mark.
  for (int i = 0; i < 120; ++i) {
    SharedFile f;
    f.kind = "image";
    char h[33];
    std::snprintf(h, sizeof h, "%032x", i);
    f.hash = h;
    rig.house.library.push_back(f);
  }
  // Bytes that were already there (a piece of furniture uses them) stay.
  const auto used = png(5, 5);
  const std::string usedId = rig.play.files.write(used);
  HouseProp prop;
  prop.id = "p1";
  // Furniture made from a picture names it by the hash after the colon, which is how the server
  // can tell that the bytes are in use.
  prop.kind = "u1x1f:" + usedId;
  rig.house.props.push_back(prop);
  // So does a picture the library holds as another kind; its entry too.
  const auto asProp = png(6, 6);
  SharedFile propEntry;
  propEntry.kind = "prop";
  propEntry.hash = rig.play.files.write(asProp);
  rig.house.library.push_back(propEntry);
  ASSERT_EQ(rig.filesOnDisk(), 2u);

  rig.put(1, "u1", "image", png(7, 7));
  // The content is already on disk for the furniture, and in the next line for the prop entry.
  // Cleaning up after these refusals must not take away what others still use.
  rig.put(1, "u1", "image", used);
  rig.put(1, "u1", "image", asProp);
  EXPECT_TRUE(rig.take().empty());
  EXPECT_EQ(rig.saves, 0);
  EXPECT_EQ(rig.filesOnDisk(), 2u) << "only the new picture's bytes went";
  EXPECT_TRUE(rig.play.files.has(usedId));
  // The 120 images and the one prop, as before.
  EXPECT_EQ(rig.house.library.size(), 121u);
  EXPECT_EQ(rig.house.library.back().hash, propEntry.hash) << "a refusal removes no entry";

  rig.put(1, "u1", "sound", clip(2));
  EXPECT_EQ(rig.ofType("LIBRARY").size(), 1u) << "another kind still has room";
  EXPECT_EQ(rig.filesOnDisk(), 3u);
}

TEST(PlayFiles, DeleteRemovesEntryFurnitureAndBytes) {
  FileRig rig;
  const auto picture = png(20, 20);
  rig.put(1, "u1", "prop", picture);
  const std::string id = FileStore::hashOf(picture);
  for (const char* p : {"a", "b"}) {
    HouseProp prop;
    prop.id = p;
    prop.kind = "u2x1w:" + id;
    rig.house.props.push_back(prop);
  }
  HouseProp plant;
  plant.id = "c";
  plant.kind = "planta";
  rig.house.props.push_back(plant);
  rig.clear();
  // The upload has saved already, so the deletion is measured from here.
  const int saves = rig.saves;

  rig.file(3, "u3", "FILE_DEL", id);
  rig.file(3, "u3", "FILE_DEL", std::string(32, '0'));
  EXPECT_TRUE(rig.take().empty()) << "neither the sharer nor the host";
  EXPECT_EQ(rig.saves, saves);

  rig.file(1, "u1", "FILE_DEL", id);
  const auto sent = rig.take();
  // The furniture goes first, one message a piece, and then the shorter library. All of it costs a
  // single save.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].text, R"({"propId":"a","type":"PROP_DEL"})");
  EXPECT_EQ(sent[1].text, R"({"propId":"b","type":"PROP_DEL"})");
  EXPECT_EQ(sent[2].text, R"({"library":[],"type":"LIBRARY"})");
  ASSERT_EQ(rig.house.props.size(), 1u);
  EXPECT_EQ(rig.house.props[0].id, "c");
  EXPECT_EQ(rig.saves, saves + 1);
  EXPECT_EQ(rig.filesOnDisk(), 0u) << "nothing uses the bytes any more";

  // The host member may delete somebody else's file.
  rig.put(2, "u2", "sound", clip(1));
  rig.clear();
  // Building the clip again gives the same bytes and so the same id.
  rig.file(4, "h", "FILE_DEL", FileStore::hashOf(clip(1)));
  EXPECT_EQ(rig.ofType("LIBRARY").size(), 1u);
  EXPECT_TRUE(rig.house.library.empty());
  EXPECT_EQ(rig.violations, 0);
}

TEST(PlayFiles, ReSharingTheSameContentMovesItsEntryToTheEnd) {
  FileRig rig;
  const auto a = png(3, 3);
  rig.put(1, "u1", "image", a, "uno");
  rig.put(1, "u1", "image", png(4, 4), "dos");
  rig.put(2, "u2", "image", a, "otra vez");
  // Same content, same id: the entry is replaced, not doubled. It takes the new name and the new
  // sharer and moves behind "dos", and the disk still holds two files.
  ASSERT_EQ(rig.house.library.size(), 2u);
  EXPECT_EQ(rig.house.library[1].name, "otra vez");
  EXPECT_EQ(rig.house.library[1].by, "u2");
  EXPECT_EQ(rig.filesOnDisk(), 2u);
}

TEST(PlayFiles, SoundsAreLimitedPerMember) {
  FileRig rig;
  const auto picture = png(9, 9);
  const auto sound = clip(2);
  rig.put(1, "u1", "image", picture);
  rig.put(1, "u1", "sound", sound);
  rig.clear();
  // Sends a sound as a given member; the id is either a built-in name or the hash of a shared
  // clip.
  auto play = [&](const std::string& user, const std::string& id) {
    JsonValue m;
    m["id"] = id;
    rig.play.onSound(user, m);
  };
  play("u1", "bocina");
  rig.manual.advance(500);
  // Half a second after the first sound this one is too early, while u2 has a time of their own.
  // At 900 ms u1 may play again, so an attempt that came too early does not lengthen the wait.
  play("u1", "moneda");
  play("u2", "laser");
  rig.manual.advance(400);
  play("u1", "aplausos");
  const auto sent = rig.take();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].text, R"({"from":"u1","id":"bocina","type":"SOUND"})");
  EXPECT_EQ(sent[1].text, R"({"from":"u2","id":"laser","type":"SOUND"})");
  EXPECT_EQ(sent[2].text, R"({"from":"u1","id":"aplausos","type":"SOUND"})");

  // A refused id still takes the member's time.
  rig.manual.advance(1000);
  // The id belongs to a picture, so no sound goes out, but the wait starts anew. That is why the
  // valid "bocina" 500 ms later is refused as well.
  play("u1", FileStore::hashOf(picture));
  rig.manual.advance(500);
  play("u1", "bocina");
  EXPECT_TRUE(rig.take().empty());
  rig.manual.advance(800);
  play("u1", FileStore::hashOf(sound));
  EXPECT_EQ(rig.ofType("SOUND").size(), 1u);
  rig.manual.advance(800);
  play("u1", "Bocina");
  // The count includes the clip's message from before, so staying at 1 means that nothing was
  // added.
  EXPECT_EQ(rig.ofType("SOUND").size(), 1u);
  EXPECT_EQ(rig.violations, 0);
}

TEST(PlayFiles, EmotesFromTheTableOrEmptyReachEverybody) {
  FileRig rig;
  for (const char* e : {"cumbia", "", "Cumbia", "desmayo", "bailar"}) {
    JsonValue m;
    m["emote"] = e;
    rig.play.onEmote("u1", m);
  }
  rig.play.onEmote("u1", JsonValue(JsonValue::Object{}));
  const auto sent = rig.take();
  // Six messages go in and four come out. "Cumbia" is among the refused ones, as "desmayo" follows
  // directly after the empty emote: names must match in case.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].text, R"({"emote":"cumbia","id":"u1","type":"EMOTE"})");
  EXPECT_EQ(sent[1].text, R"({"emote":"","id":"u1","type":"EMOTE"})");
  EXPECT_EQ(sent[2].text, R"({"emote":"desmayo","id":"u1","type":"EMOTE"})");
  EXPECT_EQ(sent[3].session, 0u);
  EXPECT_EQ(rig.saves, 0);
}

} // namespace
} // namespace vl
