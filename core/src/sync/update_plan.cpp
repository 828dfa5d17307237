#include "sync/update_plan.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "chunk/chunk_sizes.hpp"
#include "base/parallel.hpp"
#include "lib/paths.hpp"
#include "platform/file_info.hpp"
#include "platform/beneath.hpp"

namespace tarvex {

namespace {

// True when the file on disk may be taken as installed without reading it.
// Only a plain file reached without a link counts: one behind a link is not
// the launcher's, whatever its record says.
// A file named under two spellings ("a.mul", "./a.mul") is the first
// entry's, under either: the run rebuilds it as that one and records it
// under every spelling.
bool is_current(const platform::BeneathRoot* root, const std::filesystem::path& local,
                const std::filesystem::path& client_dir, const std::string& spelling, const PatchFile& file,
                const State& state) {
    if (root == nullptr) return false;
    auto entry = platform::entry_beneath(*root, local.lexically_relative(client_dir));
    if (!entry) return false;
    const auto st = platform::entry_info_at(entry->dir.get(), entry->name);
    if (!st || !st->is_regular || st->size != file.size) return false;
    const auto it = state.files.find(spelling);
    return it != state.files.end() && it->second == file.sha256;
}

// The copy at `rel`, open for reading when it is a regular file reached
// without a link.
platform::UniqueFd open_local_copy(const platform::BeneathRoot* client, const std::filesystem::path& rel) {
    if (client == nullptr) return {};
    auto fd = platform::open_file_beneath(*client, rel, O_RDONLY | O_NONBLOCK);
    if (!fd) return {};
    if (const auto info = platform::fd_info(fd->get()); !info || !info->is_regular) return {};
    return std::move(*fd);
}

}  // namespace

platform::MappedFile read_local_copy(const platform::BeneathRoot& client, const std::filesystem::path& rel) {
    const platform::UniqueFd fd = open_local_copy(&client, rel);
    return platform::MappedFile::open_fd(fd.get());
}

std::vector<std::string> missing_chunks(const std::vector<ChunkRef>& chunks, const ChunkIndex& local) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const ChunkRef& c : chunks) {
        if (local.contains(c.h)) continue;
        if (!seen.insert(c.h).second) continue;
        out.push_back(c.h);
    }
    return out;
}

IndexedPlan plan_update(const Manifest& manifest, const platform::BeneathRoot* client,
                        const std::filesystem::path& client_dir, const State& state) {
    IndexedPlan out;
    std::vector<const PatchFile*> planned;  // the first entry of each planned path's file
    std::vector<char> repeat;               // the file is planned already under another spelling
    std::unordered_map<std::filesystem::path, const PatchFile*> first;
    std::unordered_set<std::filesystem::path> planned_files;
    for (const PatchFile& file : manifest.patch) {
        const auto local = join_manifest_path(client_dir, file.path);
        const PatchFile& judged = *first.emplace(local, &file).first->second;
        if (is_current(client, local, client_dir, file.path, judged, state)) continue;
        out.plan.files.push_back(file.path);
        planned.push_back(&judged);
        repeat.push_back(planned_files.insert(local).second ? 0 : 1);
    }

    // A copy is read as the rebuild reads it (beneath the client folder, no
    // link followed, a regular file only), so the plan counts as local only
    // what the run will really take from there.
    const auto rel_of = [&](const PatchFile& f) {
        return join_manifest_path(client_dir, f.path).lexically_relative(client_dir);
    };
    // Small files (a few chunks at most) are indexed side by side, one core
    // each; a large one is then hashed on every core by itself.
    out.copies.resize(planned.size());
    std::vector<char> large(planned.size(), 0);
    parallel_for(planned.size(), [&](std::size_t i) {
        const platform::UniqueFd fd = open_local_copy(client, rel_of(*planned[i]));
        // Not mapped here when large: a mapping is read in whole at once.
        if (const auto info = platform::fd_info(fd.get()); info && info->size > CHUNK_MAX_SIZE) {
            large[i] = 1;
            return;
        }
        const auto copy = platform::MappedFile::open_fd(fd.get());
        if (copy.bytes().size() > CHUNK_MAX_SIZE) {
            large[i] = 1;
        } else {
            out.copies[i].index = chunk_index(copy.bytes(), 1);
            out.copies[i].size = copy.bytes().size();
        }
    });
    for (std::size_t i = 0; i < planned.size(); ++i) {
        if (!large[i]) continue;
        const auto copy = client ? read_local_copy(*client, rel_of(*planned[i])) : platform::MappedFile();
        out.copies[i].index = chunk_index(copy.bytes());
        out.copies[i].size = copy.bytes().size();
    }

    std::unordered_set<std::string> counted;
    for (std::size_t i = 0; i < planned.size(); ++i) {
        if (repeat[i]) continue;  // rebuilt once
        for (const ChunkRef& c : planned[i]->chunks) {
            if (out.copies[i].index.contains(c.h))
                out.plan.local_bytes += c.n;
            else if (counted.insert(c.h).second) {
                ++out.plan.chunks;
                out.plan.download_bytes += c.z != 0 ? c.z : c.n;
            }
        }
    }
    return out;
}

}  // namespace tarvex
