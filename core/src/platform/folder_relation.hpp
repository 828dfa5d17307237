#pragma once
// How two folders lie to each other, judged by the folders themselves
// (device and inode), not by the text of their paths: links, "..", bind
// names and letter case make paths that look apart name one folder.
#include <cstdint>
#include <filesystem>

#include "base/error.hpp"

namespace tarvex::platform {

enum class FolderRelation : std::uint8_t {
    apart,
    same,
    inside,  // `other` lies somewhere beneath `dir`
    holds,   // `dir` lies somewhere beneath `other`
};

// `dir` is an open folder; `other` is opened with every link on its way
// followed. Each is walked up through ".." to the file system's root. An
// error when `other` cannot be opened as a folder.
Result<FolderRelation> folder_relation(int dir, const std::filesystem::path& other);

}  // namespace tarvex::platform
