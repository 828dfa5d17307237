#include "sync/zip_extract.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <zip.h>

#include "base/ascii_case.hpp"
#include "platform/beneath.hpp"
#include "platform/file_info.hpp"
#include "platform/file_read.hpp"
#include "platform/file_write.hpp"
#include "platform/path_text.hpp"
#include "platform/system_error.hpp"
#include "platform/fresh_file.hpp"

namespace tarvex {

namespace {

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

bool is_symlink_entry(zip_t* za, zip_uint64_t index, mode_t* mode) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    *mode = 0;
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attr) != 0) return false;
    if (opsys != ZIP_OPSYS_UNIX) return false;
    const mode_t m = static_cast<mode_t>(attr >> 16);
    *mode = m & 0777;
    return S_ISLNK(m);
}

// libzip turns a NUL in an entry name into a space, so the raw names are
// read from the central directory itself. One flag per entry, in directory
// order; empty when the directory cannot be read this way (libzip's own
// reading then decides).
std::vector<bool> names_with_nul(int fd, zip_int64_t count) {
    const auto info = platform::fd_info(fd);
    if (!info || info->size < 22 || count < 0) return {};
    const std::uint64_t size = info->size;
    auto read_at = [fd](std::uint64_t off, std::size_t n, std::vector<unsigned char>& out) {
        out.resize(n);
        const auto got = platform::read_at(fd, out.data(), n, off);
        return got && *got == n;
    };
    auto u16 = [](const unsigned char* p) { return std::uint64_t(p[0]) | std::uint64_t(p[1]) << 8; };
    auto u32 = [&](const unsigned char* p) { return u16(p) | u16(p + 2) << 16; };
    auto u64 = [&](const unsigned char* p) { return u32(p) | u32(p + 4) << 32; };

    const std::uint64_t tail_len = std::min<std::uint64_t>(size, 22 + 65535);
    std::vector<unsigned char> tail;
    if (!read_at(size - tail_len, tail_len, tail)) return {};
    std::size_t eocd = std::string::npos;
    for (std::size_t i = tail.size() - 22 + 1; i-- > 0;)
        if (tail[i] == 'P' && tail[i + 1] == 'K' && tail[i + 2] == 5 && tail[i + 3] == 6) {
            eocd = i;
            break;
        }
    if (eocd == std::string::npos) return {};
    std::uint64_t entries = u16(&tail[eocd + 10]);
    std::uint64_t cd_size = u32(&tail[eocd + 12]);
    std::uint64_t cd_off = u32(&tail[eocd + 16]);
    if (entries == 0xFFFF || cd_size == 0xFFFFFFFF || cd_off == 0xFFFFFFFF) {
        const std::uint64_t eocd_pos = size - tail_len + eocd;
        std::vector<unsigned char> loc, z64;
        if (eocd_pos < 20 || !read_at(eocd_pos - 20, 20, loc) || u32(loc.data()) != 0x07064b50) return {};
        if (!read_at(u64(&loc[8]), 56, z64) || u32(z64.data()) != 0x06064b50) return {};
        entries = u64(&z64[32]);
        cd_size = u64(&z64[40]);
        cd_off = u64(&z64[48]);
    }
    if (entries != static_cast<std::uint64_t>(count) || cd_off > size || cd_size > size - cd_off) return {};
    std::vector<unsigned char> cd;
    if (!read_at(cd_off, cd_size, cd)) return {};
    std::vector<bool> out;
    std::size_t pos = 0;
    for (std::uint64_t i = 0; i < entries; ++i) {
        if (pos + 46 > cd.size() || u32(&cd[pos]) != 0x02014b50) return {};
        const std::size_t name_len = u16(&cd[pos + 28]);
        const std::size_t rest = name_len + u16(&cd[pos + 30]) + u16(&cd[pos + 32]);
        if (pos + 46 + rest > cd.size()) return {};
        out.push_back(std::memchr(&cd[pos + 46], 0, name_len) != nullptr);
        pos += 46 + rest;
    }
    return out;
}

}  // namespace

std::optional<std::vector<std::string>> zip_entry_components(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
    if (name.front() == '/' || name.front() == '\\') return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view comp = name.substr(start, end - start);
        start = end + 1;
        if (comp.empty() || comp == ".") continue;
        if (comp.find(':') != std::string_view::npos) return std::nullopt;
        if (comp == "..") {
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
            continue;
        }
        parts.emplace_back(comp);
    }
    return parts;
}

