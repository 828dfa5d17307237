#include <gtest/gtest.h>

#include <fmt/format.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cctype>
#include <functional>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "chunk/chunk_index.hpp"
#include "chunk/fastcdc.hpp"
#include "base/hex.hpp"
#include "sync/rebuild_file.hpp"
#include "sync/rebuild_pipeline.hpp"
#include "support/folder_snapshot.hpp"
#include "support/pseudo_random.hpp"
#include "support/temp_folder.hpp"

using namespace tarvex;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

using namespace tarvex::testing;

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

PatchFile patch_file(const std::string& path, const Bytes& data) {
    PatchFile f{path, data.size(), sha256_hex(data), {}};
    for (std::size_t off = 0; off < data.size();) {
        const std::size_t len = fastcdc_cut(std::span(data).subspan(off));
        f.chunks.push_back({sha256_hex(std::span(data).subspan(off, len)), len, len});
        off += len;
    }
    return f;
}

// Stands in for the chunk downloads: serves the chunks of the files it was
// given, records every requested list, and fails the hashes it is told to.
struct FakeServer {
    std::map<std::string, Bytes> chunks;
    std::vector<std::vector<std::string>> requests;
    std::string failing;

    void publish(const Bytes& data) {
        for (std::size_t off = 0; off < data.size();) {
            const std::size_t len = fastcdc_cut(std::span(data).subspan(off));
            chunks[sha256_hex(std::span(data).subspan(off, len))] =
                Bytes(data.begin() + long(off), data.begin() + long(off + len));
            off += len;
        }
    }

    FetchChunks fetch() {
        return [this](std::vector<std::string> hashes, const ChunkMapHandle& map) -> Status {
            requests.push_back(hashes);
            std::lock_guard lock(map->mutex);
            for (const std::string& h : hashes) {
                if (h == failing) return fail("indirilemedi: " + h);
                if (auto it = chunks.find(h); it != chunks.end()) map->chunks[h] = it->second;
            }
            return {};
        };
    }
};

// The same rebuild as the update run makes it: the source opened, its
// missing chunks fetched, and the file handed to the run's pipeline, whose
// threads assemble, flush and put it in place with the run's own steps.
Status through_pipeline(const FetchChunks& fetch, const fs::path& client_dir, const PatchFile& file, State& state) {
    RebuildPipeline pipeline(file.size + 1);
    // The run opens the client folder once, made when missing.
    auto client = platform::open_root(client_dir, platform::MissingDirs::create);
    auto source = client ? open_rebuild_source(*client, file) : Result<RebuildSource>(fail(client.error()));
    if (!source) {
        pipeline.fail_file(0, std::move(source.error()));
    } else {
        std::vector<std::string> hashes;
        for (const ChunkRef& c : chunks_to_fetch(file, *source)) hashes.push_back(c.h);
        const ChunkMapHandle map = make_chunk_map();
        if (auto got = fetch(std::move(hashes), map); !got)
            pipeline.fail_file(0, std::move(got.error()));
        else
            pipeline.assemble(0, file, std::move(*source), map, {});
    }
    RebuildPipeline::Outcome outcome = pipeline.finish();
    if (outcome.error) return fail(std::move(*outcome.error));
    if (outcome.installed == std::vector<std::size_t>{0}) state.files.insert_or_assign(file.path, file.sha256);
    return {};
}

// Every case below runs twice: through rebuild_file alone and through the
// pipeline, so that none is checked only on a path the run does not take.
struct RebuildPath {
    const char* name;
    Status (*rebuild)(const FetchChunks&, const fs::path&, const PatchFile&, State&);
};
void PrintTo(const RebuildPath& path, std::ostream* os) { *os << path.name; }

struct RebuildFile : ::testing::TestWithParam<RebuildPath> {
    Status rebuild(const FetchChunks& fetch, const fs::path& client_dir, const PatchFile& file, State& state) const {
        return GetParam().rebuild(fetch, client_dir, file, state);
    }
};

