#pragma once
// The rebuilds of one update run, overlapped: while one file is written,
// hashed and verified on the assembly thread, the run downloads the next
// file's chunks, and flushes and renames run on workers. Files are still
// assembled one at a time, in plan order, and the memory that the files in
// the pipeline hold stays within a budget.
//
// A file counts as rebuilt only once its flush and rename succeeded; the run
// records it after finish(), which joins every worker, and before its save.
// Flushes overlap, but the renames come in plan order, and none after a file
// that failed; nor is a file after it flushed. The error of the earliest file
// (in plan order) that failed is the run's, as if the files had been rebuilt
// one after another.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "chunk/chunk_map.hpp"
#include "base/error.hpp"
#include "lib/manifest.hpp"
#include "sync/rebuild_file.hpp"

namespace tarvex {

// The steps of a file on the pipeline's threads, and what the run does at
// two moments of them; tests put others in.
struct RebuildSteps {
    std::function<Result<AssembledFile>(const RebuildSource&, const PatchFile&, const ChunkMap&)> assemble =
        assemble_file;
    std::function<Status(AssembledFile&, const PatchFile&)> flush = flush_file;
    std::function<Status(AssembledFile, const PatchFile&)> install = place_file;
    // A file after one that failed, verified but never to be put in place.
    std::function<void(AssembledFile)> discard = discard_file;
    // Once, right before the first file takes its target's place; its error
    // is that file's, and nothing is put in place then.
    std::function<Status()> before_first_install;
    // File `index` and every file before it are in place; called in plan
    // order, one call at a time, before the next file may be put in place.
    std::function<void(std::size_t index)> placed;
    // A file has failed, at any step: whatever the run does for a later file
    // is in vain. Called from the thread that saw the failure, with the
    // pipeline's lock held, perhaps more than once; it must not block.
    std::function<void()> failing;
};

struct RebuildPipeline {
    using Steps = RebuildSteps;

    // Memory for one file: its downloaded chunks and the mapped copy that
    // its assembly reads (only one file is assembled at a time).
    struct Weight {
        std::uint64_t downloads = 0;
        std::uint64_t copy = 0;
    };

    struct Outcome {
        std::vector<std::size_t> installed;  // plan indexes, ascending
        std::optional<Error> error;          // of the earliest failed file
    };

    explicit RebuildPipeline(std::uint64_t budget, std::size_t flush_workers = 4, Steps steps = {});
    ~RebuildPipeline();
    RebuildPipeline(const RebuildPipeline&) = delete;
    RebuildPipeline& operator=(const RebuildPipeline&) = delete;

    // Waits until a file of weight `w` fits beside the files still held
    // (always true when none is held).
    void wait_for_room(Weight w);
    // Hands over file `index` with its chunks all downloaded; files come
    // in plan order, counted from 0, as every file takes its turn to be put
    // in place after the one before it.
    void assemble(std::size_t index, const PatchFile& file, RebuildSource source, ChunkMapHandle map, Weight w);
    // A step of the run itself failed for file `index`.
    void fail_file(std::size_t index, Error error);
    // Whether some file has failed: the run then hands over no more.
    bool failed();
    // Waits until every file handed over has been installed or has failed.
    void drain();
    // Drains and stops the workers.
    Outcome finish();

private:
    struct Job {
        std::size_t index;
        const PatchFile* file;
        RebuildSource source;
        ChunkMapHandle map;
        Weight weight;
    };
    struct Flush {
        std::size_t index;
        const PatchFile* file;
        AssembledFile assembled;
    };

    void assemble_loop();
    void flush_loop();
    void install_in_turn(std::size_t index, const PatchFile& file, AssembledFile assembled);
    void record_failure(std::size_t index, Error error);  // with mutex_ held
    bool fits(Weight w) const;

    std::uint64_t budget_;
    Steps steps_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    std::deque<Flush> flushes_;
    std::vector<Weight> held_;      // weights of the files handed over and not yet assembled
    std::size_t pending_ = 0;       // handed over and not yet installed or failed
    std::size_t next_install_ = 0;  // the file whose turn it is to be put in place
    bool stopping_ = false;
    std::vector<std::size_t> installed_;
    std::optional<std::pair<std::size_t, Error>> first_error_;
    std::thread assembler_;
    std::vector<std::thread> flushers_;
};

}  // namespace tarvex
