// The update run's rebuild pipeline with its two steps replaced: a file is
// installed only after its flush succeeded, a flush failure is the run's
// error, the earliest file's failure wins as if the files went one after
// another, nothing after a failed file is written, and the memory budget
// holds the next file back until the current one is assembled.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sync/ordered_reports.hpp"
#include "sync/rebuild_pipeline.hpp"

using namespace tarvex;

namespace {

struct Files {
    std::vector<PatchFile> list;
    explicit Files(std::vector<std::string> names) {
        for (auto& n : names) list.push_back(PatchFile{n, 0, "", {}});
    }
};

struct Calls {
    std::mutex m;
    std::vector<std::string> assembled, installed;
    void add(std::vector<std::string>& v, const std::string& s) {
        std::lock_guard lock(m);
        v.push_back(s);
    }
};

// Steps that touch no file: the tests put in the assembly and the install.
RebuildSteps fake_steps() {
    RebuildSteps steps;
    steps.flush = [](AssembledFile&, const PatchFile&) -> Status { return {}; };
    steps.discard = [](AssembledFile) {};
    return steps;
}

// Hands every file over in order, as the run does.
RebuildPipeline::Outcome run(RebuildPipeline& p, const Files& files) {
    for (std::size_t i = 0; i < files.list.size() && !p.failed(); ++i) {
        p.wait_for_room({10, 0});
        p.assemble(i, files.list[i], RebuildSource{}, make_chunk_map(), {10, 0});
    }
    return p.finish();
}

}  // namespace

TEST(RebuildPipeline, EveryFileIsInstalledAfterItsAssembly) {
    const Files files({"a", "b", "c", "d", "e"});
    Calls calls;
    std::atomic<bool> out_of_order{false};
    RebuildSteps steps = fake_steps();
    steps.assemble = [&](const RebuildSource&, const PatchFile& f, const ChunkMap&) -> Result<AssembledFile> {
        calls.add(calls.assembled, f.path);
        return AssembledFile{};
    };
    steps.install = [&](AssembledFile, const PatchFile& f) -> Status {
        {
            std::lock_guard lock(calls.m);
            if (std::find(calls.assembled.begin(), calls.assembled.end(), f.path) == calls.assembled.end())
                out_of_order = true;
        }
        calls.add(calls.installed, f.path);
        return {};
    };
    RebuildPipeline p(1000, 3, steps);
    const auto outcome = run(p, files);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.installed, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(calls.assembled, (std::vector<std::string>{"a", "b", "c", "d", "e"}));  // one at a time, in order
    EXPECT_EQ(calls.installed.size(), 5u);                                            // finish() joined every flush
    EXPECT_FALSE(out_of_order);
}

TEST(RebuildPipeline, AFlushFailureIsTheRunsErrorAndItsFileIsNotInstalled) {
    const Files files({"a", "b", "c"});
    RebuildSteps steps = fake_steps();
    steps.assemble = [](const RebuildSource&, const PatchFile&, const ChunkMap&) -> Result<AssembledFile> {
        return AssembledFile{};
    };
    steps.install = [](AssembledFile, const PatchFile& f) -> Status {
        if (f.path == "b") return fail("No space left on device");
        return {};
    };
    RebuildPipeline p(1000, 2, steps);
    const auto outcome = run(p, files);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->message, "No space left on device");
    EXPECT_EQ(std::count(outcome.installed.begin(), outcome.installed.end(), 0u), 1);
    EXPECT_EQ(std::count(outcome.installed.begin(), outcome.installed.end(), 1u), 0);
}