std::vector<std::string> dir_listing(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) out.push_back(fs::relative(e.path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Paths, RebuildFile,
                         ::testing::Values(RebuildPath{"alone", &tarvex::rebuild_file},
                                           RebuildPath{"in_the_pipeline", &through_pipeline}),
                         [](const ::testing::TestParamInfo<RebuildPath>& info) { return info.param.name; });

TEST_P(RebuildFile, ChangedFileDownloadsOnlyItsChangedChunks) {
    TempFolder dir;
    const Bytes a = random_bytes(6 << 20, 1), b = random_bytes(6 << 20, 2), edit = random_bytes(5000, 3);
    const Bytes old = concat({a, b});
    const Bytes fresh = concat({a, edit, b});
    write_file(dir.path / "art.mul", old);

    FakeServer server;
    server.publish(fresh);
    const PatchFile f = patch_file("art.mul", fresh);
    State st;
    st.files["art.mul"] = "old";
    ASSERT_TRUE(rebuild(server.fetch(), dir.path, f, st));

    EXPECT_EQ(read_bytes(dir.path / "art.mul"), fresh);
    EXPECT_EQ(st.files.at("art.mul"), f.sha256);
    EXPECT_EQ(dir_listing(dir.path), (std::vector<std::string>{"art.mul"}));
    ASSERT_EQ(server.requests.size(), 1u);
    const auto& asked = server.requests[0];
    EXPECT_GE(asked.size(), 1u);
    EXPECT_LE(asked.size(), 4u) << "of " << f.chunks.size() << " chunks";
}

TEST_P(RebuildFile, FromItsOwnChunksOrFromNothing) {
    // Correct content without a record: nothing is downloaded (the download
    // step still runs, with an empty list). A missing file in a new folder:
    // every chunk is downloaded, a repeated one only once.
    TempFolder dir;
    const Bytes part = random_bytes(5 << 20, 4);
    const Bytes content = concat({Bytes(9 << 20, 0), part});  // the zeros repeat a 4 MiB chunk
    write_file(dir.path / "own.mul", content);

    FakeServer server;
    server.publish(content);
    State st;
    const PatchFile own = patch_file("own.mul", content);
    ASSERT_TRUE(rebuild(server.fetch(), dir.path, own, st));
    EXPECT_EQ(server.requests, (std::vector<std::vector<std::string>>{{}}));
    EXPECT_EQ(read_bytes(dir.path / "own.mul"), content);
    EXPECT_EQ(st.files.at("own.mul"), own.sha256);

    const PatchFile fresh = patch_file("sub/dir/new.mul", content);
    ASSERT_TRUE(rebuild(server.fetch(), dir.path, fresh, st));
    ASSERT_EQ(server.requests.size(), 2u);
    std::set<std::string> distinct;
    for (const ChunkRef& c : fresh.chunks) distinct.insert(c.h);
    ASSERT_LT(distinct.size(), fresh.chunks.size());
    EXPECT_EQ(server.requests[1].size(), distinct.size());
    EXPECT_EQ(read_bytes(dir.path / "sub/dir/new.mul"), content);
    EXPECT_EQ(st.files.at("sub/dir/new.mul"), fresh.sha256);
}

TEST_P(RebuildFile, EmptyChunkListIsAnEmptyFile) {
    TempFolder dir;
    write_file(dir.path / "empty.mul", random_bytes(100, 5));
    FakeServer server;
    State st;
    ASSERT_TRUE(rebuild(server.fetch(), dir.path, patch_file("empty.mul", {}), st));
    EXPECT_TRUE(read_bytes(dir.path / "empty.mul").empty());
    EXPECT_EQ(st.files.at("empty.mul"), sha256_hex(std::string_view{}));
}

TEST_P(RebuildFile, FailuresLeaveTheTargetAsItWas) {
    const Bytes old = random_bytes(3 << 20, 6);
    const Bytes fresh = concat({random_bytes(2 << 20, 7), old});
    struct Case {
        const char* name;
        std::function<void(FakeServer&, PatchFile&)> spoil;
        std::string message;  // "{h}" stands for the first chunk's hash
        bool part_left;
    };
    const Case cases[] = {
        {"download fails", [](FakeServer& s, PatchFile& f) { s.failing = f.chunks[0].h; }, "indirilemedi: {h}", false},
        {"chunk never stored", [](FakeServer& s, PatchFile& f) { s.chunks.erase(f.chunks[0].h); },
         "parça eksik kaldı: {h}", false},
        {"digest differs", [](FakeServer&, PatchFile& f) { f.sha256 = std::string(64, '0'); },
         "data/art.mul birleştirmeden sonra hatalı (beklenen " + std::string(64, '0') + ", çıkan " + sha256_hex(fresh) +
             ")",
         false},
        {"upper-case digest",
         [](FakeServer&, PatchFile& f) {
             for (char& c : f.sha256) c = char(std::toupper(c));
         },
         "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        write_file(dir.path / "data/art.mul", old);
        FakeServer server;
        server.publish(fresh);
        PatchFile f = patch_file("data/art.mul", fresh);
        c.spoil(server, f);
        State st;
        st.files["data/art.mul"] = "before";
        const Status got = rebuild(server.fetch(), dir.path, f, st);
        ASSERT_FALSE(got);
        std::string want = c.message;
        if (auto at = want.find("{h}"); at != std::string::npos) want.replace(at, 3, f.chunks[0].h);
        if (want.empty())
            want =
                "data/art.mul birleştirmeden sonra hatalı (beklenen " + f.sha256 + ", çıkan " + sha256_hex(fresh) + ")";
        EXPECT_EQ(got.error().message, want);
        EXPECT_EQ(read_bytes(dir.path / "data/art.mul"), old);
        EXPECT_EQ(st.files.at("data/art.mul"), "before");
        EXPECT_EQ(fs::exists(dir.path / "data/art.mul.part"), c.part_left);
    }
}

// A target that cannot be read counts as no copy at all: every chunk is
// downloaded, and the new file takes the target's place.
TEST_P(RebuildFile, AnUnreadableTargetIsRebuiltFromDownloadsAlone) {
    const Bytes fresh = random_bytes(3 << 20, 18);
    const PatchFile f = patch_file("art.mul", fresh);
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"no read permission",
         [&](const fs::path& p) {
             write_file(p, fresh);
             fs::permissions(p, fs::perms::none);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (::geteuid() == 0 && std::string(c.name) == "no read permission") continue;  // root reads it anyway
        TempFolder dir;
        c.make(dir.path / "art.mul");
        FakeServer server;
        server.publish(fresh);
        State st;
        ASSERT_TRUE(rebuild(server.fetch(), dir.path, f, st));
        std::set<std::string> distinct;
        for (const ChunkRef& ref : f.chunks) distinct.insert(ref.h);
        ASSERT_EQ(server.requests.size(), 1u);
        EXPECT_EQ(server.requests[0].size(), distinct.size());
        EXPECT_EQ(read_bytes(dir.path / "art.mul"), fresh);
        EXPECT_EQ(st.files.at("art.mul"), f.sha256);
    }
}

// A full disk: the write fails, the target keeps its old bytes and the
// temporary file gives its space back at once. The file-size limit stands
// in for the disk, in a child so the limit stays there.
TEST_P(RebuildFile, AWriteThatFailsTakesItsTemporaryFileWithIt) {
    const Bytes old = random_bytes(1 << 20, 8);
    const Bytes fresh = concat({random_bytes(2 << 20, 9), old});
    TempFolder dir;
    write_file(dir.path / "data/art.mul", old);
    FakeServer server;
    server.publish(fresh);
    const PatchFile f = patch_file("data/art.mul", fresh);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{512 * 1024, 512 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        State st;
        const Status got = rebuild(server.fetch(), dir.path, f, st);
        ::_exit(!got && got.error().message == "File too large" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the rebuild did not fail with the system's text";
    EXPECT_EQ(read_bytes(dir.path / "data/art.mul"), old);
    EXPECT_FALSE(fs::exists(dir.path / "data/art.mul.part"));
}

TEST(RebuildFileSteps, TemporaryFileNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"art.mul", "art.mul.part"},     {"a.b.c", "a.b.c.part"},      {"Makefile", "Makefile.tmp.part"},
        {".hidden", ".hidden.tmp.part"}, {"x.\xff\xfe", "x.tmp.part"},  // extension that is not text
        {"name.", "name..part"},
    };
    for (const auto& [name, part] : cases) EXPECT_EQ(part_path(fs::path("/c/sub") / name), fs::path("/c/sub") / part);
}

TEST_P(RebuildFile, PathsThatNameTheClientFolderFail) {
    TempFolder dir;
    write_file(dir.path / "keep.mul", random_bytes(10, 8));
    for (const char* path : {"", "..", "C:", "../..", "./", "\\"}) {
        SCOPED_TRACE(path);
        FakeServer server;
        State st;
        const Status got = rebuild(server.fetch(), dir.path, patch_file(path, random_bytes(10, 9)), st);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().message, fmt::format("geçersiz dosya yolu: \"{}\"", path));
        EXPECT_TRUE(server.requests.empty());
        EXPECT_TRUE(st.files.empty());
        EXPECT_EQ(dir_listing(dir.path), (std::vector<std::string>{"keep.mul"}));
    }
    ASSERT_TRUE(fs::is_directory(dir.path));
}

TEST_P(RebuildFile, NeverRemovesOrReplacesADirectory) {
    const Bytes content = random_bytes(1000, 10);
    for (const char* dir_at : {"maps.mul", "maps.mul.part"}) {
        SCOPED_TRACE(dir_at);
        TempFolder dir;
        write_file(dir.path / dir_at / "inside.mul", content);
        FakeServer server;
        server.publish(content);
        State st;
        const Status got = rebuild(server.fetch(), dir.path, patch_file("maps.mul", content), st);
        ASSERT_FALSE(got);
        EXPECT_NE(got.error().message.find("bir klasör"), std::string::npos) << got.error().message;
        EXPECT_EQ(read_bytes(dir.path / dir_at / "inside.mul"), content);
        EXPECT_TRUE(st.files.empty());
    }
}

TEST_P(RebuildFile, NeverWritesThroughALink) {
    // Base files may be hard links into the player's installation, and a
    // leftover temporary file may be a link too: the rebuild replaces names,
    // never the content of a file it did not create.
    TempFolder dir, install;
    const Bytes original = random_bytes(2 << 20, 11);
    const Bytes fresh = concat({original, random_bytes(1 << 20, 12)});
    write_file(install.path / "art.mul", original);
    write_file(install.path / "other.mul", original);
    fs::create_directories(dir.path / "client");
    fs::create_hard_link(install.path / "art.mul", dir.path / "client/art.mul");
    fs::create_hard_link(install.path / "other.mul", dir.path / "client/art.mul.part");
    fs::create_symlink(install.path / "other.mul", dir.path / "client/gump.mul.part");

    FakeServer server;
    server.publish(fresh);
    State st;
    ASSERT_TRUE(rebuild(server.fetch(), dir.path / "client", patch_file("art.mul", fresh), st));
    ASSERT_TRUE(rebuild(server.fetch(), dir.path / "client", patch_file("gump", fresh), st));  // gump.tmp.part
    ASSERT_TRUE(rebuild(server.fetch(), dir.path / "client", patch_file("gump.mul", fresh), st));

    EXPECT_EQ(read_bytes(dir.path / "client/art.mul"), fresh);
    EXPECT_EQ(read_bytes(dir.path / "client/gump.mul"), fresh);
    EXPECT_EQ(read_bytes(install.path / "art.mul"), original);
    EXPECT_EQ(read_bytes(install.path / "other.mul"), original);
    EXPECT_EQ(fs::hard_link_count(install.path / "art.mul"), 1u);
    // The old content was reused through the link: only the appended part was fetched.
    EXPECT_LE(server.requests[0].size(), 2u);
}

// A link planted where a folder is expected, at any depth and at the client
// folder itself, stops the rebuild with an error that names it; the folder
// it points to (the player's installation) keeps every byte and every name.
TEST_P(RebuildFile, ALinkWhereAFolderIsExpectedStopsItByName) {
    const Bytes fresh = random_bytes(300000, 13);
    struct Case {
        const char* name;
        std::string client;  // the client folder handed to the rebuild, below the test folder
        std::string link;    // the planted link, below the test folder; it points to "uo"
        std::string path;    // the patch file
    } cases[] = {
        {"sub-folder", "client", "client/data", "data/hues.mul"},
        {"deeper folder", "client", "client/data/sub", "data/sub/hues.mul"},
        {"client folder itself", "client", "client", "hues.mul"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const fs::path uo = dir.path / "uo";
        write_file(uo / "hues.mul", random_bytes(4096, 14));
        write_file(uo / "sub" / "hues.mul", random_bytes(4096, 15));
        const auto before = tarvex::testing::folder_snapshot(uo);
        fs::create_directories((dir.path / c.link).parent_path());
        fs::create_directory_symlink(uo, dir.path / c.link);

        FakeServer server;
        server.publish(fresh);
        State st;
        st.files[c.path] = "before";
        const Status got = rebuild(server.fetch(), dir.path / c.client, patch_file(c.path, fresh), st);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().message, (dir.path / c.link).string() + " bir bağlantı, gerçek bir klasör olmalı");
        EXPECT_EQ(tarvex::testing::folder_snapshot(uo), before);
        EXPECT_EQ(st.files.at(c.path), "before");
    }
}

// The rename replaces the target in one step: the verified file never stands
// beside a removed target, so a kill at any point leaves one of the two.
TEST_P(RebuildFile, TheTargetIsReplacedByTheRenameNotRemovedFirst) {
    TempFolder dir;
    const Bytes old = random_bytes(1 << 20, 16);
    const Bytes fresh = concat({old, random_bytes(1 << 18, 17)});
    write_file(dir.path / "data" / "art.mul", old);
    write_file(dir.path / "data" / "art.mul.part", old);  // a leftover, removed on purpose
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (dir.path / "data").c_str(), IN_DELETE | IN_MOVED_TO), 0);

    FakeServer server;
    server.publish(fresh);
    State st;
    ASSERT_TRUE(rebuild(server.fetch(), dir.path, patch_file("data/art.mul", fresh), st));
    EXPECT_EQ(read_bytes(dir.path / "data" / "art.mul"), fresh);

    std::vector<std::string> events;
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;)
        for (char* p = buf; p < buf + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            events.push_back(std::string(e->mask & IN_DELETE ? "delete " : "moved to ") + e->name);
            p += sizeof(inotify_event) + e->len;
        }
    ::close(watch);
    EXPECT_EQ(events, (std::vector<std::string>{"delete art.mul.part", "moved to art.mul"}));
}

