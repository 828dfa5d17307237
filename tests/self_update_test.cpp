// The self-update component: versions, minisign keys and signatures, the
// release feed, the download and the Linux install.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

#include "base/base64.hpp"
#include "updater/minisign.hpp"
#include "base/semver.hpp"
#include "updater/update_check.hpp"
#include "updater/update_download.hpp"
#include "updater/update_http.hpp"
#include "updater/update_install.hpp"
#include "updater/updater.hpp"
#include "support/minisign_signer.hpp"
#include "support/release_server.hpp"
#include "support/temp_folder.hpp"

namespace tarvex {
namespace {

using testing::make_test_signer;
using testing::ReleaseServer;
using testing::TempFolder;
using testing::TestSigner;

// The signer, the verifier and a staged file's append take byte vectors, while the tests write
// their content as text. The bytes are copied, so the result may outlive a temporary string passed
// in.
std::vector<unsigned char> bytes(std::string_view s) { return {s.begin(), s.end()}; }

using namespace tarvex::testing;

// ---- versions ----

TEST(SemVerTest, ParsesAndPrintsCanonically) {
    struct Case {
        const char* text;
        bool ok;
        const char* canonical;
    };
    // Each accepted text prints back as it was written, so the canonical column repeats it.
    // Leading zeros are refused in the core (`01.2.3`) and in a numeric pre-release part (`-01`).
    // 18446744073709551616 is 2^64, one more than 64 bits hold, and must be refused rather than
    // wrap round to 0.
    const Case cases[] = {
        {"0.3.10", true, "0.3.10"},
        {"1.2.3-rc.1+build.5", true, "1.2.3-rc.1+build.5"},
        {"1.0.0-alpha-1", true, "1.0.0-alpha-1"},
        {"10.20.30+x", true, "10.20.30+x"},
        {"1.2", false, ""},
        {"01.2.3", false, ""},
        {"1.2.3-01", false, ""},
        {"1.2.3-", false, ""},
        {"1.2.3+", false, ""},
        {"1.2.3-a..b", false, ""},
        {"v1.2.3", false, ""},
        {" 1.2.3", false, ""},
        {"1.2.3.4", false, ""},
        {"18446744073709551616.0.0", false, ""},
    };
    for (const auto& c : cases) {
        auto v = SemVer::parse(c.text);
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        // The expectation above does not end the test, so a text that was wrongly refused still
        // reaches this line. Testing `v` first keeps that from becoming a read through an empty
        // result.
        if (v && c.ok) {
            EXPECT_EQ(v->to_string(), c.canonical);
        }
    }
}

// Numeric parts must be compared as numbers: as text, `0.3.10` would sort before `0.3.9`, and
// `beta.11` before `beta.2`. A release also stands above its own pre-releases, so `0.3.10` comes
// after `0.3.10-rc.1`.
TEST(SemVerTest, PrecedenceFollowsSemanticVersioning) {
    // Each is lower than the next.
    const char* ordered[] = {"0.3.9",       "0.3.10-alpha",  "0.3.10-alpha.1", "0.3.10-alpha.beta",
                             "0.3.10-beta", "0.3.10-beta.2", "0.3.10-beta.11", "0.3.10-rc.1",
                             "0.3.10",      "0.3.17",        "0.4.0",          "1.0.0"};
    // The twelve texts give eleven neighbouring pairs. Each pair is asked both ways round, so a
    // comparison that answers true for two versions it cannot tell apart fails as well.
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        auto a = *SemVer::parse(ordered[i]);
        auto b = *SemVer::parse(ordered[i + 1]);
        EXPECT_TRUE(newer_than(b, a)) << ordered[i + 1] << " > " << ordered[i];
        EXPECT_FALSE(newer_than(a, b)) << ordered[i] << " > " << ordered[i + 1];
    }
    // Build metadata survives parsing and printing but has no say in the order. Otherwise a
    // rebuild of the running version would be offered as an update.
    EXPECT_FALSE(newer_than(*SemVer::parse("0.3.10+other"), *SemVer::parse("0.3.10")));
}

// ---- minisign ----

TEST(MinisignTest, PublicKeyHasTheConfiguredForm) {
    const TestSigner signer = make_test_signer();
    const std::string pubkey = signer.public_key();
    // The configured key is a whole two-line key file in base64. Its 114 bytes are a comment line
    // of 57 with its newline, a key line of 56 characters and a last newline; 114 / 3 * 4 gives
    // 152 characters without padding.
    EXPECT_EQ(pubkey.size(), 152u);
    const auto file = base64_decode(pubkey);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), 114u);
    auto key = updater::decode_minisign_key(pubkey);
    ASSERT_TRUE(key) << key.error().message;
    EXPECT_EQ(key->key_id, signer.key_id);
}

