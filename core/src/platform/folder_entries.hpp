#pragma once
// The entries of an open folder, listed without following links, for callers
// that work with *at calls beneath a root (platform/beneath.hpp).
#include <string>
#include <vector>

#include "platform/unique_fd.hpp"

namespace tarvex::platform {

struct FolderEntry {
    std::string name;
    bool is_regular = false;  // a plain file (never a link to one)
    bool is_dir = false;      // a real folder (never a link to one)
};

// In listing order, without "." and "..". `dir_fd` stays the caller's; a
// folder that cannot be listed gives an empty list.
std::vector<FolderEntry> folder_entries(int dir_fd);

// The folder `name` in `dir_fd`, open for listing; empty when it cannot be
// opened or is a link.
UniqueFd open_entry_folder(int dir_fd, const std::string& name);

}  // namespace tarvex::platform
