#pragma once
// Which patch files the next run rebuilds and what that costs: the chunks
// that no local copy holds are downloaded, the others are reused.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "chunk/chunk_index.hpp"
#include "lib/manifest.hpp"
#include "lib/state.hpp"
#include "platform/beneath.hpp"
#include "platform/mapped_file.hpp"

namespace tarvex {

struct UpdatePlan {
    std::vector<std::string> files;    // PatchFile.path, in manifest order
    std::uint64_t chunks = 0;          // distinct hashes to download, over the whole plan
    std::uint64_t download_bytes = 0;  // their z (n where z is 0)
    std::uint64_t local_bytes = 0;     // n of every chunk occurrence taken from a local copy
    bool operator==(const UpdatePlan&) const = default;
};

// The plan with what it read: the chunk index of each planned file's current
// copy, in the order of plan.files, so that a rebuild need not read and
// index the file again.
struct LocalCopy {
    ChunkIndex index;
    std::uint64_t size = 0;  // of the copy that was indexed
};

struct IndexedPlan {
    UpdatePlan plan;
    std::vector<LocalCopy> copies;
};

// Reads files only; cannot fail: a file that cannot be examined is rebuilt.
// The planned files are indexed on several cores. `client` is the client
// folder (at `client_dir`) as the run opened it; none: every file is planned
// and nothing counts as local.
IndexedPlan plan_update(const Manifest& manifest, const platform::BeneathRoot* client,
                        const std::filesystem::path& client_dir, const State& state);

// The hashes of `chunks` that `local` lacks, in list order, each once.
std::vector<std::string> missing_chunks(const std::vector<ChunkRef>& chunks, const ChunkIndex& local);

// The whole current content of the file at `rel` beneath the client folder,
// read as the rebuild reads it: no link followed on the way or at the file,
// only a regular file, never blocking; empty otherwise or when it cannot be read.
platform::MappedFile read_local_copy(const platform::BeneathRoot& client, const std::filesystem::path& rel);

}  // namespace tarvex