TEST(MinisignTest, BadPublicKeysAreRefused) {
    const auto good_file = *base64_decode(make_test_signer().public_key());
    // Skipping the 57 bytes of the comment line leaves the valid key line. Put behind a wrong
    // comment below, it makes the comment the only thing that can be refused.
    const std::string good_line(good_file.begin() + 57, good_file.end());
    // Each row fails at a different stage: the outer base64, a missing key line, the comment's
    // wording, a key line that decodes to only 3 bytes, and an unknown algorithm. The last one has
    // the right length, 2 + 40 = 42 bytes, so a length check alone would let it through.
    const std::string cases[] = {
        "not base64!",
        base64_encode(bytes("untrusted comment: x\n")),
        base64_encode(bytes("comment: x\n" + good_line)),
        base64_encode(bytes("untrusted comment: x\nAAAA\n")),
        // A key line of another algorithm.
        base64_encode(
            bytes("untrusted comment: x\n" + base64_encode(bytes(std::string("Xy") + std::string(40, 'k'))) + "\n")),
    };
    for (const auto& c : cases) {
        auto key = updater::decode_minisign_key(c);
        ASSERT_FALSE(key) << c;
        EXPECT_TRUE(key.error().message.starts_with("the updater's public key is not a valid minisign public key"))
            << key.error().message;
    }
}

// The checks have an order that the messages reveal: the signature must decode, then its key id
// must match, then the content's signature is checked. A signature by another key would fail the
// content check too, but it has to be reported as a key mismatch.
TEST(MinisignTest, VerifiesBothAlgorithmsAndRefusesEveryForgery) {
    const TestSigner signer = make_test_signer();
    const TestSigner other = make_test_signer();
    const auto key = *updater::decode_minisign_key(signer.public_key());
    const auto content = bytes("the new launcher");

    // minisign tells its two algorithms apart by letter case: `ED` signs a BLAKE2b hash of the
    // content, `Ed` the content itself. Treating the letters alike would break one of the two.
    EXPECT_TRUE(updater::verify_minisign(key, signer.sign(content, "ED"), content));
    EXPECT_TRUE(updater::verify_minisign(key, signer.sign(content, "Ed"), content));
    // Empty content is a valid message to sign, so zero bytes must verify like any others.
    EXPECT_TRUE(updater::verify_minisign(key, signer.sign({}, "ED"), {}));

    // The signature over the content stays valid here, as only the comment was exchanged after
    // signing. Just the second signature, which also covers the trusted comment, can expose the
    // change.
    auto other_comment = signer.sign_file(content);
    other_comment.trusted_comment = "timestamp:1\tfile:something-else";
    // The other key signing under our key id: the key id matches, the signature can't.
    TestSigner impostor = other;
    impostor.key_id = signer.key_id;

    struct Case {
        const char* what;
        std::string signature;
        std::vector<unsigned char> content;
        const char* message_start;
    };
    const Case cases[] = {
        {"changed content", signer.sign(content), bytes("the new launcheR"),
         "the update's signature does not match its content"},
        {"another key", other.sign(content), content, "the update was signed with key "},
        {"another key under our id", impostor.sign(content), content,
         "the update's signature does not match its content"},
        {"changed trusted comment", other_comment.encoded(), content,
         "the update's trusted comment does not match its signature"},
        {"not base64", "%%%", content, "the update's signature could not be decoded"},
        {"three lines", base64_encode(bytes("untrusted comment: a\nb\ntrusted comment: c\n")), content,
         "the update's signature could not be decoded"},
        {"empty", "", content, "the update's signature could not be decoded"},
    };
    for (const auto& c : cases) {
        auto ok = updater::verify_minisign(key, c.signature, c.content);
        ASSERT_FALSE(ok) << c.what;
        EXPECT_TRUE(ok.error().message.starts_with(c.message_start)) << c.what << ": " << ok.error().message;
    }
    // The message must also name the key id that was expected, in its printed form. The table's
    // prefixes stop before the ids because those depend on the signers.
    auto wrong_id = updater::verify_minisign(key, other.sign(content), content);
    EXPECT_NE(wrong_id.error().message.find(updater::minisign_key_id_text(signer.key_id)), std::string::npos);
}

// ---- Content-Length ----

