/*
 * Converts, checks and shortens text, and keeps small files and protected texts on disk. One UTF-8
 * decoder serves both the UTF-16 conversion and the cleaning, so they agree on what is ill-formed.
 * protectText seals a text with a key file of this user and writes it as base64 behind a prefix;
 * unprotectText undoes this and passes text without the prefix through. Files are written in full
 * and synced before they count as done, and setProfileField builds on this to change one field.
 * Damaged files can be copied or renamed to a .corrupt name.
 */
#include "model/text.h"

#include "platform/crypto.h"
#include "platform/paths.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vl {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kB64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Marks a text that protectText made. With another prefix here, texts stored earlier would be
// handed back by unprotectText still sealed, as if they were plain.
constexpr std::string_view kProtectPrefix = "dpapi:";
constexpr size_t kProtectKeySize = crypto::AesGcm256::kKeySize;

// Zeroes memory in a way the optimiser may not drop.
void wipe(void* p, size_t n) {
  volatile unsigned char* v = static_cast<volatile unsigned char*>(p);
  while (n--) *v++ = 0;
}

// write may take only part of the data, so this goes on from where it stopped and retries after a
// signal. On failure some of the bytes may already be in the file; the callers deal with that.
bool writeAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool syncFd(int fd) {
  while (::fsync(fd) != 0)
    if (errno != EINTR) return false;
  return true;
}

// Empty when there is no configuration folder or the private one cannot be had, which
// loadProtectKey treats as failure.
fs::path protectKeyPath() {
  const fs::path base = configHome();
  if (base.empty()) return {};
  const fs::path dir = base / "velmora";
  if (!ensurePrivateDir(dir)) return {};
  return dir / "protect.key";
}

// Reads exactly one key from an open key file of our own.
bool readKey(int fd, uint8_t* key) {
  struct stat st {};
  // Checks the open descriptor and not the path, so the file tested is the very one that is read.
  // Another owner, or a size other than one key, is refused.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      st.st_size != static_cast<off_t>(kProtectKeySize))
    return false;
  size_t got = 0;
  while (got < kProtectKeySize) {
    const ssize_t r = ::read(fd, key + got, kProtectKeySize - got);
    if (r < 0 && errno == EINTR) continue;
    // Zero means that the file ended early; half a key must not count as one.
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

// This user's protection key; made on first use when create is set. The new
// key is written whole to a private temporary file and then linked into
// place, so a second process never reads half a key and, when two race,
// both end up with the one that was linked first.
bool loadProtectKey(uint8_t* key, bool create) {
  const fs::path path = protectKeyPath();
  if (path.empty()) return false;
  // A lost race goes round again to open the winner's file. The limit ends the loop if the file
  // keeps vanishing in between.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      const bool ok = readKey(fd, key);
      ::close(fd);
      if (!ok) wipe(key, kProtectKeySize);
      return ok;
    }
    // Only a missing file leads to a new key. One that exists but cannot be opened is a failure,
    // since texts sealed with it would not open with another.
    if (errno != ENOENT || !create) return false;

    // Eight random bytes give 16 hex digits, so processes that start together use different
    // temporary names.
    uint8_t tag[8];
    if (!crypto::randomBytes(tag, sizeof tag)) return false;
    std::string tmpName = path.string() + ".";
    for (uint8_t b : tag) {
      tmpName += "0123456789abcdef"[b >> 4];
      tmpName += "0123456789abcdef"[b & 15];
    }
    tmpName += ".tmp";
    const int tfd =
        ::open(tmpName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (tfd < 0) return false;
    // Synced before it is linked, so the final name is never given to a key that could not be
    // written out.
    bool ok = crypto::randomBytes(key, kProtectKeySize) &&
              writeAll(tfd, reinterpret_cast<const char*>(key), kProtectKeySize) && syncFd(tfd);
    // close stands first so that it runs even when an earlier step failed.
    ok = (::close(tfd) == 0) && ok;
    const bool linked = ok && ::link(tmpName.c_str(), path.c_str()) == 0;
    // Saved at once, because unlink may change errno and the EEXIST test below depends on it.
    const int linkErr = errno;
    ::unlink(tmpName.c_str());
    if (linked) return true;
    wipe(key, kProtectKeySize);
    if (!ok || linkErr != EEXIST) return false;
    // Someone else made the key first: use theirs.
  }
  return false;
}

} // namespace

