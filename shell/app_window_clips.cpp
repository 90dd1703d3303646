// Sound clips and pictures the members share: audio files (picked, dropped
// or downloaded) become clips in the house's clip format, pictures become a
// piece of furniture or the banner, and every sound any member triggers is
// played here.
#include "shell/app_window.h"

#include "drawing/canvas.h"
#include "media/adpcm.h"
#include "media/sounds.h"
#include "model/file_store.h"
#include "model/text.h"
#include "shell/file_drop.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vl {
namespace {

constexpr size_t kMaxShared = 524'288;
constexpr size_t kClipNameBytes = 32;

// The picture's own checks before it is kept: what the session would send.
std::string storeLocally(FileStore& store, const std::vector<uint8_t>& png) {
  if (png.empty() || png.size() > kMaxShared || !FileStore::isValid("image", png)) return {};
  return store.write(png);
}

std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The last extension of the file's name with its dot, lower case; empty
// when the name has none.
std::string lowerExtension(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : toLowerAscii(name.substr(dot));
}

} // namespace

std::vector<uint8_t> encodeClip(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out{'V', 'L', 'S', '1'};
  adpcm::State state;
  std::array<int16_t, adpcm::kFrameSamples> frame{};
  for (size_t i = 0; i < kClipMaxFrames; ++i) {
    const size_t from = i * adpcm::kFrameSamples;
    const size_t n = from < samples.size() ? std::min(adpcm::kFrameSamples, samples.size() - from) : 0;
    std::fill(frame.begin(), frame.end(), int16_t{0});
    std::copy_n(samples.begin() + static_cast<ptrdiff_t>(from), n, frame.begin());
    const size_t at = out.size();
    out.resize(at + adpcm::kFrameBytes);
    adpcm::encodeFrame(frame.data(), out.data() + at, state);
    if (from + adpcm::kFrameSamples >= samples.size()) break;
  }
  return out;
}

bool decodeClip(const std::vector<uint8_t>& bytes, std::vector<int16_t>& samples) {
  // The store's rule, plus the player's own bounds on the size.
  if (bytes.size() < 4 + adpcm::kFrameBytes || bytes.size() > kClipMaxBytes + adpcm::kFrameBytes - 1 ||
      !FileStore::isValid("sound", bytes))
    return false;
  const size_t frames = (bytes.size() - 4) / adpcm::kFrameBytes;
  samples.assign(frames * adpcm::kFrameSamples, 0);
  for (size_t i = 0; i < frames; ++i)
    adpcm::decodeFrame(bytes.data() + 4 + i * adpcm::kFrameBytes, samples.data() + i * adpcm::kFrameSamples);
  return true;
}

const std::set<std::string>& kAudio() {
  static const std::set<std::string> extensions{".mp3", ".wav", ".ogg", ".m4a", ".aac", ".wma", ".flac"};
  return extensions;
}

std::string clipNameOf(const std::string& url) {
  std::string name = url.substr(0, url.find_first_of("?#"));
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return truncateUtf8(std::move(name), kClipNameBytes);
}

void AppWindow::onDropFiles(const std::vector<std::string>& uris) {
  const std::filesystem::path file = firstLocalFile(uris);
  if (file.empty()) return;
  const std::string extension = lowerExtension(file);
  if (wizardOn || !session.connected) return;
  if (kAudio().count(extension))
    addSound(file, stemOf(file));
  else
    addPicture(file);
  if (port.invalidate) port.invalidate();
}

void AppWindow::addSound(const std::filesystem::path& file, const std::string& name) {
  const std::vector<int16_t> samples = sounds::readAudioFile(file);
  if (samples.empty()) {
    setToast("No pude leer ese audio");
    return;
  }
  SharedFile record;
  record.kind = "sound";
  record.name = name;
  const std::string hash = session.shareFile(record, encodeClip(samples));
  setToast(hash.empty() ? "No se pudo compartir" : "Sonido agregado: " + name);
}

void AppWindow::addPicture(const std::filesystem::path& file) {
  std::vector<uint8_t> png = bytesOf(StyledCanvas::toPng(file, 256, 256));
  const std::string hash = storeLocally(session.fileStore, png);
  if (hash.empty()) {
    setToast("No pude leer esa imagen");
    return;
  }
  // Kept here until the add-item dialog is saved.
  itemPicture = hash;
  itemPictureBytes = std::move(png);
  itemWidth = 1;
  itemHeight = 1;
  itemWall = false;
  TextField& name = fields[Field::ItemName];
  name.set(utf8ToWide(stemOf(file)));
  panel = PanelKind::None;
  modal = ModalKind::AddItem;
  walkKeys = {};
  if (focus != Field::ItemName) {
    focus = Field::ItemName;
    name.anchor = 0;
    name.caret = name.text.size();
  }
}

void AppWindow::addBanner(const std::filesystem::path& file) {
  const std::vector<uint8_t> png = bytesOf(StyledCanvas::toPng(file, 480, 200));
  std::string hash;
  if (!png.empty()) {
    if (wizardOn) {
      // The session is not running yet: only this PC keeps it for now.
      hash = storeLocally(session.fileStore, png);
    } else {
      SharedFile record;
      record.kind = "image";
      record.name = "banner";
      hash = session.shareFile(record, png);
    }
  }
  if (hash.empty()) {
    setToast("No pude usar esa imagen");
    return;
  }
  setBanner(hash);
}

void AppWindow::downloadSound() {
  const std::string text = trimAscii(vl::wideToUtf8(fields[Field::SoundUrl].text));
  if (text.rfind("https://", 0) != 0 && text.rfind("http://", 0) != 0) {
    setToast("Pegá una dirección que empiece con https://");
    return;
  }
  soundDownloadUrl = text;
  checkDownload();
  if (!soundDownloadUrl.empty()) setToast("Descargando...");
}

void AppWindow::checkDownload() {
  if (soundDownloadUrl.empty() || !themes) return;
  std::filesystem::path path;
  const int32_t state = themes->images.get(soundDownloadUrl, path);
  if (state == WebImages::kPending) return;
  const std::string url = std::exchange(soundDownloadUrl, std::string());
  if (state != WebImages::kReady) {
    setToast("No se pudo descargar");
    return;
  }
  addSound(path, clipNameOf(url));
  fields[Field::SoundUrl].clear();
}

void AppWindow::onSound(const std::string&, const std::string& id) { onSoundMessage(id); }

void AppWindow::onSoundMessage(const std::string& id) {
  // The receiving thread: the file is read and decoded before any lock.
  std::vector<int16_t> samples = sounds::synth(id);
  if (samples.empty()) {
    const std::filesystem::path path = session.sharedFile(id);
    if (path.empty()) return; // asked of the host; the next trigger may play
    std::vector<uint8_t> bytes;
    (void)readWholeFile(path, bytes, kClipMaxBytes + adpcm::kFrameBytes);
    if (!decodeClip(bytes, samples)) return;
  }
  std::lock_guard<std::mutex> lock(voice.peersMutex);
  while (voice.clips.size() > 5) voice.clips.erase(voice.clips.begin());
  voice.clips.push_back(VoiceEngine::Clip{std::move(samples), 0});
}

} // namespace vl
