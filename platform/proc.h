#pragma once
// The one reader of /proc: process ids, executable names and parents, for
// presence detection, the names of shared windows and application sound.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vl::proc {

// The folder read in place of /proc; tests hand a fake tree.
struct Root {
  std::filesystem::path dir = "/proc";
};

// Every numeric entry of the folder, ascending.
std::vector<int32_t> processIds(const Root& root = {});

// The base name of the process's executable as /proc/PID/exe names it,
// without the " (deleted)" a program replaced while running shows; empty
// when it cannot be read (another user's process, a kernel thread, gone).
std::string exeName(int32_t pid, const Root& root = {});

// The parent's id from /proc/PID/stat; 0 when unknown.
int32_t parentId(int32_t pid, const Root& root = {});

// True when pid is ancestor itself or one of its descendants (at most 64
// generations are followed, so a loop in a fake tree ends).
bool isSelfOrDescendant(int32_t pid, int32_t ancestor, const Root& root = {});

} // namespace vl::proc
