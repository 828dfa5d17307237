#include "platform/folder_relation.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/system_error.hpp"
#include "platform/unique_fd.hpp"

namespace tarvex::platform {

namespace {

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `target` is `start` or one of the folders above it. O_PATH: a
// folder on the way up that may not be listed is still passed.
Result<bool> at_or_below(int start, const struct stat& target) {
    UniqueFd cur(::openat(start, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!cur) return fail(last_error());
    struct stat st {};
    if (::fstat(cur.get(), &st) != 0) return fail(last_error());
    // Far deeper than any real tree; only a broken file system gets there.
    for (int depth = 0; depth < 4096; ++depth) {
        if (same_file(st, target)) return true;
        UniqueFd up(::openat(cur.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!up) return fail(last_error());
        struct stat up_st {};
        if (::fstat(up.get(), &up_st) != 0) return fail(last_error());
        if (same_file(up_st, st)) return false;  // the root is its own parent
        cur = std::move(up);
        st = up_st;
    }
    return false;
}

}  // namespace

Result<FolderRelation> folder_relation(int dir, const std::filesystem::path& other) {
    const UniqueFd other_fd(::open(other.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!other_fd) return fail(last_error());
    struct stat dir_st {
    }, other_st{};
    if (::fstat(dir, &dir_st) != 0 || ::fstat(other_fd.get(), &other_st) != 0) return fail(last_error());
    if (same_file(dir_st, other_st)) return FolderRelation::same;
    if (TRY(at_or_below(other_fd.get(), dir_st))) return FolderRelation::inside;
    if (TRY(at_or_below(dir, other_st))) return FolderRelation::holds;
    return FolderRelation::apart;
}

}  // namespace tarvex::platform
