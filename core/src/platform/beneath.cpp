/*
 * Opens folders and files beneath a root that is already open, refusing links below it. A relative
 * path is first split and checked; its folders are then opened by one openat2 call or by a walk of
 * openat steps, and a file is opened from its parent's descriptor. Two process-wide atomics, the
 * chosen resolver and whether openat2 works, decide if the single call is tried. When it fails,
 * the walk repeats the lookup and can name a link that stands in the way.
 */
#include "platform/beneath.hpp"

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "platform/path_text.hpp"
#include "platform/system_error.hpp"

namespace tarvex::platform {

namespace fs = std::filesystem;

namespace {

std::atomic<BeneathResolver> g_resolver{BeneathResolver::automatic};
// Cleared once the kernel (or a sandbox) has refused openat2.
std::atomic<bool> g_openat2_works{true};

std::string shown_at(const BeneathRoot& root, const std::vector<std::string>& parts, std::size_t count) {
    fs::path p = root.path;
    for (std::size_t i = 0; i < count && i < parts.size(); ++i) p /= parts[i];
    return path_text(p);
}

Error link_error(const std::string& shown, bool folder) {
    return Error(folder ? fmt::format("{} bir bağlantı, gerçek bir klasör olmalı", shown)
                        : fmt::format("{} bir bağlantı, gerçek bir dosya olmalı", shown));
}

// "./a//b" gives "a" and "b", while "a/../b" is refused even though it would stay inside. An empty
// result stands for the root itself.
Result<std::vector<std::string>> split(const fs::path& rel) {
    std::vector<std::string> parts;
    if (rel.is_absolute()) return fail(fmt::format("geçersiz dosya yolu: \"{}\"", path_text(rel)));
    for (const fs::path& c : rel) {
        const std::string s = c.string();
        if (s.empty() || s == ".") continue;
        if (s == "..") return fail(fmt::format("geçersiz dosya yolu: \"{}\"", path_text(rel)));
        parts.push_back(s);
    }
    return parts;
}

// Explains why `name` in `dir` could not be opened as a folder.
Error dir_error(int dir, const std::string& name, int err, const std::string& shown) {
    // `err` is handed in because fstatat may overwrite errno. The extra look is needed since
    // opening a link with O_DIRECTORY and O_NOFOLLOW gives ENOTDIR, the same as for a plain file.
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return link_error(shown, true);
    return from_errno(err);
}

// Opens the first `count` components beneath the root one at a time.
Result<UniqueFd> walk(const BeneathRoot& root, const std::vector<std::string>& parts, std::size_t count,
                      MissingDirs missing) {
    // Works on a duplicate, so replacing `cur` on the way down leaves the root's own descriptor
    // open. With a count of 0 the duplicate is the result.
    UniqueFd cur(::fcntl(root.fd.get(), F_DUPFD_CLOEXEC, 0));
    if (!cur) return fail(last_error());
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& name = parts[i];
        // EEXIST is no failure here: the openat below decides whether what exists is a real
        // folder.
        if (missing == MissingDirs::create && ::mkdirat(cur.get(), name.c_str(), 0755) != 0 && errno != EEXIST)
            return fail(last_error());
        UniqueFd next(::openat(cur.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) return fail(dir_error(cur.get(), name, errno, shown_at(root, parts, i + 1)));
        cur = std::move(next);
    }
    return cur;
}

// One openat2 call for the whole path; an empty result means "use the walk"
// (no openat2, or a failure the walk explains by name).
UniqueFd try_openat2(const BeneathRoot& root, const std::vector<std::string>& parts, std::size_t count,
                     std::uint64_t flags) {
    if (g_resolver.load() != BeneathResolver::automatic || !g_openat2_works.load()) return {};
    std::string rel;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) rel += '/';
        rel += parts[i];
    }
    // openat2 refuses an empty path, so the root itself is asked for as ".".
    if (rel.empty()) rel.push_back('.');
    // Zeroed because the kernel rejects a nonzero `mode` when no file is being created.
    open_how how{};
    how.flags = flags | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    // EAGAIN: a rename raced the lookup; after a few tries the walk decides.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const long fd = ::syscall(SYS_openat2, root.fd.get(), rel.c_str(), &how, sizeof how);
        if (fd >= 0) return UniqueFd(static_cast<int>(fd));
        if (errno == EAGAIN || errno == EINTR) continue;
        // These two errors switch openat2 off for the rest of the process; others, such as ENOENT
        // or ELOOP, concern this path alone.
        if (errno == ENOSYS || errno == EPERM) g_openat2_works.store(false);
        break;
    }
    return {};
}