TEST(ContentLengthTest, ReadsOnlyPlainUnsignedNumbers) {
    struct Case {
        const char* value;
        // An optional keeps a length of zero apart from no usable length: `0` gives 0, while an
        // empty value gives nothing.
        std::optional<std::uint64_t> length;
    };
    // Blanks around the number and a single plus sign are accepted; a blank inside it, a minus
    // sign or any trailing byte makes the whole value unusable. The largest 64-bit number is still
    // read, and the next one gives nothing instead of being clamped or wrapped.
    const Case cases[] = {
        {"30", 30},
        {"+30", 30},
        {" 30 ", 30},
        {"\t7", 7},
        {"0", 0},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},
        {"12a", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-1", std::nullopt},
        {"3 0", std::nullopt},
        {"3\x7f", std::nullopt},
        {"3\xc3\xa7", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(updater::parse_content_length(c.value), c.length) << c.value;
}

// ---- obtaining an updater ----

updater::SelfUpdateComponent component_for(const std::string& feed, const TestSigner& signer,
                                           const std::filesystem::path& exe = {}) {
    // Builds a component that differs from a real configuration only where the local server
    // requires it: that server speaks plain HTTP, which is refused unless allowed here. Version
    // 0.3.10 is what the feed tests count as running. An empty `exe` leaves it to `obtain_updater`
    // to find the program's path.
    updater::SelfUpdateComponent c;
    c.config.endpoints = {feed};
    c.config.pubkey = signer.public_key();
    c.config.allow_plain_http = true;
    c.version = "0.3.10";
    c.executable = exe;
    return c;
}

TEST(ObtainUpdaterTest, RefusesWhatTheConfigurationMustNotHold) {
    const TestSigner signer = make_test_signer();
    // No server is started and the address belongs to no real host, so success here shows that
    // obtaining an updater does not depend on the feed answering.
    auto good = component_for("https://updates.example/launcher/latest.json", signer);
    good.config.allow_plain_http = false;
    auto u = updater::obtain_updater(good);
    ASSERT_TRUE(u) << u.error().message;
    EXPECT_EQ(u->install_mode, updater::InstallMode::passive);
    EXPECT_EQ(u->target, updater::running_target());
    EXPECT_FALSE(u->executable.empty());

    // Every variant is a copy of the accepted component with one setting changed, which ties each
    // message to a single check. A new check needs a variant of its own rather than a second
    // change to one of these.
    auto plain = good;
    plain.config.endpoints = {"http://updates.example/launcher/latest.json"};
    auto no_key = good;
    no_key.config.pubkey = "";
    auto no_feed = good;
    no_feed.config.endpoints.clear();
    auto bad_version = good;
    bad_version.version = "0.3";
    const std::pair<updater::SelfUpdateComponent, const char*> cases[] = {
        {plain, "the update feed address `http://updates.example/launcher/latest.json` does not use TLS (https)"},
        {no_key, "the updater's public key is not a valid minisign public key: expected a comment line and a key line"},
        {no_feed, "the updater has no feed address configured"},
        {bad_version, "`0.3` is not a semantic version"},
    };
    for (const auto& [c, message] : cases) {
        auto r = updater::obtain_updater(c);
        ASSERT_FALSE(r) << message;
        EXPECT_EQ(r.error().message, message);
    }
}

// ---- the feed ----

nlohmann::json feed_with(const std::string& version, nlohmann::json platforms, nlohmann::json notes = "Yenilikler") {
    // `platforms` maps a target name to its entry. Passing `nullptr` as the notes gives a JSON
    // null, which differs from leaving them at the default text.
    return {{"version", version}, {"notes", notes}, {"pub_date", "2026-12-20T10:00:00Z"}, {"platforms", platforms}};
}

nlohmann::json entry(const std::string& url, const std::string& signature) {
    return {{"url", url}, {"signature", signature}};
}

// A check can end in four ways: a newer release, nothing newer, a newer release without an entry
// for this platform, or a failed check. The first three come back as a value and only the last as
// an error, so callers must look at `platform_missing` before they take an absent release to mean
// up to date.
TEST(UpdateCheckTest, FeedOutcomes) {
    const TestSigner signer = make_test_signer();
    auto server = ReleaseServer::start();
    const std::string target = updater::running_target();
    auto updater = *updater::obtain_updater(component_for(server.feed_url(), signer));

    struct Case {
        const char* what;
        std::string feed;
        int status;
        std::optional<std::string> kind;  // installer kind mark
        // Expected: a version, none (""), or an error message.
        std::string version;
        std::string error;
        // True when the expected text arrives in the value's `platform_missing` and not as the
        // result's error.
        bool platform_missing = false;
    };
    // One valid body shared by several rows. It is accepted with status 299 and refused with 300,
    // so the status alone decides there, not the content.
    const auto newer = feed_with("0.3.17", {{target, entry("https://dl.example/a", "sig")}}).dump();
    // The version is compared before the platform is looked up: the last row offers 0.3.10 without
    // our platform and still counts as nothing newer, not as a missing platform. With an installer
    // kind, the key `target-nsis` is tried first and the plain `target` second, and the message
    // lists both in that order.
    const Case cases[] = {
        {"newer release", newer, 200, std::nullopt, "0.3.17", ""},
        {"same version", feed_with("0.3.10", {{target, entry("u", "s")}}).dump(), 200, std::nullopt, "", ""},
        {"older version", feed_with("0.2.99", {{target, entry("u", "s")}}).dump(), 200, std::nullopt, "", ""},
        {"pre-release of the running version", feed_with("0.3.10-rc.1", {{target, entry("u", "s")}}).dump(), 200,
         std::nullopt, "", ""},
        {"no content", "", 204, std::nullopt, "", ""},
        {"missing feed", "not here", 404, std::nullopt, "", updater::FEED_FETCH_FAILED},
        {"status 300", newer, 300, std::nullopt, "", updater::FEED_FETCH_FAILED},
        {"status 299 counts", newer, 299, std::nullopt, "0.3.17", ""},
        {"not JSON", "{\"version\": ", 200, std::nullopt, "", "the release JSON is invalid: "},
        {"version not semantic", feed_with("latest", nlohmann::json::object()).dump(), 200, std::nullopt, "",
         "the release JSON is invalid: `latest` is not a semantic version"},
        {"no platforms", R"({"version":"0.3.17"})", 200, std::nullopt, "",
         "the release JSON is invalid: `platforms` is missing or not an object"},
        {"entry without signature", feed_with("0.3.17", {{target, {{"url", "u"}}}}).dump(), 200, std::nullopt, "",
         "the release JSON is invalid: the platform `" + target + "` has no `signature` string"},
        {"missing platform", feed_with("0.3.17", {{"windows-x86_64", entry("u", "s")}}).dump(), 200, std::nullopt, "",
         "the platform `" + target + "` was not found in the response `platforms` object", true},
        {"missing platform with an installer kind",
         feed_with("0.3.17", {{"windows-x86_64-nsis", entry("u", "s")}}).dump(), 200, "nsis", "",
         "None of the fallback platforms `[\"" + target + "-nsis\", \"" + target +
             "\"]` were found in the response `platforms` object",
         true},
        {"installer kind falls back to the plain key", newer, 200, "nsis", "0.3.17", ""},
        {"missing platform but nothing newer", feed_with("0.3.10", {{"windows-x86_64", entry("u", "s")}}).dump(), 200,
         std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.feed_text(c.feed, c.status);
        // Set in every round, also to nothing, because the rows share one updater and a kind left
        // over from an earlier row would change which platform keys are looked up.
        updater.installer_kind = c.kind;
        auto r = updater::check_for_update(updater);
        if (!c.error.empty()) {
            // A missing platform is the feed's answer, the other errors a failed check.
            ASSERT_TRUE(!r || r->platform_missing);
            // The assertion above makes both branches valid: if there is a value, its
            // `platform_missing` is set. The message is then checked the same way wherever it came
            // from.
            const Error& e = r ? *r->platform_missing : r.error();
            EXPECT_TRUE(e.message.starts_with(c.error)) << e.message;
            // The text alone would not show which way the answer came, so this pins down whether
            // it was a value or an error.
            EXPECT_EQ(r.has_value(), c.platform_missing);
            if (r) {
                EXPECT_FALSE(r->release.has_value());
            }
            continue;
        }
        ASSERT_TRUE(r) << r.error().message;
        EXPECT_FALSE(r->platform_missing.has_value());
        if (c.version.empty()) {
            EXPECT_FALSE(r->release.has_value());
        } else {
            ASSERT_TRUE(r->release.has_value());
            EXPECT_EQ(r->release->version.to_string(), c.version);
        }
    }
    // The feed is asked for JSON under the component's own user agent.
    const auto log = server.requests();
    // Calling `back()` on an empty log would be undefined, hence an assertion that ends the test
    // instead of an expectation.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().path, "/launcher/latest.json");
    EXPECT_EQ(log.back().accept, "application/json");
    EXPECT_EQ(log.back().user_agent, updater::UPDATER_USER_AGENT);
}

TEST(UpdateCheckTest, KindSpecificEntryWinsAndNotesPassUnchanged) {
    const TestSigner signer = make_test_signer();
    auto server = ReleaseServer::start();
    const std::string target = updater::running_target();
    auto updater = *updater::obtain_updater(component_for(server.feed_url(), signer));
    updater.installer_kind = "nsis";
    // Both keys are present, so a lookup that stopped at the plain one would return the wrong
    // address and signature. The notes carry a line break and a non-ASCII letter to show that they
    // are neither trimmed nor re-encoded.
    server.feed(feed_with(
        "1.0.0-beta.2+b7",
        {{target, entry("https://dl.example/plain", "s1")}, {target + "-nsis", entry("https://dl.example/nsis", "s2")}},
        "Satır 1\nSatır 2"));
    auto r = updater::check_for_update(updater);
    ASSERT_TRUE(r && r->release.has_value());
    EXPECT_EQ(r->release->url, "https://dl.example/nsis");
    EXPECT_EQ(r->release->signature, "s2");
    EXPECT_EQ(r->release->notes, "Satır 1\nSatır 2");
    EXPECT_EQ(r->release->version.to_string(), "1.0.0-beta.2+b7");

    // Null notes must arrive as absent, not as an empty string or the word null. The installer
    // kind is still set, so this release is found through the plain key.
    server.feed(feed_with("1.0.0", {{target, entry("u", "s")}}, nullptr));
    r = updater::check_for_update(updater);
    ASSERT_TRUE(r && r->release.has_value());
    EXPECT_EQ(r->release->notes, std::nullopt);
}

TEST(UpdateCheckTest, UnreachableFeedGivesTheClientsText) {
    const TestSigner signer = make_test_signer();
    auto server = ReleaseServer::start();
    auto updater = *updater::obtain_updater(component_for(server.feed_url(), signer));
    server.process.stop();  // nothing listens on the port any more
    auto r = updater::check_for_update(updater);
    ASSERT_FALSE(r);  // a failed check, not a missing platform
    EXPECT_FALSE(r.error().message.empty());
    // The fixed text is for a server that answered with an unusable status. When no answer came at
    // all, the HTTP client's own reason has to reach the caller.
    EXPECT_NE(r.error().message, updater::FEED_FETCH_FAILED);
}

// ---- download ----

struct DownloadRun {
    // One entry for each progress call: the bytes that arrived in that call, not a running total,
    // and the announced length if there was a usable one.
    std::vector<std::pair<std::size_t, std::optional<std::uint64_t>>> pieces;
    int finished = 0;
    bool finished_after_pieces = true;
    // Starts as a failure so that a run that was never made cannot pass for a verified download.
    Result<updater::StagedRelease> result = fail("not run");
    std::string content;  // what the staged file holds, when it verified
};

DownloadRun run_download(const updater::Updater& u, const updater::Release& r) {
    DownloadRun run;
    // The callbacks write into the local `run`, so they may only be called before
    // `download_release` returns. A piece that comes after the finish call clears the flag, which
    // a count of calls alone would not show.
    run.result = updater::download_release(
        u, r,
        [&](std::size_t n, std::optional<std::uint64_t> length) {
            if (run.finished) run.finished_after_pieces = false;
            run.pieces.emplace_back(n, length);
        },
        [&] { ++run.finished; });
    // The staged file is there as long as the result holds it, so its content is read here, before
    // a test moves the result on to the install.
    if (run.result) run.content = read_text(run.result->path());
    return run;
}

std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so sorting is what allows a comparison with a
    // fixed list. No entry is filtered out, so a leftover file shows up whatever its name is.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DownloadTest, ReportsPiecesThenVerifies) {
    const TestSigner signer = make_test_signer();
    auto server = ReleaseServer::start();
    TempFolder dir;
    auto updater = *updater::obtain_updater(component_for(server.feed_url(), signer, dir.path / "tarvex-launcher"));
    const std::string body(30, 'x');
    server.put("bin", body);

    struct Case {
        const char* what;
        nlohmann::json length;
        std::optional<std::uint64_t> expected;
    };
    const Case cases[] = {
        {"real length", "auto", 30},
        {"no length", nullptr, std::nullopt},
        {"signed length", "+30", 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The gap makes the 10 and 20 bytes likely to arrive separately, but the client may still
        // cut them differently. That is why the checks below add the pieces up to 30 instead of
        // expecting two calls.
        server.route("/dl/bin", {{"file", "bin"}, {"pieces", {10, 20}}, {"length", c.length}, {"gap", 0.1}});
        updater::Release release;
        release.url = server.url("/dl/bin");
        release.signature = signer.sign(bytes(body));
        auto run = run_download(updater, release);
        ASSERT_TRUE(run.result) << run.result.error().message;
        EXPECT_EQ(run.content, body);
        EXPECT_EQ(run.finished, 1);
        EXPECT_TRUE(run.finished_after_pieces);
        std::size_t sum = 0;
        for (const auto& [n, length] : run.pieces) {
            sum += n;
            EXPECT_EQ(length, c.expected);
        }
        EXPECT_EQ(sum, 30u);
    }
    const auto log = server.requests();
    EXPECT_EQ(log.back().accept, "application/octet-stream");

    // A length that is no number is reported as none. (The HTTP client reads
    // the digits it starts with, so the body comes short and its signature
    // fails; nothing is installed from such a server either way.)
    server.route("/dl/bin", {{"file", "bin"}, {"length", "12a"}});
    updater::Release release;
    release.url = server.url("/dl/bin");
    release.signature = signer.sign(bytes(body));
    auto run = run_download(updater, release);
    // Without at least one piece the loop below would check nothing and pass.
    ASSERT_FALSE(run.pieces.empty());
    for (const auto& piece : run.pieces) EXPECT_EQ(piece.second, std::nullopt);
    if (run.result) {
        EXPECT_EQ(run.content, body);
    }
}

TEST(DownloadTest, FailuresEndTheDownload) {
    const TestSigner signer = make_test_signer();
    const TestSigner other = make_test_signer();
    auto server = ReleaseServer::start();
    TempFolder dir;
    // The old program gives the folder a known content, so the listing after each failed download
    // must be exactly this one name.
    write_file(dir.path / "tarvex-launcher", "old program");
    auto updater = *updater::obtain_updater(component_for(server.feed_url(), signer, dir.path / "tarvex-launcher"));
    const std::string body(30, 'y');
    server.put("bin", body);
    server.put("empty", "");

    struct Case {
        const char* what;
        nlohmann::json rule;
        std::string signature;
        // Empty where the text comes from the HTTP client: then any message will do, as long as
        // there is one.
        std::string message_start;
        int pieces;    // progress calls expected, -1: some
        int finished;  // finish calls expected
    };
    const std::string good = signer.sign(bytes(body));
    // The finish call means that the body arrived whole, not that it was accepted. It comes before
    // the signature check, so the signature rows and the empty body count one finish, while a bad
    // status or a transfer broken off after 3 * 5 = 15 of 30 bytes counts none.
    const Case cases[] = {
        {"404", {{"status", 404}, {"file", "bin"}}, good, "`Download request failed with status: 404 Not Found`", 0, 0},
        {"300",
         {{"status", 300}, {"file", "bin"}},
         good,
         "`Download request failed with status: 300 Multiple Choices`",
         0,
         0},
        {"599", {{"status", 599}}, good, "`Download request failed with status: 599 <unknown status code>`", 0, 0},
        {"broken off after three pieces",
         {{"file", "bin"}, {"pieces", {5, 5, 5, 5}}, {"break_after", 3}, {"gap", 0.1}},
         good,
         "",
         -1,
         0},
        {"bad signature",
         {{"file", "bin"}},
         signer.sign(bytes("something else")),
         "the update's signature does not match its content",
         -1,
         1},
        {"wrong key", {{"file", "bin"}}, other.sign(bytes(body)), "the update was signed with key ", -1, 1},
        {"empty body", {{"file", "empty"}}, "", "the update's signature could not be decoded", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.route("/dl/bin", c.rule);
        updater::Release release;
        release.url = server.url("/dl/bin");
        release.signature = c.signature;
        auto run = run_download(updater, release);
        ASSERT_FALSE(run.result);
        if (!c.message_start.empty()) {
            EXPECT_TRUE(run.result.error().message.starts_with(c.message_start)) << run.result.error().message;
        } else {
            EXPECT_FALSE(run.result.error().message.empty());
        }
        // Rows with -1 leave the count open, since the client decides how a body is cut into
        // pieces.
        if (c.pieces >= 0) {
            EXPECT_EQ(run.pieces.size(), static_cast<std::size_t>(c.pieces));
        }
        EXPECT_EQ(run.finished, c.finished);
        // Nothing of a failed download stays beside the program.
        EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"tarvex-launcher"}));
    }

    updater::Release plain;
    plain.url = server.url("/dl/bin");
    plain.signature = good;
    // Switched off only now, because `obtain_updater` would already have refused the plain HTTP
    // feed. The download has to check its address itself: it comes from the release, so a TLS feed
    // does not settle it.
    updater.allow_plain_http = false;
    auto run = run_download(updater, plain);
    ASSERT_FALSE(run.result);
    EXPECT_EQ(run.result.error().message, "the update download address `" + plain.url + "` does not use TLS (https)");
}

TEST(DownloadTest, ADownloadOverTheLimitIsRefusedAndNeverHeldWhole) {
    const TestSigner signer = make_test_signer();
    auto server = ReleaseServer::start();
    TempFolder dir;
    write_file(dir.path / "tarvex-launcher", "old program");
    auto updater = *updater::obtain_updater(component_for(server.feed_url(), signer, dir.path / "tarvex-launcher"));
    EXPECT_EQ(updater.max_download, 256u * 1024 * 1024);
    // The default of 256 MiB is checked above and then lowered, so that a body of 30 bytes is
    // enough to pass the limit.
    updater.max_download = 25;
    const std::string body(30, 'z');
    server.put("bin", body);
    server.put("small", std::string(25, 's'));

    struct Case {
        const char* what;
        nlohmann::json rule;
        std::string message;
        bool refused_on_head;  // then no piece is reported at all
    };
    // The limit is tested at its edge: 26 announced bytes are refused, and exactly 25 are accepted
    // at the end of the test. Without a length the bytes must be counted as they come: 10 and 20
    // fit, and the third piece would make 30.
    const Case cases[] = {
        // Refused on its head: not one byte of the body is taken.
        {"a terabyte announced",
         {{"file", "bin"}, {"length", "1099511627776"}, {"pieces", {10}}, {"gap", 5}},
         "the update is too large: the server announces 1099511627776 bytes, more than the limit of 25 bytes",
         true},
        {"one byte too many announced",
         {{"file", "bin"}, {"length", "26"}},
         "the update is too large: the server announces 26 bytes, more than the limit of 25 bytes",
         true},
        // No length: cut off at the piece that passes the limit.
        {"too many bytes arrive",
         {{"file", "bin"}, {"length", nullptr}, {"pieces", {10, 10, 10}}, {"gap", 0.05}},
         "the update is too large: more than the limit of 25 bytes arrived",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.route("/dl/bin", c.rule);
        updater::Release release;
        release.url = server.url("/dl/bin");
        release.signature = signer.sign(bytes(body));
        // The first row's server pauses 5 seconds between pieces, so a download that waited for
        // the body before refusing it would exceed the 4 seconds allowed below.
        const auto started = std::chrono::steady_clock::now();
        auto run = run_download(updater, release);
        ASSERT_FALSE(run.result);
        EXPECT_EQ(run.result.error().message, c.message);
        std::size_t reported = 0;
        for (const auto& piece : run.pieces) reported += piece.first;
        if (c.refused_on_head) {
            EXPECT_EQ(run.pieces.size(), 0u);
        }
        // The piece that would pass the limit must not be reported either, so the progress shown
        // stays within 25 bytes even when no length was announced.
        EXPECT_LE(reported, 25u);
        EXPECT_EQ(run.finished, 0);
        // The refusal does not wait for the slow body.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
        EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"tarvex-launcher"}));
    }

    // Exactly the limit is taken.
    server.route("/dl/bin", {{"file", "small"}});
    updater::Release release;
    release.url = server.url("/dl/bin");
    release.signature = signer.sign(bytes(std::string(25, 's')));
    auto run = run_download(updater, release);
    ASSERT_TRUE(run.result) << run.result.error().message;
    EXPECT_EQ(run.content, std::string(25, 's'));
}

