#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chunk/chunk_index.hpp"
#include "chunk/fastcdc.hpp"
#include "base/hex.hpp"
#include "sync/update_plan.hpp"
#include "support/pseudo_random.hpp"
#include "support/temp_folder.hpp"

using namespace tarvex;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

using namespace tarvex::testing;

// The manifest record the server would publish for `data`; z is a made-up
// compressed size so that download sums can be told apart from lengths.
PatchFile patch_file(const std::string& path, const Bytes& data) {
    PatchFile f{path, data.size(), sha256_hex(data), {}};
    for (std::size_t off = 0; off < data.size();) {
        const std::size_t len = fastcdc_cut(std::span(data).subspan(off));
        f.chunks.push_back({sha256_hex(std::span(data).subspan(off, len)), len, len / 2});
        off += len;
    }
    return f;
}

// As a run plans: the client folder opened once, never through a link at its name.
IndexedPlan plan_in(const Manifest& m, const fs::path& client, const State& st) {
    const auto root = platform::open_root(client);
    return plan_update(m, root ? &*root : nullptr, client, st);
}

}  // namespace

TEST(PlanUpdate, WhichFilesAreRebuilt) {
    TempFolder dir;
    const Bytes content = random_bytes(300000, 1);
    Bytes changed = content;
    changed[1000] ^= 1;  // same size, other content

    Manifest m;
    m.patch = {patch_file("current.mul", content), patch_file("missing.mul", content),
               patch_file("size.mul", content),    patch_file("unrecorded.mul", content),
               patch_file("stale.mul", content),   patch_file("a/changed.mul", content)};
    write_file(dir.path / "current.mul", content);
    write_file(dir.path / "size.mul", Bytes(10, 0));
    write_file(dir.path / "unrecorded.mul", content);
    write_file(dir.path / "stale.mul", content);
    write_file(dir.path / "a/changed.mul", changed);
    State st;
    st.files = {{"current.mul", m.patch[0].sha256},
                {"size.mul", m.patch[2].sha256},
                {"stale.mul", "0" + m.patch[4].sha256.substr(1)},
                // content differs, but size and record match: not read, so current
                {"a/changed.mul", m.patch[5].sha256}};

    const UpdatePlan plan = plan_in(m, dir.path, st).plan;
    EXPECT_EQ(plan.files, (std::vector<std::string>{"missing.mul", "size.mul", "unrecorded.mul", "stale.mul"}));
}

TEST(PlanUpdate, CountsReusedAndDistinctDownloadedChunks) {
    TempFolder dir;
    const Bytes held = random_bytes(200000, 2);  // one chunk
    write_file(dir.path / "x.mul", held);
    const std::string h = sha256_hex(held);
    const std::string a(64, 'a'), b(64, 'b'), c(64, 'c');

    Manifest m;
    m.patch = {
        PatchFile{"x.mul", 1, "", {{h, 200000, 5}, {a, 10, 3}, {a, 10, 3}, {b, 20, 0}, {h, 200000, 5}}},
        // No local copy: its chunks are counted for download even where x.mul
        // holds them; a was counted already.
        PatchFile{"y.mul", 1, "", {{h, 200000, 5}, {a, 10, 3}, {c, 30, 7}}},
    };
    const UpdatePlan plan = plan_in(m, dir.path, State{}).plan;
    EXPECT_EQ(plan.files, (std::vector<std::string>{"x.mul", "y.mul"}));
    EXPECT_EQ(plan.chunks, 4u);                       // a, b, h, c
    EXPECT_EQ(plan.download_bytes, 3u + 20 + 5 + 7);  // b has z = 0: its length
    EXPECT_EQ(plan.local_bytes, 400000u);             // every local occurrence
}

TEST(PlanUpdate, CorrectContentWithoutRecordIsAllLocal) {
    TempFolder dir;
    const Bytes content = random_bytes(5 << 20, 4);
    write_file(dir.path / "art.mul", content);
    Manifest m;
    m.patch = {patch_file("art.mul", content)};
    const UpdatePlan plan = plan_in(m, dir.path, State{}).plan;
    EXPECT_EQ(plan, (UpdatePlan{{"art.mul"}, 0, 0, content.size()}));

    State recorded;
    recorded.files["art.mul"] = m.patch[0].sha256;
    EXPECT_EQ(plan_in(m, dir.path, recorded).plan, UpdatePlan{});
}

