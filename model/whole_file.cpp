// The one way the program reads a whole file a user or a peer may have put
// in its way.

#include "model/text.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vl {

namespace fs = std::filesystem;

namespace {

FileRead statusOfErrno(int err) {
  return err == ENOENT ? FileRead::Missing : FileRead::Unreadable;
}

template <class Bytes>
FileRead readInto(const fs::path& path, Bytes& out, uint64_t limit) {
  out.clear();
  FileRead why = FileRead::Unreadable;
  const int fd = openRegularFile(path, &why);
  if (fd < 0) return why;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return FileRead::Unreadable;
  }
  // One byte past the limit tells a file that is too large; a file that
  // grows while it is read is followed to that point.
  const uint64_t cap = limit == UINT64_MAX ? limit : limit + 1;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  uint64_t want = std::min<uint64_t>(cap, size > 0 ? size + 1 : 4096);
  if (want > out.max_size()) {
    ::close(fd);
    return FileRead::TooLarge;
  }
  size_t have = 0;
  FileRead result = FileRead::Read;
  out.resize(static_cast<size_t>(want));
  for (;;) {
    if (have == out.size()) {
      if (have >= cap) {
        result = FileRead::TooLarge;
        break;
      }
      out.resize(static_cast<size_t>(std::min<uint64_t>(cap, uint64_t{have} * 2)));
    }
    const ssize_t r = ::read(fd, reinterpret_cast<char*>(out.data()) + have, out.size() - have);
    if (r < 0) {
      if (errno == EINTR) continue;
      result = FileRead::Unreadable;
      break;
    }
    if (r == 0) break;
    have += static_cast<size_t>(r);
  }
  ::close(fd);
  if (result != FileRead::Read) {
    out.clear();
    out.shrink_to_fit();
    return result;
  }
  out.resize(have);
  return result;
}

} // namespace

int openRegularFile(const fs::path& path, FileRead* why) {
  FileRead dummy;
  FileRead& w = why ? *why : dummy;
  // Looked at before opening, so a device is never opened at all.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    w = statusOfErrno(errno);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    w = FileRead::NotAFile;
    return -1;
  }
  // Non-blocking: should a pipe take the file's place meanwhile, the open
  // does not wait for a writer; the check below then refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    w = statusOfErrno(errno);
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    w = S_ISREG(st.st_mode) ? FileRead::Unreadable : FileRead::NotAFile;
    ::close(fd);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  w = FileRead::Read;
  return fd;
}

FileRead readWholeFile(const fs::path& path, std::string& out, uint64_t limit) {
  return readInto(path, out, limit);
}

FileRead readWholeFile(const fs::path& path, std::vector<uint8_t>& out, uint64_t limit) {
  return readInto(path, out, limit);
}

} // namespace vl
