// A rebuild against the fixture update server: only the chunks that the old
// copy lacks are requested, and a damaged chunk leaves the target alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "chunk/chunk_index.hpp"
#include "chunk/chunk_path.hpp"
#include "lib/manifest.hpp"
#include "support/pseudo_random.hpp"
#include "support/rebuild_download.hpp"
#include "support/update_server.hpp"
#include "sync/rebuild_file.hpp"
#include "sync/update_plan.hpp"
#include "support/progress_recorder.hpp"
#include "support/temp_folder.hpp"

using namespace tarvex;
using namespace tarvex::testing;
namespace fs = std::filesystem;

namespace {

// Publishes one file as data/art.mul and reads the resulting manifest back through its JSON form.
// The client folder starts empty; each test writes its own old copy there.
struct Published {
    UpdateServer server = UpdateServer::start();
    TempFolder src, client;
    Manifest manifest;

    explicit Published(const std::string& content) {
        write_file(src.path / "data/art.mul", content);
        const std::string json = server.publish(src.path).dump();
        // A parse error is recorded without stopping the constructor, since ASSERT macros do not
        // work in one. The manifest then stays empty.
        auto m = Manifest::from_json(json);
        if (!m)
            ADD_FAILURE() << m.error().message;
        else
            manifest = *m;
    }
};

}  // namespace

TEST(RebuildFromServer, ChangedInAFewPlacesFetchesOnlyChangedChunks) {
    const std::string fresh = pseudo_random(12 << 20, 1);
    std::string old = fresh;
    old.replace(3 << 20, 100, pseudo_random(100, 2));
    // 5000 bytes are replaced by 7000, so everything after this edit sits 2000 bytes later than in
    // fresh. Chunks there can only be reused if they are matched by content and not by offset. The
    // first edit keeps the length.
    old.replace(9 << 20, 5000, pseudo_random(7000, 3));
    Published pub(fresh);
    ASSERT_EQ(pub.manifest.patch.size(), 1u);
    const PatchFile& file = pub.manifest.patch[0];
    write_file(pub.client.path / "data/art.mul", old);

    const auto held = chunk_index(std::span(reinterpret_cast<const unsigned char*>(old.data()), old.size()));
    const auto missing = missing_chunks(file.chunks, held);
    // The edits lie 6 MiB apart, hence at least two chunks. The upper bound fails if the 2000-byte
    // shift made the chunks behind it count as missing.
    ASSERT_GE(missing.size(), 2u);
    ASSERT_LE(missing.size(), 6u) << "of " << file.chunks.size();

    const auto opened = platform::open_root(pub.client.path).value();
    // The empty State means the plan has no record of the file. Its download_bytes serves below as
    // the progress total and as the expected counter value.
    const UpdatePlan plan = plan_update(pub.manifest, &opened, pub.client.path, State{}).plan;
    const SyncClient client = SyncClient::for_base(pub.server.base_url());
    const DownloadCounter counter = make_download_counter();
    ProgressRecorder reports;
    State st;
    ASSERT_TRUE(rebuild_file(client, pub.client.path, file, st, counter, plan.download_bytes, reports.fn()));

    EXPECT_EQ(read_text(pub.client.path / "data/art.mul"), fresh);
    EXPECT_EQ(st.files.at("data/art.mul"), file.sha256);
    EXPECT_FALSE(fs::exists(pub.client.path / "data/art.mul.part"));

    std::set<std::string> requested, expected;
    // Requests outside /chunks/ are ignored. Dropping the leading slash gives the relative form
    // that chunk_path returns; the sets disregard order and repeats.
    for (const auto& r : pub.server.log().requests)
        if (r.path.starts_with("/chunks/")) requested.insert(r.path.substr(1));
    for (const auto& h : missing) expected.insert(chunk_path(h));
    EXPECT_EQ(requested, expected);
    EXPECT_EQ(counter->load(), plan.download_bytes);
    // There is one report for each fetched chunk, and the last must have reached the full total.
    ASSERT_EQ(reports.reports.size(), missing.size());
    EXPECT_EQ(reports.reports.back(), (Progress{"patch", "data/art.mul", plan.download_bytes, plan.download_bytes}));
}

TEST(RebuildFromServer, DamagedChunkLeavesTheTargetUntouched) {
    // The two contents come from different seeds, so the old copy offers nothing to reuse and the
    // rebuild depends on the damaged downloads.
    const std::string fresh = pseudo_random(3 << 20, 4);
    const std::string old = pseudo_random(2 << 20, 5);
    Published pub(fresh);
    write_file(pub.client.path / "data/art.mul", old);
    // The pattern covers every chunk, so the outcome does not depend on which one is fetched
    // first.
    pub.server.fault("chunks/*", {{{"corrupt", "content"}}});

    const SyncClient client = SyncClient::for_base(pub.server.base_url());
    ProgressRecorder reports;
    State st;
    // The 1 stands where the other test passes the planned byte total; the progress reports are
    // not checked here.
    const Status got =
        rebuild_file(client, pub.client.path, pub.manifest.patch[0], st, make_download_counter(), 1, reports.fn());
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().message.starts_with("parça bozuk indi: ")) << got.error().message;
    EXPECT_EQ(read_text(pub.client.path / "data/art.mul"), old);
    EXPECT_FALSE(fs::exists(pub.client.path / "data/art.mul.part"));
    // A hash recorded here would claim content that was never put in place.
    EXPECT_TRUE(st.files.empty());
}
