#include "sync/rebuild_file.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <unistd.h>

#include "chunk/chunk_index.hpp"
#include "chunk/hex.hpp"
#include "chunk/sha256_stream.hpp"
#include "lib/paths.hpp"
#include "platform/env.hpp"
#include "platform/path_text.hpp"
#include "sync/update_plan.hpp"

namespace tarvex {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t WRITE_BUFFER = 8192;

Error system_error(int err) { return Error(std::error_code(err, std::generic_category()).message()); }

bool is_directory_entry(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(p, ec));
}

Error directory_error(const std::string& name) {
    return Error(fmt::format("{} bir klasör, yerine dosya yazılmaz", name));
}

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The temporary file, always new: a leftover one is removed first, and the
// exclusive create never opens an existing file, so nothing is written
// through a hard link into another folder (base files may be linked from
// the player's own installation).
Result<File> create_part(const fs::path& part) {
    std::error_code ec;
    fs::create_directories(part.parent_path(), ec);
    if (ec) return fail(ec.message());
    if (is_directory_entry(part)) return fail(directory_error(platform::path_text(part)));
    fs::remove(part, ec);
    if (ec) return fail(ec.message());
    File f(std::fopen(part.c_str(), "wbx"), &std::fclose);
    if (!f) return fail(system_error(errno));
    std::setvbuf(f.get(), nullptr, _IOFBF, WRITE_BUFFER);
    return f;
}

}  // namespace

fs::path part_path(const fs::path& target) {
    const std::string name = target.filename().string();
    const auto dot = name.rfind('.');
    std::string part_name;
    if (dot != std::string::npos && dot != 0 && platform::is_valid_utf8(std::string_view(name).substr(dot + 1)))
        part_name = name + ".part";
    else if (dot != std::string::npos && dot != 0)
        part_name = name.substr(0, dot) + ".tmp.part";
    else
        part_name = name + ".tmp.part";
    return target.parent_path() / part_name;
}

Status rebuild_file(const FetchChunks& fetch, const fs::path& client_dir, const PatchFile& file, State& state) {
    const fs::path target = join_manifest_path(client_dir, file.path);
    // A path made only of dropped components names the client folder itself.
    if (target == client_dir) return fail(fmt::format("geçersiz dosya yolu: \"{}\"", file.path));
    if (is_directory_entry(target)) return fail(directory_error(file.path));

    const platform::MappedFile old_file = read_local_copy(target);
    const std::span<const unsigned char> old = old_file.bytes();
    const ChunkIndex local = chunk_index(old);

    const ChunkMapHandle map = make_chunk_map();
    if (auto got = fetch(missing_chunks(file.chunks, local), map); !got) return got;
    const std::lock_guard lock(map->mutex);

    const fs::path part = part_path(target);
    auto created = create_part(part);
    if (!created) return fail(created.error());
    File out = std::move(*created);

    Sha256Stream sha;
    for (const ChunkRef& c : file.chunks) {
        std::span<const unsigned char> bytes;
        if (const auto it = local.find(c.h); it != local.end())
            bytes = old.subspan(it->second.offset, it->second.length);
        else if (const auto got = map->chunks.find(c.h); got != map->chunks.end())
            bytes = got->second;
        else
            return fail(fmt::format("parça eksik kaldı: {}", c.h));
        if (std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size()) return fail(system_error(errno));
        sha.update(bytes);
    }
    if (std::fflush(out.get()) != 0) return fail(system_error(errno));
    // On the disk before it takes the target's place and state.json records
    // it: after a power cut a recorded file could otherwise be empty or zeros.
    if (::fdatasync(fileno(out.get())) != 0) return fail(system_error(errno));
    if (std::fclose(out.release()) != 0) return fail(system_error(errno));

    const std::string digest = sha.hex();
    if (digest != file.sha256) {
        std::error_code ignored;
        fs::remove(part, ignored);
        return fail(fmt::format("{} birleştirmeden sonra hatalı (beklenen {}, çıkan {})", file.path, file.sha256,
                                digest));
    }

    // Removing the target unlinks only its name; the content of a linked
    // file elsewhere stays as it was.
    if (is_directory_entry(target)) return fail(directory_error(file.path));
    std::error_code ec;
    fs::remove(target, ec);
    fs::rename(part, target, ec);
    if (ec) return fail(ec.message());
    state.files.insert_or_assign(file.path, file.sha256);
    return {};
}

}  // namespace tarvex
