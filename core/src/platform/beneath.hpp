#pragma once
// Paths resolved beneath a root folder without following a symbolic link in
// any component, so that a link planted inside the root can never lead an
// operation out of it (into the player's own installation, for one).
//
// A relative path is split into its components; "." and empty components are
// dropped, ".." and absolute paths are refused. Every component is opened
// with O_NOFOLLOW: with openat2(RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS) where
// the kernel has it, else by a walk with openat(O_NOFOLLOW | O_DIRECTORY) at
// each step. A link where a folder is expected is an error that names it:
// "<root>/<path> bir bağlantı, gerçek bir klasör olmalı" (a link as the last
// component of a file: "... gerçek bir dosya olmalı"). Other failures carry
// the system's text only, like the rest of the file layer.
//
// To unlink, rename or create beneath the root, take `entry_beneath` (the
// parent folder's descriptor and the last name) and use the *at calls on it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>

#include "base/error.hpp"
#include "platform/unique_fd.hpp"

namespace tarvex::platform {

// An open root folder. `path` is only used to name entries in errors.
struct BeneathRoot {
    UniqueFd fd;
    std::filesystem::path path;
};

// Whether missing folders on the way are created (mode 0755).
enum class MissingDirs : std::uint8_t { fail, create };

// Opens `folder` itself; its last component must be a real folder, not a link
// (the components above it are the caller's to trust). With
// MissingDirs::create the folder and its missing parents are created first.
Result<BeneathRoot> open_root(const std::filesystem::path& folder, MissingDirs missing = MissingDirs::fail);

// The folder at `folder` with every link on the way followed, its last
// component included: for a folder whose place the player chose.
Result<UniqueFd> open_folder(const std::filesystem::path& folder);

// The folder at `rel` beneath the root (the root itself when `rel` is empty),
// open with O_RDONLY | O_DIRECTORY.
Result<UniqueFd> open_dir_beneath(const BeneathRoot& root, const std::filesystem::path& rel,
                                  MissingDirs missing = MissingDirs::fail);
// The same, held as a root of its own at `root.path / rel`.
Result<BeneathRoot> open_root_beneath(const BeneathRoot& root, const std::filesystem::path& rel,
                                      MissingDirs missing = MissingDirs::fail);

// The file at `rel` beneath the root, opened with `flags` (O_NOFOLLOW and
// O_CLOEXEC are always added; with O_CREAT, `mode` applies). A link as the
// last component is an error that names it.
Result<UniqueFd> open_file_beneath(const BeneathRoot& root, const std::filesystem::path& rel, int flags,
                                   mode_t mode = 0644);

// The parent folder of `rel` (opened as by open_dir_beneath) and the last
// component, for unlinkat, renameat, mkdirat, fstatat(AT_SYMLINK_NOFOLLOW)
// or create_fresh_file_at. `shown` names the entry in errors.
struct BeneathEntry {
    UniqueFd dir;
    std::string name;
    std::string shown;
};
Result<BeneathEntry> entry_beneath(const BeneathRoot& root, const std::filesystem::path& rel,
                                   MissingDirs missing = MissingDirs::fail);

// How folders are resolved; tests pin the walk to cover kernels without
// openat2. The default tries openat2 and falls back to the walk.
enum class BeneathResolver : std::uint8_t { automatic, walk };
void set_beneath_resolver(BeneathResolver resolver);

}  // namespace tarvex::platform
