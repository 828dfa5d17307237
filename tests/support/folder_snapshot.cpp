/*
 * Walks a folder recursively and maps each relative path to a text for its kind or content, so
 * that two snapshots can be compared with ==.
 */
#include "support/folder_snapshot.hpp"

#include "base/hex.hpp"
#include "support/temp_folder.hpp"

namespace tarvex::testing {

namespace fs = std::filesystem;

std::map<std::string, std::string> folder_snapshot(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = it->path().lexically_relative(root).string();
        // Must come first: is_directory and is_fifo follow links, so a link to a folder would
        // otherwise be listed as "dir".
        if (it->is_symlink())
            out[rel] = "link " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            out[rel] = "dir";
        else if (it->is_fifo())
            out[rel] = "fifo";  // never opened: a read would wait for a writer
        else
            out[rel] = sha256_hex(read_text(it->path()));
    }
    return out;
}

}  // namespace tarvex::testing
