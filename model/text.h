#pragma once
// Text, id and file helpers shared by the whole program. None keeps state or
// takes a lock; failures show only in the result.

#include "model/json.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

// Standard base64 (RFC 4648) with "=" padding, no line breaks.
std::string base64Encode(const void* data, size_t n);
// Skips every byte outside the standard alphabet ("=", blanks, and also
// "-" and "_"); leftover bits at the end are dropped. Never fails.
std::vector<uint8_t> base64Decode(std::string_view text);

// UTF-8 to UTF-16; each ill-formed sequence (the longest valid start of a
// sequence, or one stray byte) becomes one U+FFFD.
std::u16string utf8ToWide(std::string_view text);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD. Every other unit, U+0000
// included, is kept, so positions map one to one onto characters.
std::string wideToUtf8(std::u16string_view text);

// A peer's text as the program keeps it: every C0 control byte but tab and
// line feed is dropped, and each ill-formed UTF-8 sequence becomes one U+FFFD
// by utf8ToWide's rule. At most limit bytes come out, cut between characters.
std::string cleanText(std::string_view text, size_t limit = SIZE_MAX);
// True when cleanText would give the text back unchanged.
bool isCleanText(std::string_view text);

// Cuts text to at most limit bytes without splitting a UTF-8 character.
std::string truncateUtf8(std::string text, uint64_t limit);

// A to Z lowered; every other byte untouched (UTF-8 stays intact).
std::string toLowerAscii(std::string text);
// A to Z lowered in UTF-16 text, for case-insensitive matching.
std::u16string foldCase(std::u16string text);
// Strips spaces, tabs, line feeds and carriage returns from both ends.
std::string trimAscii(std::string text);

// "recién", "5 min", "2 h 5 min" or "1 h " for the time between two
// millisecond instants.
std::string elapsedText(int64_t fromMs, int64_t toMs);

// 16 lower-case hex digits from the system's generator. Stops the program
// when the generator fails: a predictable id is worse than none.
std::string newUserId();
// 24 characters from a to z without i, l and o, and 2 to 9 (31 symbols),
// or empty when the generator fails.
std::string randomHouseKey();

// What reading a file found. Missing is only "nothing at that name"; a
// folder, a pipe, a device or a socket is NotAFile.
enum class FileRead { Read, Missing, NotAFile, Unreadable, TooLarge };

// Opens path for reading when it is a regular file, never waiting on a pipe
// or a device. The descriptor (the caller closes it), or -1 with *why set.
int openRegularFile(const std::filesystem::path& path, FileRead* why = nullptr);

// The whole of a regular file, read straight into out (no second copy).
// More than limit bytes gives TooLarge. out is empty unless Read.
FileRead readWholeFile(const std::filesystem::path& path, std::string& out,
                       uint64_t limit = UINT64_MAX);
FileRead readWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out,
                       uint64_t limit = UINT64_MAX);

// Writes contents to path + ".tmp", flushes it to disk and renames it over
// path. False when any step fails; the target is then untouched.
bool writeFileAtomic(const std::filesystem::path& path, std::string_view contents);

// Writes contents to a file that must not exist yet, flushed to disk; whatever
// is at path is never replaced. False on any failure, with *taken set when
// the name was already in use (a partly written file is removed).
bool writeNewFile(const std::filesystem::path& path, std::string_view contents, bool* taken = nullptr);

// Seals text with this user's own key: "dpapi:" and base64, or empty on any
// failure (never the clear text). The empty text gives the empty text.
std::string protectText(std::string_view text);
// A text without the "dpapi:" prefix comes back unchanged; a protected text
// gives its clear text, or empty when it cannot be opened.
std::string unprotectText(std::string_view text);

// Sets one member of the JSON object in the file at path (a missing file
// counts as an empty object) and rewrites it pretty-printed. False, with the
// file untouched, when the file cannot be read or is not a JSON object.
bool setProfileField(const std::filesystem::path& path, std::string_view key,
                     const JsonValue& value);

// Renames the file at path to path + ".corrupt", or ".corrupt.1", ".corrupt.2"
// ... whichever is free first, never replacing a file that is there. The new
// path, or empty when the file could not be moved.
std::filesystem::path setFileAside(const std::filesystem::path& path);
// How copyFileAside kept the bytes: a new copy, the newest copy there
// already holding them, or none (every name taken, or a failure).
enum class AsideCopy { Made, Same, NoName, Failed };
// Writes contents under the first of those names that is free, leaving the
// file at path as it is; when the newest of the copies already holds these
// bytes, no other is made and that one is named. The copy's path, or empty
// when no copy could be made.
std::filesystem::path copyFileAside(const std::filesystem::path& path, std::string_view contents,
                                    AsideCopy* how = nullptr);

} // namespace vl
