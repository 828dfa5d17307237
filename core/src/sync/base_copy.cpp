#include "sync/base_copy.hpp"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <system_error>
#include <tuple>

#include "base/ascii_case.hpp"
#include "base/utf8.hpp"
#include "lib/paths.hpp"
#include "platform/beneath.hpp"
#include "platform/file_info.hpp"
#include "platform/file_write.hpp"
#include "platform/path_text.hpp"
#include "platform/system_error.hpp"
#include "sync/client_names.hpp"

namespace tarvex {

namespace fs = std::filesystem;

namespace {

struct BaseEntry {
    std::string rel;  // '/'-separated, letter case as on disk
    fs::path source;
    fs::path rel_path;  // below the client folder, as the components found
    std::uint64_t size = 0;
};

// Depth-first over the folder; links below it are not followed and entries
// that cannot be read are passed over.
template <class Fn>
void walk_files(const fs::path& root, Fn&& on_file) {
    std::vector<fs::path> pending{fs::path()};
    while (!pending.empty()) {
        const fs::path rel_dir = std::move(pending.back());
        pending.pop_back();
        std::error_code ec;
        fs::directory_iterator it(root / rel_dir, ec), end;
        std::vector<fs::path> subdirs;
        for (; !ec && it != end; it.increment(ec)) {
            auto info = platform::link_info(it->path());
            if (!info || info->is_link) continue;
            fs::path rel = rel_dir / it->path().filename();
            if (info->is_dir)
                subdirs.push_back(std::move(rel));
            else if (info->is_regular)
                on_file(it->path(), rel, info->size);
        }
        // Keep listing order for the sub-folders on the stack.
        pending.insert(pending.end(), subdirs.rbegin(), subdirs.rend());
    }
}

Result<BaseCopyStats> copy_all(const fs::path& uo_dir, const platform::BeneathRoot& root, const Manifest& manifest,
                               const ProgressFn& progress, const BeforePlacing& before_placing) {
    const fs::path& client_dir = root.path;
    const std::set<std::string> present = present_patch_files(root, manifest.patch);
    std::set<std::string> superseded;
    for (const auto& pf : manifest.patch)
        if (auto uop = uop_for_mul(pf.path)) superseded.insert(std::move(*uop));

    const fs::path base = join_manifest_path(client_dir, "");
    std::vector<BaseEntry> entries;
    walk_files(uo_dir, [&](const fs::path& source, const fs::path& rel_path, std::uint64_t size) {
        std::string rel = lossy_utf8(rel_path.native());
        std::replace(rel.begin(), rel.end(), '\\', '/');
        if (is_ignored_base_file(rel) || is_map1_file(rel)) return;
        const std::string lower = to_ascii_lower(rel);
        if (present.contains(lower) || superseded.contains(lower)) return;
        // ':' and '\' are legal in names here; a name that the join would
        // change could land on another file or on a folder, so it stays out.
        fs::path target = join_manifest_path(client_dir, rel);
        fs::path expected = base;
        for (const auto& part : rel_path) expected /= part;
        if (target != expected) return;
        entries.push_back(BaseEntry{std::move(rel), source, rel_path, size});
    });
    std::sort(entries.begin(), entries.end(), [](const BaseEntry& a, const BaseEntry& b) {
        return std::tie(a.rel, a.source, a.size) < std::tie(b.rel, b.source, b.size);
    });

    auto report = [&](std::string label, std::uint64_t done, std::uint64_t total) {
        if (progress) progress(Progress{"base", std::move(label), done, total});
    };

    // Every placement goes through folders opened beneath the client folder:
    // a link planted there must not lead the copy into another folder.
    BaseCopyStats stats;
    const std::uint64_t n = entries.size();
    for (std::uint64_t i = 0; i < n; ++i) {
        const BaseEntry& e = entries[i];
        report(e.rel, i, n);
        const platform::BeneathEntry entry =
            TRY(platform::entry_beneath(root, e.rel_path, platform::MissingDirs::create));
        if (const auto existing = platform::entry_info_at(entry.dir.get(), entry.name);
            existing && existing->is_regular && existing->size == e.size) {
            ++stats.skipped;
            continue;
        }
        if (before_placing && stats.method == BASE_COPY_NOTHING_PLACED) TRY(before_placing());
        const platform::Placement placed = TRY(copy_base_file(e.source, entry));
        if (placed == platform::Placement::link)
            ++stats.linked;
        else
            ++stats.copied;
        stats.bytes += e.size;
        if (stats.method == BASE_COPY_NOTHING_PLACED) stats.method = static_cast<std::uint8_t>(placed);
    }
    report("", n, n);
    return stats;
}

}  // namespace

std::set<std::string> present_patch_files(const platform::BeneathRoot& client, const std::vector<PatchFile>& patch) {
    std::set<std::string> present;
    for (const auto& pf : patch) {
        // As the rebuild sees it: beneath the folder, no link followed.
        const auto entry =
            platform::entry_beneath(client, join_manifest_path(client.path, pf.path).lexically_relative(client.path));
        if (!entry) continue;
        const auto info = platform::entry_info_at(entry->dir.get(), entry->name);
        if (info && info->is_regular && info->size == pf.size) present.insert(to_ascii_lower(pf.path));
    }
    return present;
}

bool is_ignored_base_file(std::string_view rel) {
    const std::string lower = to_ascii_lower(rel);
    const auto slash = lower.rfind('/');
    const std::string_view last =
        slash == std::string::npos ? std::string_view(lower) : std::string_view(lower).substr(slash + 1);
    return last == "desktop.ini" || last == ".ds_store" || last == "thumbs.db" || lower.starts_with("logs/") ||
           lower.ends_with(".php") || lower.ends_with(".html") || lower.ends_with(".htm");
}

Result<platform::Placement> copy_base_file(const fs::path& source, const platform::BeneathEntry& target) {
    // Only the client folder's own entry is removed (a link is unlinked, not
    // followed), and never a folder: that is not ours to replace.
    if (const auto st = platform::entry_info_at(target.dir.get(), target.name)) {
        if (st->is_dir) return fail(platform::from_errno(EISDIR));
        TRY(platform::remove_entry_at(target.dir.get(), target.name));
    }
    return platform::link_or_copy_at(source, target.dir.get(), target.name);
}

Result<BaseCopyStats> copy_base_files(fs::path uo_dir, const platform::BeneathRoot& client, Manifest manifest,
                                      ProgressFn progress, BeforePlacing before_placing) {
    try {
        return copy_all(uo_dir, client, manifest, progress, before_placing);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace tarvex
