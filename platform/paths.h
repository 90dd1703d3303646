#pragma once
// Per-user folders. /tmp is shared between users on Linux, so anything the
// program keeps for itself lives under the user's XDG folders, in folders
// only the user can enter.

#include <filesystem>
#include <string_view>

namespace vl {

// $XDG_CONFIG_HOME, or ~/.config when it is unset, empty or relative.
// Empty when no home folder is known. Nothing is created.
std::filesystem::path configHome();

// $XDG_CACHE_HOME, or ~/.cache, on the same rules. Nothing is created.
std::filesystem::path cacheHome();

// Makes sure dir is a folder of our own: missing parents are created 0700,
// dir itself is created 0700 when missing; an existing dir must be a real
// folder (not a symbolic link) owned by this user, and is narrowed to 0700.
bool ensurePrivateDir(const std::filesystem::path& dir);

// cacheHome() / name as a private folder (see ensurePrivateDir), for names
// such as "velmora-files" and "velmora-cache". name must be one plain path
// component. Empty on any failure.
std::filesystem::path userCacheDir(std::string_view name);

// The running program's own file, from /proc/self/exe; empty when unknown.
std::filesystem::path executablePath();

} // namespace vl