TEST(RebuildPipeline, TheEarliestFilesFailureWinsAndNothingAfterAFailedFileIsWritten) {
    const Files files({"a", "b", "c", "d"});
    Calls calls;
    std::promise<void> c_failed;
    RebuildSteps steps = fake_steps();
    steps.assemble = [&](const RebuildSource&, const PatchFile& f, const ChunkMap&) -> Result<AssembledFile> {
        calls.add(calls.assembled, f.path);
        if (f.path == "c") {
            c_failed.set_value();
            return fail("c birleştirmeden sonra hatalı");
        }
        return AssembledFile{};
    };
    steps.install = [&](AssembledFile, const PatchFile& f) -> Status {
        // b's flush ends after c's assembly has failed, and fails itself.
        if (f.path == "b") {
            c_failed.get_future().wait();
            return fail("Input/output error");
        }
        calls.add(calls.installed, f.path);
        return {};
    };
    RebuildPipeline p(1000, 2, steps);
    const auto outcome = run(p, files);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->message, "Input/output error");  // b comes before c
    EXPECT_EQ(outcome.installed, (std::vector<std::size_t>{0}));
    // d, after the failed c, was never written.
    EXPECT_EQ(calls.assembled, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(RebuildPipeline, ARunStepsFailureEndsItAfterTheFilesBeforeIt) {
    const Files files({"a", "b"});
    RebuildSteps steps = fake_steps();
    steps.assemble = [](const RebuildSource&, const PatchFile&, const ChunkMap&) -> Result<AssembledFile> {
        return AssembledFile{};
    };
    steps.install = [](AssembledFile, const PatchFile&) -> Status { return {}; };
    RebuildPipeline p(1000, 1, steps);
    p.wait_for_room({10, 0});
    p.assemble(0, files.list[0], RebuildSource{}, make_chunk_map(), {10, 0});
    p.wait_for_room({10, 0});
    p.fail_file(1, Error("indirilemedi: x"));
    EXPECT_TRUE(p.failed());
    const auto outcome = p.finish();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->message, "indirilemedi: x");
    EXPECT_EQ(outcome.installed, (std::vector<std::size_t>{0}));
}

TEST(RebuildPipeline, TheBudgetHoldsTheNextFileUntilTheCurrentOneIsAssembled) {
    const Files files({"a", "b"});
    std::atomic<bool> second_waiting{false}, second_in{false}, in_during_assembly{false};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    RebuildSteps steps = fake_steps();
    steps.assemble = [&](const RebuildSource&, const PatchFile& f, const ChunkMap&) -> Result<AssembledFile> {
        if (f.path == "a") {
            released.wait();
            // The second file must still be waiting for room.
            in_during_assembly = second_in.load();
        }
        return AssembledFile{};
    };
    steps.install = [](AssembledFile, const PatchFile&) -> Status { return {}; };
    // A copy of 80 read while assembling and 30 of downloads: the next file's
    // 30 of downloads do not fit beside them in 120.
    RebuildPipeline p(120, 1, steps);
    p.wait_for_room({30, 80});  // nothing held: always fits
    p.assemble(0, files.list[0], RebuildSource{}, make_chunk_map(), {30, 80});
    std::thread second([&] {
        second_waiting = true;
        p.wait_for_room({30, 0});
        second_in = true;
        p.assemble(1, files.list[1], RebuildSource{}, make_chunk_map(), {30, 0});
    });
    while (!second_waiting) std::this_thread::yield();
    release.set_value();
    second.join();
    const auto outcome = p.finish();
    EXPECT_FALSE(outcome.error);
    EXPECT_FALSE(in_during_assembly);
    EXPECT_EQ(outcome.installed, (std::vector<std::size_t>{0, 1}));
    // Small downloads fit beside the copy being read.
    RebuildPipeline q(120, 1, steps);
    q.wait_for_room({10, 80});
    q.wait_for_room({10, 70});
    q.wait_for_room({10, 0});
    EXPECT_FALSE(q.failed());
    q.finish();
}

// Flushes overlap, but files take their targets' places in plan order and
// none after one that failed: here the first file's flush waits until the
// second one's has ended, and then fails.
TEST(RebuildPipeline, FilesArePutInPlaceInPlanOrderAndNoneAfterAFailedOne) {
    const Files files({"a", "b", "c"});
    Calls calls;
    std::promise<void> later_flushed;
    std::shared_future<void> flushed = later_flushed.get_future().share();
    std::atomic<int> discarded{0}, hooked{0};
    RebuildSteps steps = fake_steps();
    steps.assemble = [](const RebuildSource&, const PatchFile&, const ChunkMap&) -> Result<AssembledFile> {
        return AssembledFile{};
    };
    steps.flush = [&](AssembledFile&, const PatchFile& f) -> Status {
        if (f.path == "a") {
            flushed.wait();
            return fail("Input/output error");
        }
        if (f.path == "c") later_flushed.set_value();
        return {};
    };
    steps.install = [&](AssembledFile, const PatchFile& f) -> Status {
        calls.add(calls.installed, f.path);
        return {};
    };
    steps.discard = [&](AssembledFile) { ++discarded; };
    steps.before_first_install = [&]() -> Status {
        ++hooked;
        return {};
    };
    RebuildPipeline p(1000, 3, steps);
    const auto outcome = run(p, files);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->message, "Input/output error");
    EXPECT_TRUE(outcome.installed.empty());
    EXPECT_TRUE(calls.installed.empty());
    EXPECT_EQ(discarded, 2);  // b and c, verified but never put in place
    EXPECT_EQ(hooked, 0);     // nothing was to replace a file

    // In order when all goes well, the hook once before the first.
    std::vector<std::string> order;
    std::mutex m;
    RebuildSteps ok = fake_steps();
    ok.assemble = steps.assemble;
    ok.install = [&](AssembledFile, const PatchFile& f) -> Status {
        std::lock_guard lock(m);
        order.push_back(f.path);
        return {};
    };
    ok.before_first_install = [&]() -> Status {
        std::lock_guard lock(m);
        order.push_back("hook");
        return {};
    };
    RebuildPipeline q(1000, 3, ok);
    const Files five({"a", "b", "c", "d", "e"});
    EXPECT_FALSE(run(q, five).error);
    EXPECT_EQ(order, (std::vector<std::string>{"hook", "a", "b", "c", "d", "e"}));
}

