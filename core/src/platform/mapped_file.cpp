#include "platform/mapped_file.hpp"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/file_read.hpp"
#include "platform/unique_fd.hpp"

namespace tarvex::platform {

namespace {

// From offset 0, as the mapping would be, and on to the end should the file
// have grown since its size was taken.
bool read_all(int fd, std::size_t size_hint, std::vector<unsigned char>& out) {
    out.resize(size_hint);
    std::size_t have = 0;
    for (;;) {
        if (have == out.size()) out.resize(out.size() + 65536);
        const auto got = read_at(fd, out.data() + have, out.size() - have, have);
        if (!got) return false;
        have += *got;
        if (have < out.size()) break;
    }
    out.resize(have);
    return true;
}

}  // namespace

MappedFile::MappedFile(MappedFile&& other) noexcept
    : map_(std::exchange(other.map_, nullptr)),
      map_len_(std::exchange(other.map_len_, 0)),
      read_(std::move(other.read_)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        release();
        map_ = std::exchange(other.map_, nullptr);
        map_len_ = std::exchange(other.map_len_, 0);
        read_ = std::move(other.read_);
    }
    return *this;
}

MappedFile::~MappedFile() { release(); }

void MappedFile::release() {
    if (map_) ::munmap(map_, map_len_);
    map_ = nullptr;
    map_len_ = 0;
}

MappedFile MappedFile::open(const std::filesystem::path& path) {
    const auto f = open_for_reading(path);
    if (!f) return {};
    return open_fd(f->get());
}

MappedFile MappedFile::open_fd(int fd) {
    MappedFile out;
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return out;
    const auto size = static_cast<std::size_t>(st.st_size);
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (p != MAP_FAILED) {
        ::madvise(p, size, MADV_SEQUENTIAL);
        out.map_ = p;
        out.map_len_ = size;
        return out;
    }
    if (!read_all(fd, size, out.read_)) out.read_.clear();
    return out;
}

std::span<const unsigned char> MappedFile::bytes() const {
    if (map_) return {static_cast<const unsigned char*>(map_), map_len_};
    return read_;
}

}  // namespace tarvex::platform
