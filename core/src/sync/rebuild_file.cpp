#include "sync/rebuild_file.hpp"

#include <fmt/format.h>

#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <fcntl.h>

#include "base/hex.hpp"
#include "base/sha256_stream.hpp"
#include "base/utf8.hpp"
#include "chunk/chunk_index.hpp"
#include "lib/paths.hpp"
#include "platform/beneath.hpp"
#include "platform/env.hpp"
#include "platform/file_info.hpp"
#include "platform/file_read.hpp"
#include "platform/file_write.hpp"
#include "platform/path_text.hpp"
#include "platform/fresh_file.hpp"
#include "sync/update_plan.hpp"

namespace tarvex {

namespace fs = std::filesystem;

namespace {

bool is_directory_entry(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(p, ec));
}

Error directory_error(const std::string& name) {
    return Error(fmt::format("{} bir klasör, yerine dosya yazılmaz", name));
}

// Removes the temporary file when the step that made it fails.
struct PartRemover {
    int dir_fd;
    std::string name;
    ~PartRemover() {
        if (dir_fd >= 0) platform::remove_at(dir_fd, name);
    }
};

// The temporary file, always new (see create_fresh_file_at): nothing is
// written through a link planted at its name, nor through a hard link into
// another folder (base files may be linked from the player's own installation).
Result<platform::UniqueFd> create_part(const platform::BeneathEntry& entry, const std::string& part_name,
                                       const fs::path& part) {
    return platform::create_fresh_file_at(entry.dir.get(), part_name, platform::path_text(part));
}

}  // namespace

fs::path part_path(const fs::path& target) {
    const std::string name = target.filename().string();
    const auto dot = name.rfind('.');
    std::string part_name;
    if (dot != std::string::npos && dot != 0 && is_valid_utf8(std::string_view(name).substr(dot + 1)))
        part_name = name + ".part";
    else if (dot != std::string::npos && dot != 0)
        part_name = name.substr(0, dot) + ".tmp.part";
    else
        part_name = name + ".tmp.part";
    return target.parent_path() / part_name;
}

std::vector<ChunkRef> with_lengths(std::vector<std::string> hashes, const PatchFile& file) {
    std::unordered_map<std::string_view, std::uint64_t> lengths;
    for (const ChunkRef& c : file.chunks) lengths.emplace(c.h, c.n);
    std::vector<ChunkRef> out;
    out.reserve(hashes.size());
    for (std::string& h : hashes) {
        const auto it = lengths.find(h);
        const std::uint64_t n = it != lengths.end() ? it->second : 0;
        out.push_back({std::move(h), n, 0});
    }
    return out;
}

Result<RebuildSource> open_rebuild_source(const platform::BeneathRoot& client, const PatchFile& file,
                                          const LocalCopy* planned) {
    const fs::path target = join_manifest_path(client.path, file.path);
    // A path made only of dropped components names the client folder itself.
    if (target == client.path) return fail(fmt::format("geçersiz dosya yolu: \"{}\"", file.path));

    // Every step below goes through folders opened beneath the client folder
    // without following a link: a link planted there must not lead the rebuild
    // into the player's installation. The old copy behind a link is not read.
    RebuildSource src;
    src.target = target;
    src.rel = target.lexically_relative(client.path);
    src.root = platform::BeneathRoot{TRY(platform::duplicate_fd(client.fd.get())), client.path};
    std::uint64_t size = 0;
    if (auto old_fd = platform::open_file_beneath(src.root, src.rel, O_RDONLY | O_NONBLOCK)) {
        const auto info = platform::fd_info(old_fd->get());
        // Opened read-only, a folder at the name opens too: it is not ours to replace.
        if (info && info->is_dir) return fail(directory_error(file.path));
        if (info && info->is_regular) {
            size = info->size;
            src.old_fd = std::move(*old_fd);
        }
    }
    // The plan's index stands for this copy when it was made from one of the
    // same size; one changed in between in place is caught by the digest check.
    if (planned != nullptr && planned->size == size) {
        src.local = planned->index;
    } else {
        if (src.old_fd) src.old = platform::MappedFile::open_fd(src.old_fd.get());
        src.local = chunk_index(src.old.bytes());
    }
    return src;
}

std::vector<ChunkRef> chunks_to_fetch(const PatchFile& file, const RebuildSource& source) {
    return with_lengths(missing_chunks(file.chunks, source.local), file);
}