TEST(DownloadTest, ATrickleUnderAKibibyteASecondIsAbandoned) {
    const TestSigner signer = make_test_signer();
    auto server = ReleaseServer::start();
    TempFolder dir;
    auto updater = *updater::obtain_updater(component_for(server.feed_url(), signer, dir.path / "tarvex-launcher"));
    EXPECT_EQ(updater.low_speed_seconds, 60);
    updater.low_speed_seconds = 2;  // the rate bound is the real one; only the minute is shortened
    // 16 bytes a second: far above the old one-byte bound, far below a real connection.
    const std::string body(200, 't');
    server.put("bin", body);
    // Fifty pieces of 4 bytes, 0.25 seconds apart, take about 12.5 seconds in full. The bound of 8
    // seconds below is shorter, so the download has to be given up early, not just fail at its
    // end.
    server.route("/dl/bin", {{"file", "bin"}, {"pieces", std::vector<int>(50, 4)}, {"gap", 0.25}});
    updater::Release release;
    release.url = server.url("/dl/bin");
    release.signature = signer.sign(bytes(body));
    const auto started = std::chrono::steady_clock::now();
    auto run = run_download(updater, release);
    ASSERT_FALSE(run.result);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
    EXPECT_EQ(run.finished, 0);
    // No program was written into this folder, so nothing at all may remain in it.
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{});
}

