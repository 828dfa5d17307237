#pragma once
// A release on its way in: a new temporary file beside the executable that the
// download streams into and the install renames over the program. Dropped
// before it is installed, the file is removed.
#include <cstdint>
#include <filesystem>
#include <span>

#include "base/error.hpp"
#include "platform/mapped_file.hpp"
#include "platform/unique_fd.hpp"

namespace tarvex::updater {

class StagedRelease {
public:
    // "<executable>.update-<random>", created new (never through a link).
    static Result<StagedRelease> create(const std::filesystem::path& executable);

    StagedRelease(StagedRelease&& other) noexcept;
    StagedRelease& operator=(StagedRelease&& other) noexcept;
    StagedRelease(const StagedRelease&) = delete;
    StagedRelease& operator=(const StagedRelease&) = delete;
    ~StagedRelease();

    Status append(std::span<const unsigned char> piece);
    std::uint64_t size() const { return size_; }
    const std::filesystem::path& path() const { return path_; }
    int fd() const { return fd_.get(); }

    // The content written so far, read back from the file itself (not by its
    // name, which someone may have replaced meanwhile).
    Result<platform::MappedFile> map() const;

    // After a successful rename: the file is the program now, not ours to remove.
    void keep() { path_.clear(); }

private:
    StagedRelease() = default;
    void discard();

    platform::UniqueFd fd_;
    std::filesystem::path path_;
    std::uint64_t size_ = 0;
};

}  // namespace tarvex::updater
