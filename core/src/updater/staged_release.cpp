#include "updater/staged_release.hpp"

#include <fmt/format.h>
#include <string>
#include <string_view>
#include <utility>

#include "base/hex.hpp"
#include "platform/path_text.hpp"
#include "platform/random.hpp"
#include "platform/file_write.hpp"
#include "platform/temp_file.hpp"

namespace tarvex::updater {

Result<StagedRelease> StagedRelease::create(const std::filesystem::path& executable) {
    // A name of its own for every download, so two at once never share a file.
    unsigned char tag[6];
    TRY(platform::fill_random(tag));
    const std::filesystem::path path = executable.string() + ".update-" + hex_digest(tag);
    auto fd = platform::create_temp_file(path, 0700);
    if (!fd)
        return fail(fmt::format("the update could not be written beside {}: {}", platform::path_text(executable),
                                fd.error().message));
    StagedRelease staged;
    staged.fd_ = std::move(*fd);
    staged.path_ = path;
    return staged;
}

StagedRelease::StagedRelease(StagedRelease&& other) noexcept
    : fd_(std::move(other.fd_)), path_(std::exchange(other.path_, {})), size_(std::exchange(other.size_, 0)) {}

StagedRelease& StagedRelease::operator=(StagedRelease&& other) noexcept {
    if (this != &other) {
        discard();
        fd_ = std::move(other.fd_);
        path_ = std::exchange(other.path_, {});
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

StagedRelease::~StagedRelease() { discard(); }

void StagedRelease::discard() {
    if (!path_.empty()) platform::remove_file(path_);
    path_.clear();
    fd_.reset();
}

Status StagedRelease::append(std::span<const unsigned char> piece) {
    const std::string_view bytes(reinterpret_cast<const char*>(piece.data()), piece.size());
    if (auto st = platform::write_all(fd_.get(), bytes); !st)
        return fail(
            fmt::format("the update could not be written to {}: {}", platform::path_text(path_), st.error().message));
    size_ += piece.size();
    return {};
}

Result<platform::MappedFile> StagedRelease::map() const {
    platform::MappedFile mapped = platform::MappedFile::open(fmt::format("/proc/self/fd/{}", fd_.get()));
    if (mapped.bytes().size() != size_)
        return fail(fmt::format("the update could not be read back from {}", platform::path_text(path_)));
    return mapped;
}

}  // namespace tarvex::updater
