#pragma once
// A whole file as read-only bytes. Mapped rather than read, so that indexing
// a large file costs neither a copy nor fresh memory for its content.
#include <cstddef>
#include <filesystem>
#include <span>
#include <vector>

namespace tarvex::platform {

class MappedFile {
public:
    MappedFile() = default;
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    // Empty when the file is missing, not a regular file or cannot be read.
    static MappedFile open(const std::filesystem::path& path);
    // The same for a file already open for reading; `fd` stays the caller's.
    static MappedFile open_fd(int fd);

    std::span<const unsigned char> bytes() const;

private:
    void release();

    void* map_ = nullptr;
    std::size_t map_len_ = 0;
    std::vector<unsigned char> read_;  // where the file system refuses a mapping
};

}  // namespace tarvex::platform