TEST(PlanUpdate, ZeroCompressedSizeCountsTheLength) {
    TempFolder dir;
    Manifest m;
    PatchFile f = patch_file("z.mul", random_bytes(1000, 5));
    f.chunks[0].z = 0;
    m.patch = {f};
    EXPECT_EQ(plan_in(m, dir.path, State{}).plan, (UpdatePlan{{"z.mul"}, 1, 1000, 0}));
}

TEST(MissingChunks, ListOrderEachHashOnceLocalSkipped) {
    const ChunkIndex local = {{"bb", {0, 1}}};
    const std::vector<ChunkRef> chunks = {{"cc", 1, 1}, {"bb", 1, 1}, {"aa", 1, 1}, {"cc", 1, 1}, {"bb", 1, 1}};
    EXPECT_EQ(missing_chunks(chunks, local), (std::vector<std::string>{"cc", "aa"}));
    EXPECT_TRUE(missing_chunks({}, local).empty());
}

TEST(PlanUpdate, KeepsTheIndexOfEachPlannedCopyInPlanOrder) {
    // Small and large files, some missing, indexed side by side or on every
    // core: each planned file's index and size are those of its own copy.
    TempFolder dir;
    Manifest m;
    std::vector<Bytes> on_disk;
    for (int i = 0; i < 7; ++i) {
        const std::size_t n = i % 3 == 0 ? (9u << 20) + 77 * i : 100000u + 999 * i;
        const Bytes content = random_bytes(n, 40 + i);
        m.patch.push_back(patch_file("f" + std::to_string(i) + ".mul", content));
        Bytes local = i == 5 ? Bytes{} : random_bytes(n / 2 + 1, 60 + i);
        if (i != 5) write_file(dir.path / m.patch.back().path, local);
        on_disk.push_back(std::move(local));
    }
    const IndexedPlan got = plan_in(m, dir.path, State{});
    ASSERT_EQ(got.plan.files.size(), 7u);
    ASSERT_EQ(got.copies.size(), 7u);
    EXPECT_EQ(got.plan, plan_in(m, dir.path, State{}).plan);  // the same when made again
    for (std::size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got.plan.files[i], m.patch[i].path);
        EXPECT_EQ(got.copies[i].size, on_disk[i].size());
        EXPECT_EQ(got.copies[i].index, chunk_index(on_disk[i], 1));
    }
}

// A recorded file of the right size reached through a link (as the file, a
// folder on the way or the client folder itself) is not the launcher's: it is
// planned again, so the run never reports foreign bytes as current.
TEST(PlanUpdate, AFileBehindALinkIsNeverCurrent) {
    const Bytes content = random_bytes(3000, 3);
    for (const std::string link : {"art.mul", "data", "client"}) {
        SCOPED_TRACE(link);
        TempFolder dir;
        const fs::path elsewhere = dir.path / "elsewhere";
        write_file(elsewhere / "art.mul", content);
        write_file(elsewhere / "data" / "art.mul", content);
        write_file(elsewhere / "client" / "art.mul", content);
        const fs::path client = dir.path / "client";
        if (link == "client") {
            fs::create_directory_symlink(elsewhere / "client", client);
        } else {
            fs::create_directories(client);
            if (link == "data")
                fs::create_directory_symlink(elsewhere / "data", client / "data");
            else
                fs::create_symlink(elsewhere / "art.mul", client / "art.mul");
        }
        const std::string rel = link == "data" ? "data/art.mul" : "art.mul";
        Manifest m;
        m.patch = {patch_file(rel, content)};
        State st;
        st.files = {{rel, m.patch[0].sha256}};
        EXPECT_EQ(plan_in(m, client, st).plan.files, std::vector<std::string>{rel});
    }
}
