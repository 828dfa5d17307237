#pragma once
// Rebuilds one patch file: every chunk that its current copy holds is taken
// from there, the rest is downloaded; the new content is written beside the
// target, checked against the manifest's digest and only then moved in place.
#include <cstdint>
#include <memory>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sync/chunk_download.hpp"
#include "chunk/chunk_index.hpp"
#include "chunk/chunk_map.hpp"
#include "base/error.hpp"
#include "lib/manifest.hpp"
#include "lib/state.hpp"
#include "platform/beneath.hpp"
#include "platform/mapped_file.hpp"
#include "platform/unique_fd.hpp"
#include "sync/progress.hpp"
#include "sync/sync_client.hpp"
#include "sync/update_plan.hpp"

namespace tarvex {

// Brings the listed chunk hashes into the map, or returns the first failure.
using FetchChunks = std::function<Status(std::vector<std::string> hashes, const ChunkMapHandle& map)>;

// The temporary file beside `target`: its extension X becomes X.part, a name
// without one gains ".tmp.part".
std::filesystem::path part_path(const std::filesystem::path& target);

// The steps of one rebuild, for the update run, which overlaps the writing of
// one file with the next file's downloads and flushes on workers.

// Where a file is rebuilt and what its current copy holds: the copy is
// opened through folders opened beneath the client folder (no link
// followed), and its chunks are those of `planned` when that index was made
// from a copy of the same size, or indexed here. A copy that was not indexed
// here is not mapped: its assembly reads it chunk by chunk.
struct RebuildSource {
    platform::BeneathRoot root;
    std::filesystem::path rel;
    std::filesystem::path target;
    platform::UniqueFd old_fd;
    platform::MappedFile old;  // only when indexed here
    ChunkIndex local;
};

// In the client folder as the run opened it.
Result<RebuildSource> open_rebuild_source(const platform::BeneathRoot& client, const PatchFile& file,
                                          const LocalCopy* planned = nullptr);

// The chunks of `file` that the source lacks, in list order, each once, with
// their lengths.
std::vector<ChunkRef> chunks_to_fetch(const PatchFile& file, const RebuildSource& source);

// A verified temporary file, written and closed for writing by the process
// but not yet flushed to the disk nor moved in place.
struct AssembledFile {
    platform::BeneathEntry entry;
    std::string part_name;
    platform::UniqueFd out;
};

// Writes the new content beside the target while hashing it and checks it
// against the manifest's digest (a bad result is removed).
Result<AssembledFile> assemble_file(const RebuildSource& source, const PatchFile& file, const ChunkMap& map);

// The two halves of an install: the flush to the disk (and the check that
// the target has not become a folder), then the rename over the target.
// Either failure removes the temporary file.
Status flush_file(AssembledFile& assembled, const PatchFile& file);
Status place_file(AssembledFile assembled, const PatchFile& file);
// A verified file that is not to be put in place: its temporary file goes.
void discard_file(AssembledFile assembled);

// Flushes the file to the disk and only then renames it over the target.
Status install_file(AssembledFile assembled, const PatchFile& file);

// On success the target holds the manifest's content and state.files maps
// file.path to file.sha256.
Status rebuild_file(const FetchChunks& fetch, const std::filesystem::path& client_dir, const PatchFile& file,
                    State& state);

// The listed hashes with their lengths from `file`'s chunk list.
std::vector<ChunkRef> with_lengths(std::vector<std::string> hashes, const PatchFile& file);

}  // namespace tarvex
