// Sound clips and pictures: the clip file and its one validity rule, the
// player with its six-clip limit, drops over URI lists, downloads from a
// loopback web server, furniture and banner pictures, and a clip heard end
// to end on a private sound server.

#include "shell/app_window.h"
#include "tests/shell/house_members.h"

#include "drawing/canvas.h"
#include "media/adpcm.h"
#include "media/pulse_device.h"
#include "media/sounds.h"
#include "model/file_store.h"
#include "model/text.h"
#include "shell/file_drop.h"
#include "tests/media/media_test_support.h"
#include "tests/support/http_server.h"
#include "tests/support/pulse_server.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace vl {
namespace {

using test::Member;
using test::TempDir;
namespace fs = std::filesystem;

// Follows sounds and pictures from a file, a drop or a web address to the place they are used. The
// first tests fix the clip format and check that the encoder, the store and the player agree on
// it; later ones go through a connected Member or a two-member House, where imports and downloads
// finish in the background and are polled up to this deadline. The player's clip queue is shared
// with other threads, so it is read under peersMutex. The last test listens to the second member's
// speaker on a private sound server.
constexpr std::chrono::milliseconds kDeadline{10000};

std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A PNG of the size (transparent), written through the canvas.
fs::path writePicture(const fs::path& path, int w, int h) {
  CanvasTarget t = makeImageTarget(w, h, 96);
  EXPECT_TRUE(writePng(t, path));
  return path;
}

// Reads the size from the fixed start of a PNG: 8 bytes of signature, 4 of chunk length and 4 of
// chunk type put the width at 16 and the height at 20. Fewer than 24 bytes gives 0 by 0, which no
// test expects, so a missing picture fails the comparison.
std::pair<uint32_t, uint32_t> pngSize(const std::vector<uint8_t>& b) {
  if (b.size() < 24) return {0, 0};
  auto be32 = [&](size_t at) {
    // PNG numbers are stored high byte first. Each byte is widened before the shift, because 0xFF
    // moved up by 24 does not fit in an int.
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | uint32_t{b[at + 3]};
  };
  return {be32(16), be32(20)};
}

fs::path writeWav(const fs::path& path, const std::vector<int16_t>& samples, uint32_t rate = 16000,
                  uint16_t channels = 1) {
  test::writeFile(path, test::wavBytes(samples, rate, channels));
  return path;
}

// The path goes in without percent escapes, so the file names passed here have to be plain ones.
std::string fileUri(const fs::path& p) { return "file://" + p.string(); }

// Takes peersMutex itself, so the caller must not already hold it.
size_t clipCount(AppWindow& app) {
  std::lock_guard<std::mutex> lock(app.voice.peersMutex);
  return app.voice.clips.size();
}


// --- the clip file ------------------------------------------------------------

TEST(ClipFile, FramesFollowTheSampleCountUpToSixHundred) {
  struct Case {
    size_t samples;
    size_t frames;
  };
  // Frames hold 320 samples and are rounded up, so 321 samples need 2. 192000 fills exactly 600,
  // and 250000 is cut to the same 600.
  const Case cases[] = {{1, 1}, {320, 1}, {321, 2}, {640, 2}, {641, 3}, {192000, 600}, {250000, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples);
    const std::vector<uint8_t> clip = encodeClip(test::tone(440, 16000, c.samples, 8000));
    // Four bytes of magic, then 164 for each frame: 4 of header and 160 holding 320 samples of 4
    // bits. For 321 samples that is 4 + 2 * 164 = 332.
    EXPECT_EQ(clip.size(), 4 + 164 * c.frames);
    EXPECT_EQ(std::string(clip.begin(), clip.begin() + 4), "VLS1");
    std::vector<int16_t> back;
    EXPECT_TRUE(decodeClip(clip, back));
    // Decoding returns whole frames, so the exact length is lost: 321 samples come back as 640.
    EXPECT_EQ(back.size(), 320 * c.frames);
    EXPECT_TRUE(FileStore::isValid("sound", clip));
  }
}

TEST(ClipFile, EachFrameDecodesAloneToItsOwnSamplesAndTheLastIsPaddedWithSilence) {
  // A loud tone, so a coder state that did not carry over would start every
  // frame far from the signal.
  const std::vector<int16_t> in = test::tone(440, 16000, 3 * 320 + 1, 12000);
  const std::vector<uint8_t> clip = encodeClip(in);
  // 3 * 320 + 1 = 961 samples, one more than three frames hold, so a fourth frame exists for a
  // single sample.
  ASSERT_EQ(clip.size(), 4u + 4 * 164);
  EXPECT_EQ(clip[4], 0); // the first frame starts from predictor 0, step 0
  EXPECT_EQ(clip[5], 0);
  EXPECT_EQ(clip[6], 0);
  for (size_t f = 0; f < 4; ++f) {
    SCOPED_TRACE(f);
    std::array<int16_t, 320> out{};
    // Each frame is decoded from its own 164 bytes with nothing passed on from the one before.
    // Frame 3, for example, starts at 4 + 492 = 496.
    adpcm::decodeFrame(clip.data() + 4 + 164 * f, out.data());
    const size_t from = 320 * f;
    // Number of real samples in this frame: 320 for the first three, and 961 - 960 = 1 for the
    // last.
    const size_t have = std::min<size_t>(320, in.size() - from);
    // Frames after the first begin at the signal: their header holds the
    // state the coder reached, not a fresh one.
    const size_t settle = f == 0 ? 160 : 0;
    // The first 160 samples of frame 0 are not compared: it starts at predictor 0 with the
    // smallest step and needs time to catch up with a loud tone. Later frames are held to the
    // limit from their first sample.
    for (size_t i = settle; i < have; ++i) ASSERT_LE(std::abs(out[i] - in[from + i]), 1500) << i;
    if (f == 3) {
      // 1 sample of sound, then 319 of zeros: the coder settles to silence.
      for (size_t i = 200; i < 320; ++i) ASSERT_LE(std::abs(int{out[i]}), 16) << i;
    }
  }
}

TEST(ClipFile, OneValidityRuleForTheFileTheStoreAndThePlayer) {
  // Built by count, since the frame is all zero bytes and a string literal would end at the first
  // one.
  std::string frame(164, '\0');
  auto clip = [&](size_t frames) {
    std::string s = "VLS1";
    for (size_t i = 0; i < frames; ++i) s += frame;
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
    bool valid;
  };
  // The lengths sit on both sides of each limit. One frame is 168 bytes, so 167 and 169 are both
  // refused. The case with 163 extra bytes would still count as 600 frames if the remainder were
  // dropped by division, so it shows that the remainder is checked. "VLS2" has a correct length
  // and fails on the magic alone.
  const Case cases[] = {
      {"one frame", clip(1), true},
      {"600 frames", clip(600), true},
      {"601 frames", clip(601), false},
      {"no frame", "VLS1", false},
      {"empty", "", false},
      {"a byte short of a frame", clip(1).substr(0, 167), false},
      {"a byte past a frame", clip(1) + "x", false},
      {"163 bytes past 600 frames", clip(600) + std::string(163, 'x'), false},
      {"wrong magic", "VLS2" + frame, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int16_t> samples;
    EXPECT_EQ(decodeClip(bytesOf(c.bytes), samples), c.valid);
    EXPECT_EQ(FileStore::isValid("sound", bytesOf(c.bytes)), c.valid);
  }

  // The player: a stored clip plays, anything else is silence.
  test::Offline w;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The player needs the id of a stored file, and the empty case has no content to store.
    if (c.bytes.empty()) continue;
    const std::string id = w.app.session.fileStore.write(bytesOf(c.bytes));
    ASSERT_FALSE(id.empty());
    {
      std::lock_guard<std::mutex> lock(w.app.voice.peersMutex);
      // Emptied for each case so the count below is 1 or 0 for this clip alone. The block gives
      // the lock back before clipCount takes it again.
      w.app.voice.clips.clear();
    }
    w.app.onSoundMessage(id);
    ASSERT_EQ(clipCount(w.app), c.valid ? 1u : 0u);
    if (c.valid) {
      std::lock_guard<std::mutex> lock(w.app.voice.peersMutex);
      // Recomputed from the file size: 168 bytes give (168 - 4) / 164 = 1 frame and 320 samples.
      EXPECT_EQ(w.app.voice.clips[0].samples.size(), 320 * ((c.bytes.size() - 4) / 164));
      EXPECT_EQ(w.app.voice.clips[0].pos, 0u);
    }
  }
}

// --- the player -------------------------------------------------------------------

TEST(SoundPlayer, BuiltInEffectsFirstThenStoredClipsAndSixAtMost) {
  test::Offline w;
  w.app.options.sounds = false; // the chat chime's switch; sounds play anyway
  w.app.publishChatOptions();
  // Seven effects for six places, so the first one, "bocina", must be pushed out and the names
  // compared from index 1.
  const char* names[] = {"bocina", "redoble", "triste", "victoria", "moneda", "laser", "grillos"};
  for (const char* n : names) w.app.onSoundMessage(n);
  {
    std::lock_guard<std::mutex> lock(w.app.voice.peersMutex);
    ASSERT_EQ(w.app.voice.clips.size(), 6u);
    // The oldest left; the others kept their order.
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(w.app.voice.clips[i].samples, sounds::synth(names[i + 1])) << i;
  }
  // Neither an effect nor a stored file: silence.
  w.app.onSoundMessage("nada");
  // Shaped like a file id but stored nowhere. It must not push out a clip that is already queued.
  w.app.onSoundMessage("0123456789abcdef0123456789abcdef");
  EXPECT_EQ(clipCount(w.app), 6u);
  // A stored clip, decoded once before it is queued.
  const std::vector<uint8_t> clip = encodeClip(test::tone(440, 16000, 640, 9000));
  const std::string id = w.app.session.fileStore.write(clip);
  w.app.onSoundMessage(id);
  std::vector<int16_t> want;
  ASSERT_TRUE(decodeClip(clip, want));
  // Locked only from here on, after the last message has been handled, and kept for the three
  // checks.
  std::lock_guard<std::mutex> lock(w.app.voice.peersMutex);
  ASSERT_EQ(w.app.voice.clips.size(), 6u);
  EXPECT_EQ(w.app.voice.clips.back().samples, want);
  // The stored clip was the second one over the limit, so "redoble" has gone too and "triste" is
  // now the oldest.
  EXPECT_EQ(w.app.voice.clips.front().samples, sounds::synth("triste"));
}

// --- drops ----------------------------------------------------------------------

TEST(FileDrops, TheFirstLocalFileOfTheList) {
  struct Case {
    std::vector<std::string> uris;
    std::string path;
  };
  // Entries that are not local files are skipped, not treated as an end to the search, so the web
  // address yields to the PNG after it. Escapes such as %20 are decoded. An empty host or
  // "localhost" means this machine; another host name, or a bare path without the scheme, gives an
  // empty result.
  const Case cases[] = {
      {{"file:///tmp/a.wav", "file:///tmp/b.png"}, "/tmp/a.wav"},
      {{"https://example.com/a.wav", "file:///tmp/b.png"}, "/tmp/b.png"},
      {{"file:///tmp/mi%20foto.PNG"}, "/tmp/mi foto.PNG"},
      {{"file://localhost/tmp/c.ogg"}, "/tmp/c.ogg"},
      {{"file://otra-pc/tmp/c.ogg"}, ""},
      {{"/tmp/no-es-uri.wav"}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    // The last case has no entries, so its first one cannot be used as the label.
    SCOPED_TRACE(c.uris.empty() ? std::string("none") : c.uris[0]);
    EXPECT_EQ(firstLocalFile(c.uris), fs::path(c.path));
  }
}

TEST(FileDrops, AudioByItsLastExtensionAnythingElseAsAPicture) {
  Member a;
  ASSERT_TRUE(a.open("aaaa", "Ana", test::freeLoopbackPortRun(3)));
  ASSERT_TRUE(a.sees({"aaaa"}));
  TempDir files;
  // WAV content under a FLAC name: the extension only decides that this is a sound, and the import
  // still has to read the content.
  const fs::path wav = writeWav(files / "tono.FLAC", test::tone(440, 16000, 4000, 9000));
  const fs::path wav2 = writeWav(files / "campana.wav", test::tone(660, 16000, 4000, 9000));
  const fs::path png = writePicture(files / "silla.PNG", 300, 100);
  const fs::path bare = files / "sinextension";
  test::writeFile(bare, "hola");

  // The import ends in the shared library some time after the drop returns, so the name is polled
  // for.
  auto hasSound = [&](const std::string& name) {
    return test::waitFor([&] {
      for (const SharedFile& f : a.library())
        if (f.kind == "sound" && f.name == name) return true;
      return false;
    }, kDeadline);
  };
  // Clears what a drop may leave behind, so that each check below speaks only for its own drop.
  auto reset = [&] {
    a.app.modal = ModalKind::None;
    a.app.itemPicture.clear();
    std::lock_guard<std::mutex> lock(a.app.toastMutex);
    a.app.toast.clear();
  };

  // Capital extensions are lowered first.
  a.app.onDropFiles({fileUri(png)});
  EXPECT_EQ(a.app.modal, ModalKind::AddItem);
  EXPECT_FALSE(a.app.itemPicture.empty());
  // The longer side is brought down to 256 and the other follows: 100 * 256 / 300 = 85.3, stored
  // as 85.
  EXPECT_EQ(pngSize(a.app.itemPictureBytes), (std::pair<uint32_t, uint32_t>{256, 85}));
  reset();

  // Taken before the drop, to show that the finished import asked for a repaint.
  const int before = a.fake.invalidations;
  a.app.onDropFiles({fileUri(wav)});
  EXPECT_TRUE(hasSound("tono"));
  EXPECT_EQ(a.toast(), "Sonido agregado: tono");
  EXPECT_EQ(a.app.modal, ModalKind::None);
  EXPECT_GT(a.fake.invalidations, before);
  reset();

  // No extension: tried as a picture.
  a.app.onDropFiles({fileUri(bare)});
  EXPECT_EQ(a.toast(), "No pude leer esa imagen");
  EXPECT_EQ(a.app.modal, ModalKind::None);
  reset();

  // Three files: the first only.
  a.app.onDropFiles({fileUri(wav2), fileUri(png), fileUri(bare)});
  EXPECT_TRUE(hasSound("campana"));
  // The PNG was second in the list; had it been used, the dialog would be open.
  EXPECT_EQ(a.app.modal, ModalKind::None);
  EXPECT_TRUE(a.app.itemPicture.empty());
  reset();

  // The wizard, and a session that is not connected, take no drop.
  a.app.wizardOn = true;
  a.app.onDropFiles({fileUri(png)});
  EXPECT_EQ(a.app.modal, ModalKind::None);
  a.app.wizardOn = false;
  a.app.session.stop();
  a.app.onDropFiles({fileUri(png)});
  EXPECT_EQ(a.app.modal, ModalKind::None);
  EXPECT_TRUE(a.app.itemPicture.empty());
  // The toast was cleared by the last reset, so an empty one shows that these drops were ignored
  // without a message.
  EXPECT_EQ(a.toast(), "");
}

// --- downloads ------------------------------------------------------------------

TEST(SoundDownload, TheClipIsNamedFromTheAddressAndFailuresSaySo) {
  struct Case {
    const char* url;
    std::string name;
  };
  // The query and fragment are cut first, then the last path part is taken, then its last
  // extension. The order shows in "x#frag/ment.wav": looking for the last slash first would give
  // "ment" instead of "x". An address ending in a slash leaves an empty name.
  const Case names[] = {
      {"https://a.b/sonidos/bell.mp3?x=1#y", "bell"},
      {"https://a.b/sonidos/", ""},
      {"https://a.b/x/sin-punto", "sin-punto"},
      {"https://a.b/x/v1.2.tar.gz", "v1.2.tar"},
      {"https://a.b/x#frag/ment.wav", "x"},
  };
  for (const Case& c : names) EXPECT_EQ(clipNameOf(c.url), c.name) << c.url;
  // At most 32 bytes, ending on a whole character.
  EXPECT_EQ(clipNameOf("https://a.b/" + std::string(31, 'a') + "\xC3\xB1.wav"), std::string(31, 'a'));
  // One-byte letters fill all 32 bytes. In the check above, 31 letters and a two-byte character
  // make 33, so the character is dropped whole and 31 remain.
  EXPECT_EQ(clipNameOf("https://a.b/" + std::string(40, 'x')), std::string(32, 'x'));

  TempDir cache;
  // The cache folder points into a temporary directory, declared first so that it outlives the
  // variable.
  test::ScopedEnv cacheHome("XDG_CACHE_HOME", cache.str());
  const char* proxies[] = {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"};
  std::vector<std::unique_ptr<test::ScopedEnv>> cleared;
  // A proxy set on the machine running the tests could catch the requests meant for the loopback
  // server.
  for (const char* p : proxies) cleared.push_back(std::make_unique<test::ScopedEnv>(p, ""));
  const std::string wav = test::wavBytes(test::tone(440, 16000, 8000, 9000), 16000, 1);
  test::HttpServer server([&](const test::HttpRequest& r) {
    // A prefix test, because the requested path may still carry the query "?x=1".
    if (r.path.rfind("/bell.wav", 0) == 0) return test::HttpReply(200, wav);
    return test::HttpReply(404, "no");
  });
  server.start();

  Member a;
  ASSERT_TRUE(a.open("aaaa", "Ana", test::freeLoopbackPortRun(3)));
  ASSERT_TRUE(a.sees({"aaaa"}));
  // The wake handler looks at the download each time it runs.
  auto settle = [&] {
    // The result is only picked up inside onWake, so the poll has to call it. The pending address
    // empties on success and on failure alike, and the toast tells which it was.
    return test::waitFor([&] {
      a.app.onWake();
      return a.app.soundDownloadUrl.empty();
    }, kDeadline);
  };

  // Spaces around the address are dropped, and neither the query nor the fragment ends up in the
  // name "bell".
  a.app.fields[Field::SoundUrl].set(utf8ToWide("  " + server.url("/bell.wav?x=1#y") + " "));
  a.app.downloadSound();
  EXPECT_EQ(a.toast(), "Descargando...");
  ASSERT_TRUE(settle());
  EXPECT_EQ(a.toast(), "Sonido agregado: bell");
  EXPECT_TRUE(a.app.fields[Field::SoundUrl].text.empty());
  EXPECT_TRUE(test::waitFor([&] {
    for (const SharedFile& f : a.library())
      if (f.kind == "sound" && f.name == "bell") return true;
    return false;
  }, kDeadline));

  const std::u16string missing = utf8ToWide(server.url("/nada.wav"));
  a.app.fields[Field::SoundUrl].set(missing);
  a.app.downloadSound();
  ASSERT_TRUE(settle());
  EXPECT_EQ(a.toast(), "No se pudo descargar");
  // After a failure the address stays in the field, ready for another try; after a success it was
  // cleared.
  EXPECT_EQ(a.app.fields[Field::SoundUrl].text, missing);

  // Only web addresses; "http://" alone passes the test and fails to download.
  a.app.fields[Field::SoundUrl].set(u"ftp://a.b/c.wav");
  a.app.downloadSound();
  EXPECT_EQ(a.toast(), "Pegá una dirección que empiece con https://");
  // Refused before anything started, so no download is pending.
  EXPECT_TRUE(a.app.soundDownloadUrl.empty());
  a.app.fields[Field::SoundUrl].set(u"http://");
  a.app.downloadSound();
  ASSERT_TRUE(settle());
  EXPECT_EQ(a.toast(), "No se pudo descargar");
}

// --- pictures -------------------------------------------------------------------

TEST(Pictures, AFurniturePictureWaitsInTheAddItemDialog) {
  Member a;
  ASSERT_TRUE(a.open("aaaa", "Ana", test::freeLoopbackPortRun(3)));
  ASSERT_TRUE(a.sees({"aaaa"}));
  TempDir files;
  struct Case {
    const char* name;
    int w, h;
    uint32_t fw, fh;
  };
  // The first picture is halved twice over, near enough, to fit 256 on its longer side: 1000 by
  // 500 becomes 256 by 128. The second already fits and keeps its size, as small pictures are not
  // enlarged.
  const Case cases[] = {{"mesa_larga.png", 1000, 500, 256, 128}, {"cuadro.png", 100, 40, 100, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = writePicture(files / c.name, c.w, c.h);
    // These are all set to values the dialog must not open with, so the checks below prove that
    // addPicture resets them.
    a.app.panel = PanelKind::Sounds;
    a.app.walkKeys = {1, 0, 1, 0};
    a.app.focus = Field::Chat;
    a.app.itemWidth = 3;
    a.app.itemWall = true;
    a.app.addPicture(file);
    EXPECT_EQ(pngSize(a.app.itemPictureBytes), (std::pair<uint32_t, uint32_t>{c.fw, c.fh}));
    // The id of a stored picture is the hash of its bytes after scaling, not of the file that was
    // picked.
    EXPECT_EQ(a.app.itemPicture, FileStore::hashOf(a.app.itemPictureBytes));
    EXPECT_TRUE(a.app.session.fileStore.has(a.app.itemPicture)); // kept here only
    EXPECT_EQ(a.app.itemWidth, 1);
    EXPECT_EQ(a.app.itemHeight, 1);
    EXPECT_FALSE(a.app.itemWall);
    EXPECT_EQ(a.app.modal, ModalKind::AddItem);
    EXPECT_EQ(a.app.panel, PanelKind::None);
    EXPECT_EQ(a.app.walkKeys, (std::array<uint8_t, 4>{}));
    const TextField& name = a.app.fields[Field::ItemName];
    EXPECT_EQ(name.text, utf8ToWide(fs::path(c.name).stem().string()));
    EXPECT_EQ(a.app.focus, Field::ItemName);
    // Anchor at the start and caret at the end: the whole suggested name is selected, so typing
    // replaces it.
    EXPECT_EQ(name.anchor, 0u);
    EXPECT_EQ(name.caret, name.text.size());
  }
  // Nothing went to the house: a sound shared after it arrives alone.
  a.app.addSound(writeWav(files / "x.wav", test::tone(440, 16000, 400, 9000)), "x");
  ASSERT_TRUE(test::waitFor([&] { return !a.library().empty(); }, kDeadline));
  for (const SharedFile& f : a.library()) EXPECT_EQ(f.kind, "sound");

  // Not a picture: no dialog.
  a.app.modal = ModalKind::None;
  test::writeFile(files / "roto.png", "no soy un png");
  a.app.addPicture(files / "roto.png");
  EXPECT_EQ(a.app.modal, ModalKind::None);
  EXPECT_EQ(a.toast(), "No pude leer esa imagen");
}

TEST(Pictures, ABannerReachesTheOtherMember) {
  test::House h;
  ASSERT_TRUE(h.ok);
  TempDir files;
  h.a.app.addBanner(writePicture(files / "banner.png", 1000, 500));
  // Here the option is set as soon as addBanner returns; only the other member's view of it has to
  // be waited for.
  const std::string hash = h.a.app.options.banner;
  ASSERT_TRUE(FileStore::isValidId(hash));
  ASSERT_TRUE(test::waitFor([&] { return h.b.user("aaaa").banner == hash; }, kDeadline));
  // Beto fetches the picture from the host the first time he needs it.
  fs::path got;
  // The result is empty until the file has arrived. Asking again is part of the fetch, so the call
  // sits inside the poll and the path is kept from the round that succeeds.
  ASSERT_TRUE(test::waitFor([&] { return !(got = h.b.app.resolvePicture(hash)).empty(); }, kDeadline));
  // Banners are scaled to a width of 400, larger than the 256 of furniture, so 1000 by 500 arrives
  // as 400 by 200.
  EXPECT_EQ(pngSize(bytesOf(test::readFile(got))), (std::pair<uint32_t, uint32_t>{400, 200}));

  // A file that is no picture leaves the banner alone.
  test::writeFile(files / "roto.png", "nada");
  h.a.app.addBanner(files / "roto.png");
  EXPECT_EQ(h.a.toast(), "No pude usar esa imagen");
  EXPECT_EQ(h.a.app.options.banner, hash);
}

TEST(Pictures, ABannerMadeInTheWizardStaysOnThisPc) {
  test::Offline w;
  w.app.wizardOn = true;
  TempDir files;
  w.app.addBanner(writePicture(files / "b.png", 200, 100));
  const std::string hash = w.app.options.banner;
  ASSERT_TRUE(FileStore::isValidId(hash));
  // Under the limit of 400, so the stored picture keeps its size.
  EXPECT_EQ(pngSize(w.app.session.fileStore.read(hash)), (std::pair<uint32_t, uint32_t>{200, 100}));
}

// --- a clip heard end to end --------------------------------------------------------

// Records a device at 16 kHz mono and tells whether a pitch was heard.
class Listener {
public:
  Listener(AudioSystem& audio, const std::u16string& source) {
    // Opened in the body and not in the initialiser list: capture_ is declared first, and the
    // callback may run as soon as it is open, when the mutex and the vector must already exist.
    capture_ = audio.openCapture(deviceNumber(audio.inputs(), source), AudioFormat{16000, 1}, 640,
                                 [this](const int16_t* s, size_t bytes) {
                                   std::lock_guard<std::mutex> lock(mutex_);
                                   // The callback is given a length in bytes, and a sample is two
                                   // of them.
                                   samples_.insert(samples_.end(), s, s + bytes / 2);
                                 });
  }
  ~Listener() {
    // Closed by hand, because the members are destroyed in reverse order and the vector and mutex
    // would go before the capture that writes to them.
    if (capture_) capture_.close();
  }
  bool ok() const { return static_cast<bool>(capture_); }
  size_t size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return samples_.size();
  }
  // Some quarter second since sample `from` carried mostly the pitch.
  bool heard(double freq, size_t from) {
    // Held for the whole scan: a delivery in the middle could move the vector's storage and leave
    // p pointing at freed memory.
    std::lock_guard<std::mutex> lock(mutex_);
    // Windows of 4000 samples, 0.25 s at 16 kHz, moved on by 1000 at a time. They overlap, so a
    // tone that starts anywhere soon falls fully inside one. With fewer than 4000 samples after
    // the mark the answer is false.
    for (size_t at = from; at + 4000 <= samples_.size(); at += 1000) {
      const int16_t* p = samples_.data() + at;
      double sq = 0;
      for (size_t i = 0; i < 4000; ++i) sq += double(p[i]) * p[i];
      // Both conditions are needed: the level, a root mean square of 500, rules out faint noise
      // that happens to sit on the pitch, and the share rules out loud sound of another kind.
      if (std::sqrt(sq / 4000) >= 500 && test::toneShare(p, 4000, freq, 16000) > 0.7) return true;
    }
    return false;
  }

private:
  AudioCapture capture_;
  std::mutex mutex_;
  std::vector<int16_t> samples_;
};

TEST(SoundEndToEnd, AnImportedToneIsHeardAtTheOtherMemberOnceHeHasTheFile) {
  // Each member plays into a sink of its own, and the recorder listens only to the second, so a
  // sound heard there was played by Beto's window and not by the sender's. The server is declared
  // first and therefore outlives everything that uses it.
  test::PulseServer pulse(
      "load-module module-null-sink sink_name=sinka rate=16000 channels=1 "
      "sink_properties=device.description=ParlantesA\n"
      "load-module module-null-sink sink_name=sinkb rate=16000 channels=1 "
      "sink_properties=device.description=ParlantesB\n" +
      test::PulseServer::listenSource("sinkb", "sinkb_listen", "EscuchaB"));
  // A machine where the server cannot run skips the test instead of failing it.
  if (!pulse.ok()) GTEST_SKIP() << pulse.error();
  AudioSystem audio = pulseAudioSystem();
  auto playingOn = [](const char16_t* device) {
    // The pointer is captured by value; it points to a string literal, which lives as long as the
    // program.
    return [device](AppLaunchOptions& o) { o.outputDevice = device; };
  };
  test::House h(realClock(), pulseAudioSystem(), pulseAudioSystem(), playingOn(u"ParlantesA"),
                playingOn(u"ParlantesB"));
  ASSERT_TRUE(h.ok);
  // The tone must not reach Beto as voice.
  h.a.app.voice.muted = true;
  h.b.app.voice.muted = true;
  // Without a running player on his side, the silence checked below would prove nothing.
  ASSERT_TRUE(test::waitFor([&] { return h.b.app.voice.playing.load(); }, kDeadline));
  Listener ear(audio, u"EscuchaB");
  ASSERT_TRUE(ear.ok());
  ASSERT_TRUE(test::waitFor([&] { return ear.size() > 8000; }, kDeadline)); // the monitor delivers

  TempDir files;
  // One second at 48 kHz in stereo, so the import must convert both rate and channels to the 16
  // kHz mono of a clip.
  h.a.app.addSound(writeWav(files / "la.wav", test::tone(440, 48000, 48000, 12000, 2), 48000, 2), "la");
  std::string hash;
  ASSERT_TRUE(test::waitFor([&] {
    for (const SharedFile& f : h.a.library())
      if (f.name == "la") hash = f.hash;
    return !hash.empty();
  }, kDeadline));
  // The silent half of the test depends on Beto not having the file yet.
  ASSERT_FALSE(h.b.app.session.fileStore.has(hash));

  // Beto has no file yet: silence, and his session asks the host for it.
  const size_t first = ear.size();
  const auto firstAt = std::chrono::steady_clock::now();
  h.a.app.session.sendSimple("SOUND", "id", hash);
  // The second trigger once Beto has the file, a second of his speaker
  // heard, and the host's 800 ms between one member's sounds gone by.
  ASSERT_TRUE(test::waitFor([&] {
    // 16000 samples are one second of the recording, enough for several full windows in the check
    // for silence. The 900 ms leave a margin over the host's 800.
    return h.b.app.session.fileStore.has(hash) && ear.size() > first + 16000 &&
           std::chrono::steady_clock::now() - firstAt > std::chrono::milliseconds(900);
  }, kDeadline));
  // Covers everything recorded since the first trigger, including the time after the file arrived:
  // fetching it must not play the missed sound late.
  EXPECT_FALSE(ear.heard(440, first));
  // A new mark, so that only what is recorded after the second trigger can satisfy the last check.
  const size_t second = ear.size();

  h.a.app.session.sendSimple("SOUND", "id", hash);
  EXPECT_TRUE(test::waitFor([&] { return ear.heard(440, second); }, kDeadline));
}

} // namespace
} // namespace vl