// The hook's failure is the first file's, and nothing is put in place.
TEST(RebuildPipeline, AFailureBeforeTheFirstInstallPlacesNothing) {
    const Files files({"a", "b"});
    Calls calls;
    RebuildSteps steps = fake_steps();
    steps.assemble = [](const RebuildSource&, const PatchFile&, const ChunkMap&) -> Result<AssembledFile> {
        return AssembledFile{};
    };
    steps.install = [&](AssembledFile, const PatchFile& f) -> Status {
        calls.add(calls.installed, f.path);
        return {};
    };
    steps.before_first_install = []() -> Status { return fail("No space left on device"); };
    RebuildPipeline p(1000, 2, steps);
    const auto outcome = run(p, files);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->message, "No space left on device");
    EXPECT_TRUE(calls.installed.empty());
}

// A file that cannot be flushed or renamed is the last one whose reports
// come and the last one touched: the run's reports (held until every file
// before theirs is in place) of the files after it never come, nothing after
// it is put in place, and the run hears of the failure, to stop what it does
// for the next file. The failing step waits until every file was handed
// over and reported, so that the later files' reports are there to hold.
TEST(RebuildPipeline, NoReportNorInstallOfAFileAfterOneThatCouldNotBeFlushedOrRenamed) {
    struct Case {
        const char* name;
        bool rename;  // else the flush fails
        std::size_t failing;
    };
    const std::vector<Case> cases{{"flush of the first file", false, 0},
                                  {"rename of the first file", true, 0},
                                  {"flush of the second file", false, 1},
                                  {"rename of the second file", true, 1}};
    const Files files({"a", "b", "c"});
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string bad = files.list[k.failing].path;
        std::promise<void> handed_over;
        std::shared_future<void> all_in = handed_over.get_future().share();
        Calls calls;
        std::vector<std::string> out;
        OrderedReports reports([&](Progress p) { out.push_back(p.label); });
        std::atomic<int> told{0};
        RebuildSteps steps = fake_steps();
        steps.assemble = [](const RebuildSource&, const PatchFile&, const ChunkMap&) -> Result<AssembledFile> {
            return AssembledFile{};
        };
        steps.flush = [&](AssembledFile&, const PatchFile& f) -> Status {
            if (f.path != bad || k.rename) return {};
            all_in.wait();
            return fail("Input/output error");
        };
        steps.install = [&](AssembledFile, const PatchFile& f) -> Status {
            if (f.path == bad) {
                all_in.wait();
                return fail("Operation not permitted");
            }
            calls.add(calls.installed, f.path);
            return {};
        };
        steps.placed = [&](std::size_t i) { reports.placed(i); };
        steps.failing = [&] { ++told; };
        RebuildPipeline p(1000, 3, steps);
        for (std::size_t i = 0; i < files.list.size(); ++i) {
            reports.report(i, Progress{"patch", files.list[i].path, i, 3});
            p.wait_for_room({10, 0});
            p.assemble(i, files.list[i], RebuildSource{}, make_chunk_map(), {10, 0});
        }
        handed_over.set_value();
        const auto outcome = p.finish();
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->message, k.rename ? "Operation not permitted" : "Input/output error");
        EXPECT_GE(told, 1);
        std::vector<std::string> before;
        std::vector<std::size_t> placed;
        for (std::size_t i = 0; i < k.failing; ++i) {
            before.push_back(files.list[i].path);
            placed.push_back(i);
        }
        EXPECT_EQ(calls.installed, before);
        EXPECT_EQ(outcome.installed, placed);
        before.push_back(bad);  // its own reports came while the file before it was in place
        EXPECT_EQ(out, before);
    }
}
