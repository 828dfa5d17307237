#include "sync/update_plan.hpp"

#include <system_error>
#include <unordered_set>

#include "lib/paths.hpp"

namespace tarvex {

namespace {

// True when the file on disk may be taken as installed without reading it.
bool is_current(const std::filesystem::path& local, const PatchFile& file, const State& state) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(local, ec);
    if (ec || size != file.size) return false;
    const auto it = state.files.find(file.path);
    return it != state.files.end() && it->second == file.sha256;
}

}  // namespace

platform::MappedFile read_local_copy(const std::filesystem::path& path) {
    return platform::MappedFile::open(path);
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

UpdatePlan plan_update(const Manifest& manifest, const std::filesystem::path& client_dir, const State& state) {
    UpdatePlan plan;
    std::unordered_set<std::string> counted;
    for (const PatchFile& file : manifest.patch) {
        const auto local = join_manifest_path(client_dir, file.path);
        if (is_current(local, file, state)) continue;
        plan.files.push_back(file.path);
        const ChunkIndex index = chunk_index(read_local_copy(local).bytes());
        for (const ChunkRef& c : file.chunks) {
            if (index.contains(c.h))
                plan.local_bytes += c.n;
            else if (counted.insert(c.h).second) {
                ++plan.chunks;
                plan.download_bytes += c.z != 0 ? c.z : c.n;
            }
        }
    }
    return plan;
}

}  // namespace tarvex