// Each 3 bytes become 4 characters of 6 bits. A rest of 1 or 2 bytes is filled with zero bits and
// padded with =, so the bytes of "Man" give "TWFu" and "M" alone gives "TQ==".
std::string base64Encode(const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  std::string out;
  out.reserve((n + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
    out += kB64Alphabet[(v >> 18) & 63];
    out += kB64Alphabet[(v >> 12) & 63];
    out += kB64Alphabet[(v >> 6) & 63];
    out += kB64Alphabet[v & 63];
  }
  if (n - i == 1) {
    const uint32_t v = uint32_t(p[i]) << 16;
    out += kB64Alphabet[(v >> 18) & 63];
    out += kB64Alphabet[(v >> 12) & 63];
    out += "==";
  } else if (n - i == 2) {
    const uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8);
    out += kB64Alphabet[(v >> 18) & 63];
    out += kB64Alphabet[(v >> 12) & 63];
    out += kB64Alphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Skips each character outside the alphabet, the = padding and line breaks included, and never
// reports an error. For "TQ==" the values 19 and 16 make 1232 in 12 bits; shifted right by 4 this
// is 77, the letter M, and the 4 bits left over are dropped.
std::vector<uint8_t> base64Decode(std::string_view text) {
  static constexpr std::array<int8_t, 256> values = [] {
    std::array<int8_t, 256> t{};
    t.fill(-1);
    for (size_t i = 0; i < kB64Alphabet.size(); ++i)
      t[static_cast<uint8_t>(kB64Alphabet[i])] = static_cast<int8_t>(i);
    return t;
  }();
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3 + 3);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const int8_t v = values[static_cast<uint8_t>(c)];
    if (v < 0) continue;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(acc >> bits));
      // Keeps only the bits not yet written, at most 6, so acc never holds more than 12 and cannot
      // overflow.
      acc &= (1u << bits) - 1;
    }
  }
  return out;
}

namespace {

// One step of the UTF-8 decoder that utf8ToWide and cleanText share: the
// code point at s[i] and the index after it, or -1 for an ill-formed
// sequence, which then spans the longest valid start of a sequence (at least
// one byte), so that each ill-formed sequence stands for one U+FFFD.
struct Utf8Step {
  int32_t cp;
  size_t next;
};

Utf8Step decodeUtf8(std::string_view s, size_t i) {
  const size_t n = s.size();
  const auto b0 = static_cast<uint8_t>(s[i]);
  if (b0 < 0x80) return {b0, i + 1};
  int need = 0;
  uint32_t cp = 0;
  uint8_t lo = 0x80, hi = 0xBF; // allowed range of the next byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0; // no overlong forms
    if (b0 == 0xED) hi = 0x9F; // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F; // nothing above U+10FFFF
  } else {
    // A stray continuation byte, or a lead byte that no valid sequence starts with: 0xC0, 0xC1 and
    // all above 0xF4.
    return {-1, i + 1};
  }
  size_t j = i + 1;
  int got = 0;
  while (got < need && j < n) {
    const auto b = static_cast<uint8_t>(s[j]);
    // The offending byte is not consumed, so the next step starts with it: E2 82 41 gives one
    // ill-formed step of two bytes and then the letter A.
    if (b < lo || b > hi) break;
    cp = (cp << 6) | (b & 0x3F);
    // The narrowed range holds only for the second byte; later ones may be any continuation byte.
    lo = 0x80;
    hi = 0xBF;
    ++j;
    ++got;
  }
  if (got < need) return {-1, j};
  return {static_cast<int32_t>(cp), j};
}

// A C0 control that a member's text loses: all of them but tab and line feed.
bool droppedControl(int32_t cp) { return cp >= 0 && cp < 0x20 && cp != '\t' && cp != '\n'; }

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

} // namespace

