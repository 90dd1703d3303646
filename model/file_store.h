#pragma once
// Content-addressed store of the files members share (sound clips and
// pictures): each file lives once in the folder under the hex of the first
// 16 bytes of its SHA-256. Only ids that pass isValidId ever become a path,
// so no id can name anything outside the folder.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

class FileStore {
public:
  FileStore() = default;
  explicit FileStore(std::filesystem::path folder) : folder_(std::move(folder)) {}
  FileStore(const FileStore&) = delete;
  FileStore& operator=(const FileStore&) = delete;

  // The folder may be changed while other threads use the store.
  void setFolder(std::filesystem::path folder);
  std::filesystem::path folder() const;

  // 32 characters, each 0-9 or a-f.
  static bool isValidId(std::string_view id);
  // The id of the bytes, or empty when hashing fails.
  static std::string hashOf(const std::vector<uint8_t>& bytes);
  // folder/<id>.bin for a valid id, else an empty path.
  std::filesystem::path pathOf(std::string_view id) const;
  // Stores the bytes (keeping a file already there) and returns their id, or
  // empty on failure. Writes are serialised. *created, when given, tells
  // whether this call made the file.
  std::string write(const std::vector<uint8_t>& bytes, bool* created = nullptr);
  // Deletes the stored file of a valid id; false when nothing was removed.
  bool remove(std::string_view id);
  // The stored bytes; empty for an invalid id or a missing or unreadable file.
  std::vector<uint8_t> read(std::string_view id) const;
  // True when the id is valid and something exists at its path.
  bool has(std::string_view id) const;
  // Whether the bytes are acceptable content for the kind the sender gave:
  // "sound" is a clip ("VLS1" and 1 to 600 blocks of 164 bytes), anything
  // else a PNG of 1 to 1024 pixels each way.
  static bool isValid(std::string_view kind, const std::vector<uint8_t>& bytes);

private:
  std::filesystem::path pathOfLocked(std::string_view id) const;

  std::filesystem::path folder_;
  mutable std::mutex mutex_;
};

} // namespace vl