Result<UniqueFd> open_parts(const BeneathRoot& root, const std::vector<std::string>& parts, std::size_t count,
                            MissingDirs missing) {
    // Creation goes straight to the walk, since openat2 does not make missing folders on the way.
    if (missing == MissingDirs::fail)
        if (UniqueFd fd = try_openat2(root, parts, count, O_RDONLY | O_DIRECTORY); fd) return fd;
    return walk(root, parts, count, missing);
}

}  // namespace

void set_beneath_resolver(BeneathResolver resolver) { g_resolver.store(resolver); }

Result<BeneathRoot> open_root(const fs::path& folder, MissingDirs missing) {
    const std::string shown = path_text(folder);
    if (missing == MissingDirs::create) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        // A link at the name is reported below, by name.
        if (ec && ec != std::errc::file_exists) return fail(from_error_code(ec));
    }
    // A trailing slash would make the system follow a link at the last name despite O_NOFOLLOW, so
    // "/a/b/" is opened as "/a/b".
    const fs::path name = folder.filename().empty() ? folder.parent_path() : folder;
    UniqueFd fd(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        const int err = errno;
        struct stat st {};
        if (::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return fail(link_error(shown, true));
        return fail(from_errno(err));
    }
    return BeneathRoot{std::move(fd), folder};
}

// O_NOFOLLOW is left out on purpose here, unlike in open_root.
Result<UniqueFd> open_folder(const fs::path& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return fail(last_error());
    return fd;
}

Result<UniqueFd> open_dir_beneath(const BeneathRoot& root, const fs::path& rel, MissingDirs missing) {
    const auto parts = TRY(split(rel));
    return open_parts(root, parts, parts.size(), missing);
}

Result<BeneathRoot> open_root_beneath(const BeneathRoot& root, const fs::path& rel, MissingDirs missing) {
    UniqueFd fd = TRY(open_dir_beneath(root, rel, missing));
    return BeneathRoot{std::move(fd), root.path / rel};
}

Result<BeneathEntry> entry_beneath(const BeneathRoot& root, const fs::path& rel, MissingDirs missing) {
    const auto parts = TRY(split(rel));
    // A path such as "." names the root, which has no parent folder beneath itself to return.
    if (parts.empty()) return fail(fmt::format("geçersiz dosya yolu: \"{}\"", path_text(rel)));
    // For "a/b/c" this opens "a/b" and leaves "c" as the name. The last component is not looked
    // at, so it may be missing or a link.
    UniqueFd dir = TRY(open_parts(root, parts, parts.size() - 1, missing));
    return BeneathEntry{std::move(dir), parts.back(), shown_at(root, parts, parts.size())};
}

Result<UniqueFd> open_file_beneath(const BeneathRoot& root, const fs::path& rel, int flags, mode_t mode) {
    // Missing parent folders are an error even when `flags` holds O_CREAT. `entry` keeps the
    // parent open for both the openat and the link check after it.
    const BeneathEntry entry = TRY(entry_beneath(root, rel));
    const int fd = ::openat(entry.dir.get(), entry.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) return UniqueFd(fd);
    const int err = errno;
    struct stat st {};
    if (::fstatat(entry.dir.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return fail(link_error(entry.shown, false));
    return fail(from_errno(err));
}

}  // namespace tarvex::platform
