#pragma once
// Unpacks a zip archive into a folder without ever writing outside it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "platform/beneath.hpp"

namespace tarvex {

// The components of an entry name below the destination (".." resolved), or
// none when the entry must be skipped: a NUL, a root, a ':' in any component
// (a drive or a stream on Windows), or a climb above the destination.
std::optional<std::vector<std::string>> zip_entry_components(std::string_view name);

// Entries are written in central-directory order, ClassicUO.exe last; unsafe
// names and symbolic-link entries are skipped. An existing symbolic link on an
// entry's way or at its name fails the extraction with an error that names it.
// Every file is written new (never through an existing name), and files of the
// folder that the archive does not name stay. `archive_fd` is open for reading.
Status extract_zip(int archive_fd, const platform::BeneathRoot& dest);

}  // namespace tarvex