std::u16string utf8ToWide(std::string_view s) {
  std::u16string out;
  // Enough for any input, as no sequence gives more UTF-16 units than it has bytes.
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const Utf8Step step = decodeUtf8(s, i);
    i = step.next;
    if (step.cp < 0) {
      out += u'\uFFFD';
    } else if (step.cp >= 0x10000) {
      // Code points above U+FFFF become a surrogate pair. U+1F600 leaves 0xF600, whose upper bits
      // 0x3D give D83D and whose lower ten bits 0x200 give DE00.
      const uint32_t v = static_cast<uint32_t>(step.cp) - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      out += static_cast<char16_t>(step.cp);
    }
  }
  return out;
}

namespace {
// Writes one code point in 1 to 4 bytes; U+20AC becomes E2 82 AC. Surrogates are not tested here,
// so wideToUtf8 replaces lone ones first.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
} // namespace

std::string wideToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  const size_t n = s.size();
  for (size_t i = 0; i < n; ++i) {
    uint32_t cp = s[i];
    // The test of i + 1 comes before the read, so a high surrogate at the very end counts as a
    // lone one and becomes U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    appendUtf8(out, cp);
  }
  return out;
}

// Applies the same two tests as cleanText, so for a text that passes, cleanText changes nothing as
// long as the limit is large enough.
bool isCleanText(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const Utf8Step step = decodeUtf8(text, i);
    if (step.cp < 0 || droppedControl(step.cp)) return false;
    i = step.next;
  }
  return true;
}

// Replaces ill-formed sequences, drops control characters and stops at the first character that
// would pass the limit, which counts bytes of output. out never grows beyond limit, so the
// subtraction in the length test cannot wrap.
std::string cleanText(std::string_view text, size_t limit) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const Utf8Step step = decodeUtf8(text, i);
    const std::string_view piece =
        step.cp < 0 ? kReplacement : text.substr(i, step.next - i);
    i = step.next;
    // Dropped before the length test, so a removed control uses up none of the limit. Ill-formed
    // input has cp -1 and is not dropped.
    if (droppedControl(step.cp)) continue;
    // Whole characters only, so the cut never splits one.
    if (piece.size() > limit - out.size()) break;
    out += piece;
  }
  return out;
}

// Steps back over continuation bytes until the cut falls on the start of a character. "año" is 61
// C3 B1 6F; with limit 2 the cut would fall on B1, so it moves back to 1 and leaves "a".
// Ill-formed input is not repaired.
std::string truncateUtf8(std::string text, uint64_t limit) {
  if (text.size() <= limit) return text;
  size_t cut = static_cast<size_t>(limit);
  while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text;
}

