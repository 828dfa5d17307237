#include "sync/rebuild_pipeline.hpp"

#include <algorithm>

namespace tarvex {

RebuildPipeline::RebuildPipeline(std::uint64_t budget, std::size_t flush_workers, Steps steps)
    : budget_(budget), steps_(std::move(steps)) {
    assembler_ = std::thread([this] { assemble_loop(); });
    for (std::size_t k = 0; k < std::max<std::size_t>(flush_workers, 1); ++k)
        flushers_.emplace_back([this] { flush_loop(); });
}

RebuildPipeline::~RebuildPipeline() {
    if (assembler_.joinable()) finish();
}

namespace {

// Files handed over and not yet assembled, and assembled files waiting for a
// flush: each holds open descriptors, and many small files must not run the
// process out of them.
constexpr std::size_t MOST_AHEAD = 8;
constexpr std::size_t MOST_FLUSHES = 32;

}  // namespace

bool RebuildPipeline::fits(Weight w) const {
    if (held_.empty()) return true;
    if (held_.size() >= MOST_AHEAD) return false;
    std::uint64_t downloads = w.downloads, copy = w.copy;
    for (const Weight& h : held_) {
        downloads += h.downloads;
        copy = std::max(copy, h.copy);
    }
    return downloads + copy <= budget_;
}

void RebuildPipeline::wait_for_room(Weight w) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return fits(w) || first_error_; });
    held_.push_back(w);
}

void RebuildPipeline::assemble(std::size_t index, const PatchFile& file, RebuildSource source, ChunkMapHandle map,
                               Weight w) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(Job{index, &file, std::move(source), std::move(map), w});
        ++pending_;
    }
    changed_.notify_all();
}

void RebuildPipeline::record_failure(std::size_t index, Error error) {
    if (!first_error_ || index < first_error_->first) first_error_.emplace(index, std::move(error));
    if (steps_.failing) steps_.failing();
}

void RebuildPipeline::fail_file(std::size_t index, Error error) {
    {
        std::lock_guard lock(mutex_);
        record_failure(index, std::move(error));
    }
    changed_.notify_all();
}

bool RebuildPipeline::failed() {
    std::lock_guard lock(mutex_);
    return first_error_.has_value();
}

void RebuildPipeline::assemble_loop() {
    for (;;) {
        std::optional<Job> job;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !jobs_.empty() || stopping_; });
            if (jobs_.empty()) return;
            job.emplace(std::move(jobs_.front()));
            jobs_.pop_front();
        }
        // A file after one that failed is not written: one after another, the
        // run would have stopped before it.
        bool skip = false;
        {
            std::lock_guard lock(mutex_);
            skip = first_error_ && first_error_->first < job->index;
        }
        Result<AssembledFile> assembled = skip ? Result<AssembledFile>(fail("skipped")) : [&] {
            const std::lock_guard map_lock(job->map->mutex);
            return steps_.assemble(job->source, *job->file, *job->map);
        }();
        const std::size_t index = job->index;
        const PatchFile* file = job->file;
        // The chunks and the old copy's mapping go before the next file is
        // assembled, so that only one mapped copy is ever being read.
        job.reset();
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return flushes_.size() < MOST_FLUSHES; });
            if (!held_.empty()) held_.erase(held_.begin());
            if (skip) {
                --pending_;
            } else if (!assembled) {
                record_failure(index, std::move(assembled.error()));
                --pending_;
            } else {
                flushes_.push_back(Flush{index, file, std::move(*assembled)});
            }
        }
        changed_.notify_all();
    }
}

void RebuildPipeline::flush_loop() {
    for (;;) {
        std::optional<Flush> job;
        bool skip = false;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !flushes_.empty() || (stopping_ && jobs_.empty() && pending_ == 0); });
            if (flushes_.empty()) return;
            job.emplace(std::move(flushes_.front()));
            flushes_.pop_front();
            skip = first_error_ && first_error_->first < job->index;
        }
        // A file after one that failed is never put in place: no time goes
        // into its flush.
        if (skip) {
            install_in_turn(job->index, *job->file, std::move(job->assembled));
            continue;
        }
        // Flushes run side by side; only the renames take turns.
        if (Status flushed = steps_.flush(job->assembled, *job->file); !flushed) {
            {
                std::lock_guard lock(mutex_);
                record_failure(job->index, std::move(flushed.error()));
                --pending_;
            }
            changed_.notify_all();
            continue;
        }
        install_in_turn(job->index, *job->file, std::move(job->assembled));
    }
}

void RebuildPipeline::install_in_turn(std::size_t index, const PatchFile& file, AssembledFile assembled) {
    // Flushes are taken in plan order, so the earliest file that workers
    // hold never waits for another: every turn comes.
    bool turn = false;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return next_install_ == index || (first_error_ && first_error_->first < index); });
        turn = next_install_ == index && !(first_error_ && first_error_->first < index);
    }
    Status installed = turn ? Status{} : fail("skipped");
    if (installed && index == 0 && steps_.before_first_install) installed = steps_.before_first_install();
    if (installed) {
        installed = steps_.install(std::move(assembled), file);
    } else {
        // Not put in place: one after another, the run would have stopped before it.
        steps_.discard(std::move(assembled));
    }
    // Before the next file's turn, so that these calls come one at a time
    // and in plan order.
    if (installed && steps_.placed) steps_.placed(index);
    {
        std::lock_guard lock(mutex_);
        if (installed) {
            installed_.push_back(index);
            next_install_ = index + 1;
        } else if (turn) {
            record_failure(index, std::move(installed.error()));
        }
        --pending_;
    }
    changed_.notify_all();
}

void RebuildPipeline::drain() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return pending_ == 0; });
}

RebuildPipeline::Outcome RebuildPipeline::finish() {
    drain();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    assembler_.join();
    for (auto& t : flushers_) t.join();
    flushers_.clear();
    Outcome out;
    std::lock_guard lock(mutex_);
    out.installed = std::move(installed_);
    std::sort(out.installed.begin(), out.installed.end());
    if (first_error_) out.error = std::move(first_error_->second);
    return out;
}

}  // namespace tarvex
