// The application context built from the compiled-in configuration,
// capability and front end: window settings, the page policy, the
// allow-list and the stored assets.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "base/version.hpp"
#include "config/build_app_context.hpp"
#include "config/ui_assets.hpp"
#include "shell/allow_list.hpp"
#include "shell/brotli.hpp"
#include "shell/content_type.hpp"
#include "shell/csp.hpp"
#include "shell/scheme_handler.hpp"
#include "shell/shell_scripts.hpp"
#include "support/temp_folder.hpp"

namespace tarvex {
namespace {

namespace fs = std::filesystem;
using namespace shell;

// Builds a fresh context for each caller. A failed build is recorded with its error chain and
// yields an empty context, so the tests check sizes with ASSERT before they index. EXPECT is used
// here because ASSERT can't be used in a function that returns a value.
AppContext context() {
    auto ctx = build_app_context(ui_assets());
    EXPECT_TRUE(ctx) << ctx.error().chain();
    return ctx ? std::move(*ctx) : AppContext{};
}

TEST(AppContext, DescribesTheOneFixedSizeFramelessWindow) {
    const auto ctx = context();
    const auto& c = ctx.config;
    EXPECT_EQ(c.product_name, "Tarvex Launcher");
    EXPECT_EQ(c.version_text, TARVEX_VERSION);
    EXPECT_EQ(c.version.to_string(), TARVEX_VERSION);
    EXPECT_TRUE(c.identifier.ends_with(".launcher"));
    ASSERT_EQ(c.windows.size(), 1u);
    const auto& w = c.windows[0];
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.url, "index.html");
    EXPECT_EQ(w.title, "Tarvex Launcher");
    EXPECT_EQ(w.width, 900);
    EXPECT_EQ(w.height, 600);
    EXPECT_TRUE(w.center);
    EXPECT_FALSE(w.resizable);
    EXPECT_FALSE(w.decorations);
    EXPECT_FALSE(w.zoom_hotkeys);
    // Stops the test when no colour is set, since the next lines dereference the optional.
    ASSERT_TRUE(w.background);
    EXPECT_EQ(w.background->r, 11);
    EXPECT_EQ(w.background->g, 10);
    EXPECT_EQ(w.background->b, 8);
    EXPECT_EQ(w.background->a, 255);
    EXPECT_EQ(c.frontend_dist, "../ui");
    EXPECT_TRUE(c.global_script_interface);
    EXPECT_EQ(c.bundle_kind, "nsis");
    EXPECT_EQ(ctx.package.name, "tarvex-launcher");
    EXPECT_EQ(ctx.package.description, "Tarvex Shard oyun başlatıcısı");
    EXPECT_EQ(ctx.package.authors, "");
    // The window icon: 32 by 32 RGBA, not blank.
    EXPECT_EQ(ctx.icon.width, 32);
    EXPECT_EQ(ctx.icon.height, 32);
    // 32 * 32 pixels * 4 bytes = 4096.
    ASSERT_EQ(ctx.icon.rgba.size(), 4096u);
    // Collects the distinct byte values; an icon filled with one single value would leave a set of
    // size 1.
    EXPECT_NE(std::set<std::uint8_t>(ctx.icon.rgba.begin(), ctx.icon.rgba.end()).size(), 1u);
    EXPECT_EQ(ctx.scripts, shell_scripts());
}

// The key is base64 twice over: the outer layer holds a two-line minisign file, and the second
// line of that file is the key itself, again in base64. The test peels both layers and then
// compares the key's identifier with the one in the comment line.
TEST(AppContext, SelfUpdateFeedAndMinisignKeyHaveTheirForm) {
    const auto u = context().config.updater;
    ASSERT_EQ(u.endpoints.size(), 1u);
    EXPECT_EQ(u.endpoints[0], "https://guncelleme.tarvex.com/launcher/latest.json");
    EXPECT_FALSE(u.install_mode.has_value());
    ASSERT_EQ(u.pubkey.size(), 152u);
    unsigned char file[120];
    // 152 characters are 38 groups of four, and each gives three bytes: 114. EVP_DecodeBlock
    // counts padding as bytes too, so the exact text is checked below.
    ASSERT_EQ(EVP_DecodeBlock(file, reinterpret_cast<const unsigned char*>(u.pubkey.data()), 152), 114);
    const std::string text(reinterpret_cast<char*>(file), 114);
    const auto lf = text.find('\n');
    // Each line is 56 characters and a line feed, 2 * 57 = 114, so the key starts at offset 57.
    ASSERT_EQ(lf, 56u);
    EXPECT_EQ(text.back(), '\n');
    const std::string comment = text.substr(0, 56), key = text.substr(57, 56);
    // "untrusted comment: minisign public key: " and 16 upper-case hex digits
    // (std::regex warns falsely under the sanitizers with this compiler).
    const std::string prefix = "untrusted comment: minisign public key: ";
    EXPECT_EQ(comment.substr(0, prefix.size()), prefix);
    EXPECT_EQ(comment.size(), prefix.size() + 16);
    EXPECT_EQ(comment.find_first_not_of("0123456789ABCDEF", prefix.size()), std::string::npos);
    unsigned char raw[45];
    // 56 characters give 42 bytes: two for the algorithm, eight for the key identifier and 32 for
    // the public key.
    ASSERT_EQ(EVP_DecodeBlock(raw, reinterpret_cast<const unsigned char*>(key.data()), 56), 42);
    EXPECT_EQ(raw[0], 'E');
    EXPECT_EQ(raw[1], 'd');
    // The comment names the key identifier (little-endian, as minisign prints it).
    char id[17];
    // Walks from raw[9] down to raw[2], so identifier bytes 01 02 .. 08 print as 0807060504030201.
    // Each call writes two digits and a null that the next call overwrites; the last null lands in
    // id[16], which is why the array has 17 places.
    for (int i = 0; i < 8; ++i) std::snprintf(id + 2 * i, 3, "%02X", raw[2 + 7 - i]);
    // The prefix is 40 characters long, so the 16 digits start there.
    EXPECT_EQ(comment.substr(40), std::string(id));
}

TEST(AppContext, PolicyOfThePageAddsTheShellScriptHashes) {
    const auto ctx = context();
    ASSERT_EQ(ctx.assets.script_hashes.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& h = ctx.assets.script_hashes[i];
        // A SHA-256 is 32 bytes, 44 characters in base64; with the 8 of 'sha256- and the closing
        // quote that makes 53.
        EXPECT_EQ(h.size(), 53u);
        EXPECT_TRUE(h.starts_with("'sha256-") && h.ends_with("'")) << h;
        // The hashes stand in the order of the scripts. A browser runs an inline script under this
        // policy only if its hash matches the exact text, so a changed script needs a new hash.
        EXPECT_EQ(h, script_hash(ctx.scripts[i]));
    }
    EXPECT_EQ(html_page_policy(ctx, "/index.html"),
              "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; script-src 'self' " +
                  ctx.assets.script_hashes[0] + " " + ctx.assets.script_hashes[1]);
    ASSERT_TRUE(ctx.assets.page_hashes.contains("/index.html"));
    // The page is known but brings no hashes of its own, so the policy above carries just the two
    // of the shell scripts.
    EXPECT_TRUE(ctx.assets.page_hashes.at("/index.html").empty());
    // The configured policy itself is the 74 characters it should be.
    EXPECT_EQ(ctx.config.security.csp.size(), 74u);
}

TEST(Csp, AdditionsFollowTheDirectivesThatExist) {
    struct Case {
        const char* policy;
        CspSources sources;
        const char* expected;
    };
    // The first list holds script hashes, the second script nonces, the third style hashes.
    // Without sources the policy stays as it is. A missing script-src is appended with 'self'; an
    // existing one keeps its place and its sources, gains 'self' if it lacks it, then nonces
    // before hashes. Repeated hashes collapse into one, and spare spaces and empty directives
    // disappear.
    const Case cases[] = {
        {"default-src 'self'", {}, "default-src 'self'"},
        {"default-src 'self'", {{"'sha256-A'"}, {}, {}, {}}, "default-src 'self'; script-src 'self' 'sha256-A'"},
        {"script-src 'self' https://x; img-src data:",
         {{"'sha256-A'"}, {"n1"}, {}, {}},
         "script-src 'self' https://x 'nonce-n1' 'sha256-A'; img-src data:"},
        {"script-src  https://x ;;",
         {{"'sha256-A'", "'sha256-A'"}, {}, {}, {}},
         "script-src https://x 'self' 'sha256-A'"},
        {"style-src 'unsafe-inline'", {{}, {}, {"'sha256-S'"}, {}}, "style-src 'unsafe-inline' 'self' 'sha256-S'"},
    };
    for (const auto& c : cases) EXPECT_EQ(page_csp(c.policy, c.sources), c.expected) << c.policy;
}

TEST(AllowList, GrantsExactlyTheOperationsOfTheCapability) {
    const auto acl = context().acl;
    // The sum of the facility counts below: 8 + 4 + 5 + 22 + 8 + 1 + 12 + 4 + 31 + 1 = 96. A newly
    // granted operation changes both this number and its facility's count.
    EXPECT_EQ(acl.entries.size(), 96u);
    std::map<std::string, int> by_facility;
    for (const auto& [op, grants] : acl.entries) {
        // The part before the bar is the facility, so "window|close" counts under "window".
        by_facility[op.substr(0, op.find('|'))]++;
        ASSERT_EQ(grants.size(), 1u) << op;
        EXPECT_EQ(grants[0].window, "main");
        EXPECT_TRUE(grants[0].local_origin);
    }
    const std::map<std::string, int> expected{{"app", 8},     {"event", 4},     {"image", 5}, {"menu", 22},
                                              {"path", 8},    {"resources", 1}, {"tray", 12}, {"webview", 4},
                                              {"window", 31}, {"dialog", 1}};
    EXPECT_EQ(by_facility, expected);

    for (const char* op : {"event|listen", "event|unlisten", "dialog|open", "window|minimize", "window|close",
                           "window|start_dragging", "window|internal_toggle_maximize", "window|inner_size"}) {
        // A grant needs the operation, the window label and the local origin together; changing
        // either of the last two is enough for a refusal.
        EXPECT_TRUE(is_allowed(acl, op, "main", true)) << op;
        EXPECT_FALSE(is_allowed(acl, op, "main", false)) << op << " from a remote page";
        EXPECT_FALSE(is_allowed(acl, op, "other", true)) << op << " for another window";
    }
    for (const char* op :
         {"window|maximize", "window|set_title", "window|set_size", "window|show", "window|create",
          "window|start_resize_dragging", "webview|set_zoom", "app|show", "dialog|save", "dialog|message", "dialog|ask",
          "dialog|confirm", "updater|check", "updater|download", "updater|install", "updater|download_and_install"}) {
        // Checked first so that the refusal below means "known but not granted"; a misspelt name
        // would be refused as well and prove nothing.
        EXPECT_TRUE(is_shell_operation(op)) << op;
        EXPECT_FALSE(is_allowed(acl, op, "main", true)) << op;
    }
    // The launcher's commands are not shell operations and stand outside the list.
    for (const char* name : {"status", "set_uo_dir", "launcher_update_apply", "window", "nope|x", ""})
        EXPECT_FALSE(is_shell_operation(name)) << name;
    // Nor is a name that a facility does not have.
    for (const char* name : {"window|bogus", "window|", "dialog|Open", "updater|check|x", "|open"})
        EXPECT_FALSE(is_shell_operation(name)) << name;
    EXPECT_EQ(acl_refusal("dialog|save"), "Command dialog|save not allowed by ACL");
}

TEST(AllowList, UnknownPermissionsAreRefused) {
    // In turn: an operation its facility lacks, the default set of an unknown facility, a name
    // without a separator, and an empty operation. Each must fail with the permission quoted in
    // the message, rather than be skipped.
    for (const char* perm : {"window|fly", "nowhere:default", "window", "menu|"}) {
        Capability cap{"x", {"main"}, true, {perm}};
        auto r = resolve_capabilities({cap});
        ASSERT_FALSE(r) << perm;
        EXPECT_EQ(r.error().message, std::string("bilinmeyen izin: ") + perm);
    }
    EXPECT_FALSE(parse_capability(R"({"identifier":"x","windows":["main"],"origin":"remote","permissions":[]})"));
}

using tarvex::testing::read_text;

TEST(UiAssets, EveryFrontEndFileIsStoredAsBrotliAndComesBackUnchanged) {
    const fs::path dir = TARVEX_UI_SOURCE_DIR;
    std::set<std::string> on_disk;
    // Keys are written as the asset table has them, with a leading slash and forward slashes on
    // every platform, so the two sets can be compared directly.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) on_disk.insert("/" + fs::relative(e.path(), dir).generic_string());
    std::set<std::string> stored;
    for (const auto& a : ui_files()) {
        stored.insert(std::string(a.key));
        auto content = asset_content(a);
        ASSERT_TRUE(content) << a.key << ": " << content.error().chain();
        // The leading slash must go: joining a path with an absolute one would discard the folder.
        const auto original = read_text(dir / std::string(a.key.substr(1)));
        EXPECT_EQ(*content, original) << a.key;
        // Incompressible files cost only a few bytes more than themselves.
        EXPECT_LE(a.stored.size(), original.size() + 16) << a.key;
    }
    // Equality catches both directions: a file on disk that was not built in, and a stored one
    // that is no longer on disk.
    EXPECT_EQ(stored, on_disk);
    EXPECT_TRUE(stored.contains("/index.html"));
}

TEST(Brotli, DamagedOrTruncatedStreamsAreErrors) {
    const std::string text = "Tarvex Launcher — güncelleme bilgisi alınıyor. " + std::string(5000, 'x');
    const auto packed = brotli_compress(text);
    // The span only points into the string. The temporaries passed below live until the end of
    // their full expression, which is long enough for the call but not for keeping the span.
    auto span_of = [](const std::string& s) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    auto back = brotli_decompress(span_of(packed));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, text);
    EXPECT_FALSE(brotli_decompress(span_of(packed.substr(0, packed.size() / 2))));
    // The stream itself is complete here; bytes left over after its end are an error too.
    EXPECT_FALSE(brotli_decompress(span_of(packed + "zz")));
    std::string flipped = packed;
    // XOR with a nonzero value changes the byte whatever it was.
    flipped[flipped.size() / 2] ^= 0x5a;
    auto bad = brotli_decompress(span_of(flipped));
    // Brotli carries no checksum, so a damaged stream may still decode; it must then at least
    // differ from the original text.
    if (bad) {
        EXPECT_NE(*bad, text);
    }
}