// The update run hands the plan's index of each file to its rebuild instead
// of reading and indexing the file again. It stands only for a copy of the
// size it was made from; one changed in place in between (same size) is
// caught by the final digest check and leaves the target as it is.
TEST(RebuildFileSteps, ThePlansIndexServesOnlyACopyOfItsSize) {
    const Bytes a = random_bytes(6 << 20, 11), b = random_bytes(5 << 20, 12), edit = random_bytes(7000, 13);
    const Bytes old = concat({a, b}), fresh = concat({a, edit, b});
    const PatchFile f = patch_file("art.mul", fresh);
    const LocalCopy planned{chunk_index(old), old.size()};

    struct Case {
        const char* name;
        Bytes on_disk;  // what the rebuild finds after the plan read `old`
        bool ok;
    };
    Bytes same_size = old;
    same_size[100] ^= 0xFF;  // inside a chunk the plan took as local
    const std::vector<Case> cases{
        {"unchanged", old, true},
        {"replaced by another size", concat({b, a, edit}), true},
        {"changed in place, same size", same_size, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TempFolder dir;
        write_file(dir.path / "art.mul", k.on_disk);
        FakeServer server;
        server.publish(fresh);
        auto source = open_rebuild_source(platform::open_root(dir.path).value(), f, &planned);
        ASSERT_TRUE(source) << source.error().chain();
        const ChunkMapHandle map = make_chunk_map();
        std::vector<std::string> hashes;
        for (const ChunkRef& c : chunks_to_fetch(f, *source)) {
            EXPECT_GT(c.n, 0u);  // lengths from the manifest size the decode buffers
            hashes.push_back(c.h);
        }
        ASSERT_TRUE(server.fetch()(hashes, map));
        auto assembled = assemble_file(*source, f, *map);
        if (!k.ok) {
            ASSERT_FALSE(assembled);
            EXPECT_TRUE(assembled.error().message.starts_with("art.mul birleştirmeden sonra hatalı"))
                << assembled.error().message;
            EXPECT_EQ(read_bytes(dir.path / "art.mul"), k.on_disk);
            EXPECT_EQ(dir_listing(dir.path), (std::vector<std::string>{"art.mul"}));
            continue;
        }
        ASSERT_TRUE(assembled) << assembled.error().chain();
        // Written and verified, but the target is replaced only by the install.
        EXPECT_EQ(read_bytes(dir.path / "art.mul"), k.on_disk);
        ASSERT_TRUE(install_file(std::move(*assembled), f));
        EXPECT_EQ(read_bytes(dir.path / "art.mul"), fresh);
        EXPECT_EQ(dir_listing(dir.path), (std::vector<std::string>{"art.mul"}));
    }
}