TEST(DownloadTest, TheStagedFileBesideTheProgramBecomesIt) {
    const TestSigner signer = make_test_signer();
    auto server = ReleaseServer::start();
    TempFolder dir;
    const auto exe = dir.path / "tarvex-launcher";
    write_file(exe, "old program");
    write_file(dir.path / "precious", "player data");
    auto updater = *updater::obtain_updater(component_for(server.feed_url(), signer, exe));
    const std::string body(40, 'n');
    server.put("bin", body);
    server.route("/dl/bin", {{"file", "bin"}});
    updater::Release release;
    release.url = server.url("/dl/bin");
    release.signature = signer.sign(bytes(body));
    auto run = run_download(updater, release);
    ASSERT_TRUE(run.result) << run.result.error().message;
    // The staged file must lie in the program's own folder because the install renames it into
    // place, and a rename cannot cross file systems.
    EXPECT_EQ(run.result->path().parent_path(), dir.path);
    EXPECT_TRUE(run.result->path().filename().string().starts_with("tarvex-launcher.update-"));
    EXPECT_FALSE(std::filesystem::is_symlink(run.result->path()));
    // The move hands the staged file over to the install, so the checks on its path have to come
    // before this line. Afterwards `run.result` must not be asked for it again.
    ASSERT_TRUE(updater::install_release(updater, release, std::move(*run.result)));
    EXPECT_EQ(read_text(exe), body);
    EXPECT_EQ(read_text(dir.path / "precious"), "player data");
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"precious", "tarvex-launcher"}));
}