namespace {

using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;

// The archive read through a stream of its own over `archive_fd`.
Result<ZipArchive> open_zip(int archive_fd) {
    std::FILE* stream = TRY(platform::read_stream_of(archive_fd));
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* src = zip_source_filep_create(stream, 0, -1, &zerr);
    if (src == nullptr) {
        std::fclose(stream);
        std::string msg = zip_error_strerror(&zerr);
        zip_error_fini(&zerr);
        return fail(msg);
    }
    ZipArchive za(zip_open_from_source(src, ZIP_RDONLY, &zerr));
    if (!za) {
        zip_source_free(src);
        std::string msg = zip_error_strerror(&zerr);
        zip_error_fini(&zerr);
        return fail(msg);
    }
    zip_error_fini(&zerr);
    return za;
}

// The executable goes last: an install that stops half-way (a crash, a
// closed window) then leaves no ClassicUO.exe beside a half-written
// release, and the next run installs again instead of trusting it.
std::vector<zip_uint64_t> install_order(zip_t* za, zip_int64_t count) {
    std::vector<zip_uint64_t> order, last;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* raw = zip_get_name(za, index, ZIP_FL_ENC_RAW);
        const std::string_view name = raw == nullptr ? std::string_view() : std::string_view(raw);
        const auto slash = name.find_last_of("/\\");
        const std::string_view leaf = slash == std::string_view::npos ? name : name.substr(slash + 1);
        (to_ascii_lower(leaf) == "classicuo.exe" ? last : order).push_back(index);
    }
    order.insert(order.end(), last.begin(), last.end());
    return order;
}

// The open entry as the file `leaf` in the open folder `dir`, with `mode`.
Status write_entry(zip_file_t* entry, int dir, const std::string& leaf, const std::string& shown, mode_t mode,
                   std::vector<char>& buf) {
    if (const auto info = platform::entry_info_at(dir, leaf)) {
        if (info->is_link) return fail(fmt::format("{} bir bağlantı, gerçek bir dosya olmalı", shown));
        if (info->is_dir) return fail(platform::from_errno(EISDIR));
    }
    // A new file, not the old one emptied: an existing name may be a hard
    // link to a file that is not the launcher's to write.
    platform::UniqueFd out = TRY(platform::create_fresh_file_at(dir, leaf, shown, mode));
    (void)platform::change_mode(out.get(), mode);
    for (;;) {
        const zip_int64_t n = zip_fread(entry, buf.data(), buf.size());
        if (n < 0) return fail(zip_file_strerror(entry));
        if (n == 0) break;
        TRY(platform::write_all(out.get(), std::string_view(buf.data(), static_cast<std::size_t>(n))));
    }
    return platform::close_written(std::move(out));
}

}  // namespace

Status extract_zip(int archive_fd, const platform::BeneathRoot& dest) {
    const ZipArchive za = TRY(open_zip(archive_fd));

    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    const std::vector<bool> nul_names = names_with_nul(archive_fd, count);
    std::vector<char> buf(1 << 16);
    for (const zip_uint64_t index : install_order(za.get(), count)) {
        std::unique_ptr<zip_file_t, ZipFileCloser> entry(zip_fopen_index(za.get(), index, 0));
        if (!entry) return fail(zip_strerror(za.get()));
        const char* raw = zip_get_name(za.get(), index, ZIP_FL_ENC_RAW);
        if (raw == nullptr) return fail(zip_strerror(za.get()));
        const std::string_view name(raw);
        if (index < nul_names.size() && nul_names[index]) continue;
        auto parts = zip_entry_components(name);
        if (!parts || parts->empty()) continue;
        mode_t mode = 0;
        // A link cannot be placed safely and a Windows build has none.
        if (is_symlink_entry(za.get(), index, &mode)) continue;

        const bool is_dir = name.back() == '/' || name.back() == '\\';
        std::filesystem::path dirs;
        for (auto it = parts->begin(); it != (is_dir ? parts->end() : parts->end() - 1); ++it) dirs /= *it;
        // Every entry is placed through folders opened beneath the destination
        // without following a link; a link on the way, or where a file belongs,
        // fails the install by name: skipping the entry would leave a release
        // that is recorded as installed but lacks files.
        const platform::UniqueFd dir = TRY(platform::open_dir_beneath(dest, dirs, platform::MissingDirs::create));
        if (is_dir) continue;

        const std::string& leaf = parts->back();
        // The launcher must be able to rewrite the file on the next install,
        // and no other user may change a program that the launcher starts.
        mode = mode == 0 ? 0644 : ((mode | 0600) & 0755);
        if (to_ascii_lower(leaf) == "classicuo.exe") mode |= 0111;  // the game is started directly
        TRY(write_entry(entry.get(), dir.get(), leaf, platform::path_text(dest.path / dirs / leaf), mode, buf));
    }
    return {};
}

}  // namespace tarvex
