#pragma once
// The entries of an open folder, listed without following links, for callers
// that work with *at calls beneath a root (platform/beneath.hpp).
#include <string>
#include <vector>

namespace tarvex::platform {

struct FolderEntry {
    std::string name;
    bool is_regular = false;  // a plain file (never a link to one)
    bool is_dir = false;      // a real folder (never a link to one)
};

// In listing order, without "." and "..". `dir_fd` stays the caller's; a
// folder that cannot be listed gives an empty list.
std::vector<FolderEntry> folder_entries(int dir_fd);

}  // namespace tarvex::platform