// ---- install ----

updater::StagedRelease staged(const std::filesystem::path& exe, std::string_view content) {
    // Stages content directly, without a download or a signature check, so the install tests look
    // at the file replacement alone. A helper that returns a value cannot use the ASSERT macros,
    // which leave with a bare return.
    auto s = updater::StagedRelease::create(exe);
    EXPECT_TRUE(s) << s.error().message;
    EXPECT_TRUE(s->append(bytes(content)));
    return std::move(*s);
}

TEST(InstallTest, ReplacesTheExecutableAtomicallyKeepingItsMode) {
    TempFolder dir;
    const auto exe = dir.path / "tarvex-launcher";
    write_file(exe, "old program");
    // Mode 04750 is set-user-id plus 0750. The new file must take over the 0750 part, or the
    // program could stop being executable for its group.
    ASSERT_EQ(::chmod(exe.c_str(), 04750), 0);
    updater::Updater u;
    u.executable = exe;

    ASSERT_TRUE(updater::install_release(u, {}, staged(exe, "new program")));
    EXPECT_EQ(read_text(exe), "new program");
    struct stat st {};
    ASSERT_EQ(::stat(exe.c_str(), &st), 0);
    // The mask 07777 keeps the set-id bits in the comparison; with 0777 a surviving 04000 would go
    // unnoticed.
    EXPECT_EQ(st.st_mode & 07777, 0750u);  // permission bits kept, set-id bits never
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"tarvex-launcher"}));
}