TEST(ContentType, FollowsTheFileName) {
    const std::pair<const char*, const char*> cases[] = {
        {"/index.html", "text/html"},
        {"/app.js", "text/javascript"},
        {"/style.css", "text/css"},
        {"/logo.svg", "image/svg+xml"},
        {"/ocak.jpg", "image/jpeg"},
        {"/OCAK.JPG", "image/jpeg"},
        {"/cinzel-600-latin.woff2", "font/woff2"},
        {"/notes", "text/plain"},
    };
    // The content is the same plain text each time, so a known extension, in either case, wins
    // over it; "/notes" has none and falls back to what the content looks like.
    for (auto [path, type] : cases) EXPECT_EQ(content_type(path, "hello"), type) << path;
    // The explicit length is needed because the literal begins with a null byte and would
    // otherwise give an empty string.
    EXPECT_EQ(content_type("/blob", std::string("\x00\x01\x02", 3)), "application/octet-stream");
}

// The application's version is read by the one version parser, in the form
// the configuration has always taken: a leading zero in a numeric
// pre-release part as well.
Result<SemVer> parse_app_version(std::string_view text) {
    return SemVer::parse(text, SemVerRule::pre_release_leading_zeros);
}

TEST(SemVer, ReadsOnlyWellFormedVersions) {
    auto v = parse_app_version("1.22.333-beta.2+build-7");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->major, 1u);
    EXPECT_EQ(v->minor, 22u);
    EXPECT_EQ(v->patch, 333u);
    // Pre-release parts are split at dots and kept as text; a hyphen inside a part, as in
    // "build-7", does not split it.
    EXPECT_EQ(v->pre, (std::vector<std::string>{"beta", "2"}));
    EXPECT_EQ(v->build, (std::vector<std::string>{"build-7"}));
    EXPECT_EQ(v->to_string(), "1.22.333-beta.2+build-7");
    for (const char* bad :
         {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3+", "1..3", "v1.2.3", "1.2.3-be ta"})
        EXPECT_FALSE(parse_app_version(bad)) << bad;
    // Only the configuration's form takes "-01"; the release feed's does not.
    ASSERT_TRUE(parse_app_version("1.2.3-01"));
    // The zero survives because the part is stored as text, not as the number 1.
    EXPECT_EQ(parse_app_version("1.2.3-01")->to_string(), "1.2.3-01");
    EXPECT_FALSE(SemVer::parse("1.2.3-01"));
}

TEST(AppConfig, BrokenConfigurationIsAnError) {
    EXPECT_FALSE(parse_app_config("{"));
    // The version has only two of its three numbers.
    EXPECT_FALSE(
        parse_app_config(R"({"productName":"x","version":"0.3","identifier":"a","windows":[],"security":{}})"));
    auto r = parse_app_config(
        R"({"productName":"x","version":"1.0.0","identifier":"a","windows":[{"backgroundColor":[1,2,3]}],"security":{}})");
    ASSERT_FALSE(r);
    // The outer message is the same fixed text whatever was wrong, so it does not tell which field
    // failed.
    EXPECT_EQ(r.error().message, "uygulama yapılandırması okunamadı");
}

}  // namespace
}  // namespace tarvex