Result<AssembledFile> assemble_file(const RebuildSource& source, const PatchFile& file, const ChunkMap& map) {
    // A copy that the plan indexed is read chunk by chunk instead of being
    // mapped: a whole mapped copy would count in full towards the memory of
    // the run, and unmapping it after the rename costs time of its own.
    const std::span<const unsigned char> old = source.old.bytes();
    const bool read_old = old.empty() && source.old_fd && !source.local.empty();
    if (read_old) platform::advise_sequential(source.old_fd.get());
    std::vector<unsigned char> buffer;  // one chunk of the old copy at a time
    AssembledFile done;
    done.entry = TRY(platform::entry_beneath(source.root, source.rel, platform::MissingDirs::create));
    const fs::path part = part_path(source.target);
    done.part_name = part.filename().string();
    done.out = TRY(create_part(done.entry, done.part_name, part));
    // A write that fails (a full disk, for one) takes its temporary file
    // with it, so the space is given back at once.
    PartRemover remove_on_failure{done.entry.dir.get(), done.part_name};

    Sha256Stream sha;
    for (const ChunkRef& c : file.chunks) {
        std::span<const unsigned char> bytes;
        bool found = false;
        if (const auto it = source.local.find(c.h); it != source.local.end()) {
            const ChunkLoc at = it->second;
            if (read_old) {
                if (buffer.size() < at.length) buffer.resize(at.length);
                const std::size_t got =
                    TRY(platform::read_at(source.old_fd.get(), buffer.data(), at.length, at.offset));
                // A copy shorter than the plan saw holds the chunk no more.
                found = got == at.length;
                bytes = std::span(buffer.data(), at.length);
            } else if (at.offset + at.length <= old.size()) {
                found = true;
                bytes = old.subspan(at.offset, at.length);
            }
        }
        if (!found) {
            const auto got = map.chunks.find(c.h);
            if (got == map.chunks.end()) return fail(fmt::format("parça eksik kaldı: {}", c.h));
            bytes = got->second;
        }
        // Chunks are large enough (256 KiB and more) to be written one by one.
        const std::string_view piece(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        TRY(platform::write_all(done.out.get(), piece));
        sha.update(bytes);
    }

    const std::string digest = sha.hex();
    if (digest != file.sha256) {
        done.out.reset();
        return fail(
            fmt::format("{} birleştirmeden sonra hatalı (beklenen {}, çıkan {})", file.path, file.sha256, digest));
    }
    remove_on_failure.dir_fd = -1;
    return done;
}

Status flush_file(AssembledFile& f, const PatchFile& file) {
    // On the disk before it takes the target's place and state.json records
    // it: after a power cut a recorded file could otherwise be empty or zeros.
    PartRemover remove_on_failure{f.entry.dir.get(), f.part_name};
    TRY(platform::flush_to_disk(f.out.get()));
    TRY(platform::close_written(std::move(f.out)));
    if (const auto info = platform::entry_info_at(f.entry.dir.get(), f.entry.name); info && info->is_dir)
        return fail(directory_error(file.path));
    remove_on_failure.dir_fd = -1;
    return {};
}

Status place_file(AssembledFile f, const PatchFile&) {
    // The rename replaces the target's name in one step (a link there is
    // replaced, not followed); removing the target first would let a kill
    // in between throw away the verified file.
    PartRemover remove_on_failure{f.entry.dir.get(), f.part_name};
    auto renamed = platform::rename_over_at(f.entry.dir.get(), f.part_name, f.entry.name);
    if (renamed) remove_on_failure.dir_fd = -1;
    return renamed;
}

void discard_file(AssembledFile f) {
    f.out.reset();
    if (f.entry.dir) platform::remove_at(f.entry.dir.get(), f.part_name);
}

Status install_file(AssembledFile f, const PatchFile& file) {
    TRY(flush_file(f, file));
    return place_file(std::move(f), file);
}

Status rebuild_file(const FetchChunks& fetch, const fs::path& client_dir, const PatchFile& file, State& state) {
    const fs::path target = join_manifest_path(client_dir, file.path);
    if (target != client_dir && is_directory_entry(target)) return fail(directory_error(file.path));
    const platform::BeneathRoot client = TRY(platform::open_root(client_dir, platform::MissingDirs::create));
    const RebuildSource source = TRY(open_rebuild_source(client, file));

    const ChunkMapHandle map = make_chunk_map();
    TRY(fetch(missing_chunks(file.chunks, source.local), map));
    const std::lock_guard lock(map->mutex);

    AssembledFile assembled = TRY(assemble_file(source, file, *map));
    TRY(install_file(std::move(assembled), file));
    state.files.insert_or_assign(file.path, file.sha256);
    return {};
}

}  // namespace tarvex