TEST(InstallTest, FailuresLeaveTheOldProgramAndNoTemporaryFile) {
    TempFolder dir;
    {
        // The missing folder is reported when the staged file is created, so an update that has
        // nowhere to go fails before any content is written.
        auto s = updater::StagedRelease::create(dir.path / "missing" / "tarvex-launcher");
        ASSERT_FALSE(s);
        EXPECT_TRUE(s.error().message.starts_with("the update could not be written beside ")) << s.error().message;
    }
    {
        // A folder where the program should be: the rename fails.
        const auto exe = dir.path / "tarvex-launcher";
        // A file cannot be renamed over a directory, which makes the last step fail after staging
        // has succeeded. The folder inside shows that the target was not cleared away first.
        std::filesystem::create_directories(exe / "kept");
        updater::Updater u;
        u.executable = exe;
        auto ok = updater::install_release(u, {}, staged(exe, "new program"));
        ASSERT_FALSE(ok);
        EXPECT_TRUE(ok.error().message.starts_with("the update could not replace ")) << ok.error().message;
        EXPECT_TRUE(std::filesystem::exists(exe / "kept"));
        // The install owns the staged file it was given and must remove it when the rename fails
        // too.
        EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"tarvex-launcher"}));
    }
}

TEST(InstallTest, InstallsAtOnceEachLandWhole) {
    TempFolder dir;
    const auto exe = dir.path / "tarvex-launcher";
    write_file(exe, "old program");
    updater::Updater u;
    u.executable = exe;
    // A mebibyte each gives the two installs time to overlap. Two stagings that shared one file
    // name would mix their bytes, and the result would equal neither text.
    const std::string a(1 << 20, 'a'), b(1 << 20, 'b');
    std::thread other([&] { EXPECT_TRUE(updater::install_release(u, {}, staged(exe, a))); });
    EXPECT_TRUE(updater::install_release(u, {}, staged(exe, b)));
    // Joined before the program is read, so that both renames are done. The thread also refers to
    // `u`, `exe` and `a`, which must outlive it.
    other.join();
    const std::string now = read_text(exe);
    // Either content is right, as the later rename wins and the order is not fixed. Only a mixture
    // or a cut-off file is wrong.
    EXPECT_TRUE(now == a || now == b);
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"tarvex-launcher"}));
}