// Touches only A to Z; bytes of longer UTF-8 characters lie above that range, so they stay whole.
std::string toLowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::u16string foldCase(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

std::string trimAscii(std::string text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  size_t b = 0;
  while (b < text.size() && blank(text[b])) ++b;
  size_t e = text.size();
  while (e > b && blank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// Less than a minute, or a toMs before fromMs, gives the word for just now. From one hour on it
// counts hours and minutes: 3900000 ms are 65 minutes, so "1 h 5 min".
std::string elapsedText(int64_t fromMs, int64_t toMs) {
  int64_t d = 0;
  // Times far enough apart would overflow the subtraction, so the difference is set to the nearest
  // limit with the right sign.
  if (__builtin_sub_overflow(toMs, fromMs, &d)) d = toMs < fromMs ? INT64_MIN : INT64_MAX;
  if (d < 60000) return "recién";
  const int64_t minutes = d / 60000;
  if (d < 3600000) return std::to_string(minutes) + " min";
  std::string out = std::to_string(minutes / 60) + " h ";
  if (minutes % 60 != 0) out += std::to_string(minutes % 60) + " min";
  return out;
}

// Eight random bytes as 16 hex digits. Without randomness the program stops, because ids made some
// other way could repeat and two members would share one.
std::string newUserId() {
  uint8_t bytes[8];
  if (!crypto::randomBytes(bytes, sizeof bytes)) {
    std::fputs("velmora: the system's random generator failed; cannot make a user id\n", stderr);
    std::abort();
  }
  std::string out;
  out.reserve(16);
  for (uint8_t b : bytes) {
    out += "0123456789abcdef"[b >> 4];
    out += "0123456789abcdef"[b & 15];
  }
  return out;
}

// Makes 24 characters from an alphabet without i, l, o, 0 and 1, which are easily confused when
// read or typed. An empty result means that no random bytes were to be had, so callers must check
// for it.
std::string randomHouseKey() {
  static constexpr std::string_view alphabet = "abcdefghjkmnpqrstuvwxyz23456789";
  static_assert(alphabet.size() == 31);
  uint8_t bytes[24];
  if (!crypto::randomBytes(bytes, sizeof bytes)) return {};
  std::string out;
  out.reserve(sizeof bytes);
  for (uint8_t b : bytes) out += alphabet[b % alphabet.size()];
  wipe(bytes, sizeof bytes);
  return out;
}

// Writes path.tmp beside the target, syncs it and renames it over the target, so a reader finds
// either the old contents or the new ones in full. When a step fails, the target keeps its old
// contents.
bool writeFileAtomic(const fs::path& path, std::string_view contents) {
  if (!path.has_filename()) return false;
  fs::path tmp = path;
  tmp += ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = writeAll(fd, contents.data(), contents.size()) && syncFd(fd);
  ok = (::close(fd) == 0) && ok;
  if (!ok) return false;
  return ::rename(tmp.c_str(), path.c_str()) == 0;
}

// Never replaces a file. taken tells a name already in use, where another name may work, from
// other failures, where trying on is pointless; copyFileAside depends on the difference.
bool writeNewFile(const fs::path& path, std::string_view contents, bool* taken) {
  if (taken) *taken = false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (taken) *taken = errno == EEXIST;
    return false;
  }
  bool ok = writeAll(fd, contents.data(), contents.size()) && syncFd(fd);
  ok = (::close(fd) == 0) && ok;
  // O_EXCL made sure that this call created the file, so removing the incomplete copy cannot
  // delete another's.
  if (!ok) (void)::unlink(path.c_str());
  return ok;
}

// The result is the prefix and the base64 of nonce, sealed text and tag, in that order. An empty
// result stands for an empty text but also for any failure, so a caller with something to protect
// must check for it.
std::string protectText(std::string_view text) {
  if (text.empty()) return {};
  uint8_t key[kProtectKeySize];
  if (!loadProtectKey(key, true)) return {};
  crypto::AesGcm256 aes;
  const bool keyed = aes.set(key);
  wipe(key, sizeof key);
  if (!keyed) return {};

  constexpr size_t nonceSize = crypto::AesGcm256::kNonceSize;
  std::vector<uint8_t> blob(nonceSize + text.size() + crypto::AesGcm256::kTagSize);
  // A new nonce for each call: AES-GCM loses its protection when one key is used twice with the
  // same nonce.
  if (!crypto::randomBytes(blob.data(), nonceSize)) return {};
  if (!aes.seal(blob.data(), reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                blob.data() + nonceSize))
    return {};
  return std::string(kProtectPrefix) + base64Encode(blob.data(), blob.size());
}

// Text without the prefix comes back unchanged. With it, the result is empty if the blob is too
// short, the key is missing or the tag does not match.
std::string unprotectText(std::string_view text) {
  if (text.size() <= 5 || text.substr(0, kProtectPrefix.size()) != kProtectPrefix)
    return std::string(text);
  constexpr size_t nonceSize = crypto::AesGcm256::kNonceSize;
  constexpr size_t tagSize = crypto::AesGcm256::kTagSize;
  const std::vector<uint8_t> blob = base64Decode(text.substr(kProtectPrefix.size()));
  // Also keeps the subtraction for len from wrapping below zero.
  if (blob.size() < nonceSize + tagSize) return {};

  uint8_t key[kProtectKeySize];
  // No key is created here, since a new one could not open a text sealed earlier.
  if (!loadProtectKey(key, false)) return {};
  crypto::AesGcm256 aes;
  const bool keyed = aes.set(key);
  wipe(key, sizeof key);
  if (!keyed) return {};

  const size_t len = blob.size() - nonceSize - tagSize;
  std::vector<uint8_t> plain(len);
  const bool opened = aes.open(blob.data(), blob.data() + nonceSize, len,
                               blob.data() + nonceSize + len, plain.data());
  std::string out;
  // Only text whose tag was verified leaves the function.
  if (opened) out.assign(reinterpret_cast<const char*>(plain.data()), len);
  wipe(plain.data(), plain.size());
  return out;
}

// Reads the whole document, sets one field and writes everything back, so the other fields
// survive. A missing file starts as an empty object. One that does not parse, or holds something
// other than an object, gives false and is left as it is.
bool setProfileField(const fs::path& path, std::string_view key, const JsonValue& value) {
  JsonValue doc{JsonValue::Object{}};
  std::string text;
  switch (readWholeFile(path, text)) {
  case FileRead::Missing:
    break;
  case FileRead::Read: {
    JsonValue parsed;
    if (!JsonValue::parse(text, parsed) || !parsed.isObject()) return false;
    doc = std::move(parsed);
    break;
  }
  default:
    // Unreadable is not missing: starting afresh would wipe the settings.
    return false;
  }
  doc[key] = value;
  return writeFileAtomic(path, doc.dump(true, 0));
}

namespace {

// Bounded: a folder full of earlier copies gives up instead of looping.
constexpr int kAsideNames = 1000;

// path.corrupt, then path.corrupt.1, path.corrupt.2 ...
fs::path asideName(const fs::path& path, int n) {
  fs::path to = path;
  to += n == 0 ? std::string(".corrupt") : ".corrupt." + std::to_string(n);
  return to;
}

} // namespace

// Keeps a copy of the contents under a free .corrupt name and returns its path. how tells a new
// copy from an equal one found there, from a lack of free names and from other failures.
fs::path copyFileAside(const fs::path& path, std::string_view contents, AsideCopy* how) {
  AsideCopy dummy;
  AsideCopy& result = how ? *how : dummy;
  // Set first, so that each early return reports a failure unless a later step says otherwise.
  result = AsideCopy::Failed;
  if (!path.has_filename()) return {};
  // The newest copy there: the same damaged file met again at the next start
  // is not copied again.
  int newest = -1;
  struct timespec newestTime {};
  for (int n = 0; n < kAsideNames; ++n) {
    struct stat st;
    // Gaps in the numbering are passed over, and lstat keeps symbolic links from counting as
    // copies.
    if (::lstat(asideName(path, n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const struct timespec t = st.st_mtim;
    // On equal times the higher number wins, as it was most likely made later.
    if (newest < 0 || t.tv_sec > newestTime.tv_sec ||
        (t.tv_sec == newestTime.tv_sec && t.tv_nsec >= newestTime.tv_nsec)) {
      newest = n;
      newestTime = t;
    }
  }
  if (newest >= 0) {
    const fs::path at = asideName(path, newest);
    std::string held;
    if (readWholeFile(at, held, contents.size()) == FileRead::Read && held == contents) {
      result = AsideCopy::Same;
      return at;
    }
  }
  for (int n = 0; n < kAsideNames; ++n) {
    const fs::path to = asideName(path, n);
    bool taken = false;
    if (writeNewFile(to, contents, &taken)) {
      result = AsideCopy::Made;
      return to;
    }
    // Only a name in use is worth another try; a full disk, for example, would fail for the next
    // name too.
    if (!taken) return {};
  }
  result = AsideCopy::NoName;
  return {};
}

// Moves the file to the first free .corrupt name and returns that path, or an empty one if the
// file could not be moved.
fs::path setFileAside(const fs::path& path) {
  if (!path.has_filename()) return {};
  for (int n = 0; n < kAsideNames; ++n) {
    const fs::path to = asideName(path, n);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return to;
    if (errno == EEXIST) continue;
    // These two errors mean that the no-replace rename is not supported here; others are real
    // failures.
    if (errno != EINVAL && errno != ENOSYS) return {};
    // A file system without the no-replace rename: a hard link never
    // replaces either, and where there are none the name is checked first.
    if (::link(path.c_str(), to.c_str()) == 0) {
      // The file has two names for a moment. If the old one cannot be removed, the new one is
      // taken back, so that the file is where it was.
      if (::unlink(path.c_str()) == 0) return to;
      ::unlink(to.c_str());
      return {};
    }
    if (errno == EEXIST) continue;
    struct stat st;
    // Something has this name already, so the next number is tried; only ENOENT shows that the
    // name is free.
    if (::lstat(to.c_str(), &st) == 0) continue;
    if (errno != ENOENT) return {};
    return ::rename(path.c_str(), to.c_str()) == 0 ? to : fs::path();
  }
  return {};
}

} // namespace vl