TEST(InstallTest, RestartStartsTheProgramAndEndsThisOne) {
    updater::Updater u;
    u.executable = "/opt/tarvex/tarvex-launcher";
    std::vector<std::string> log;
    // The replaced step only records the path, so nothing has to exist there and no process is
    // started. Sharing one log with the exit step makes their order visible: the new program
    // starts first, then this one ends with code 0.
    u.relaunch = [&](const std::filesystem::path& exe) -> Status {
        log.push_back("start " + exe.string());
        return {};
    };
    shell::ShellApp app;
    app.exit = [&](int code) { log.push_back("exit " + std::to_string(code)); };
    ASSERT_TRUE(updater::restart_app(u, app));
    EXPECT_EQ(log, (std::vector<std::string>{"start /opt/tarvex/tarvex-launcher", "exit 0"}));

    log.clear();
    // When the start fails, the exit must not be called; otherwise the user would be left with no
    // launcher running at all. The error is passed on unchanged.
    u.relaunch = [&](const std::filesystem::path&) -> Status { return fail("cannot start"); };
    auto ok = updater::restart_app(u, app);
    ASSERT_FALSE(ok);
    EXPECT_EQ(ok.error().message, "cannot start");
    EXPECT_TRUE(log.empty());  // the running launcher goes on
}

}  // namespace
}  // namespace tarvex
