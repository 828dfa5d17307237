/*
 * Checks the QR code that carries the server's address, from the split into segments, through the
 * choice of version, to the SVG drawing. The encoder library serves as the reference:
 * optimal_qr_segments is compared with its segment lengths, and encode_qr with what one version
 * less can hold. For qr_svg, drawn_modules reads the path back into a grid that has to equal the
 * library's modules. The last test goes the whole way by rendering the SVG and scanning it with
 * outside tools, and is skipped where they are not installed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "phone/qr_svg.hpp"
#include "support/temp_folder.hpp"

using namespace tarvex;
using qrcodegen::QrCode;
using qrcodegen::QrSegment;
namespace fs = std::filesystem;

namespace {

// Has the form of a served address, with host, port and a token of 32 hex digits. Its lowercase
// letters are not in the QR alphanumeric set, so no single A segment can hold it.
const std::string URL = "http://192.168.100.200:54321/0123456789abcdef0123456789abcdef/";

std::string modes(const std::vector<QrSegment>& segs) {
    std::string out;
    for (const auto& s : segs) {
        // The library keeps one static object for each mode and getMode refers to it, so comparing
        // addresses identifies the mode. Whatever is neither numeric nor alphanumeric shows up as
        // B.
        const auto& m = s.getMode();
        out += &m == &QrSegment::Mode::NUMERIC ? 'N' : &m == &QrSegment::Mode::ALPHANUMERIC ? 'A' : 'B';
    }
    return out;
}

// The module grid drawn by the dark path, one "M x y h w v m h-w z" per run.
std::vector<std::vector<bool>> drawn_modules(const std::string& svg, int n, int m) {
    std::vector<std::vector<bool>> grid(static_cast<std::size_t>(n), std::vector<bool>(static_cast<std::size_t>(n)));
    const auto start = svg.find("<path fill=\"#000\" d=\"");
    EXPECT_NE(start, std::string::npos);
    // The opening text searched for above is 21 characters long, so searching from start + 21
    // finds the quote that ends the path data. The opening text stays in d, where it does no harm
    // because it has no capital M.
    const std::string d = svg.substr(start, svg.find('"', start + 21) - start);
    // Read by hand: std::regex draws false warnings from g++ 12 under the sanitizers.
    for (std::size_t at = d.find('M'); at != std::string::npos; at = d.find('M', at + 1)) {
        int x = 0, y = 0, w = 0, down = 0, back = 0, used = 0;
        // %n stores how far the scan got and is not counted among the 5 values. used therefore
        // stays 0 unless the closing z matched as well.
        if (std::sscanf(d.c_str() + at, "M%d %dh%dv%dh-%dz%n", &x, &y, &w, &down, &back, &used) != 5 || used == 0)
            continue;
        EXPECT_EQ(down, m);
        EXPECT_EQ(back, w);
        EXPECT_EQ(x % m, 0);
        EXPECT_EQ(y % m, 0);
        // The drawing has a border of 4 modules, so pixel x belongs to column x / m - 4: at 8
        // pixels a module, x = 32 is column 0. A run that reaches outside the code makes at()
        // throw.
        for (int c = x / m - 4; c < (x + w) / m - 4; ++c)
            grid.at(static_cast<std::size_t>(y / m - 4)).at(static_cast<std::size_t>(c)) = true;
    }
    return grid;
}

// Returns standard output and ignores the exit status. A command that cannot start or prints
// nothing gives an empty text, which is how missing tools are noticed below.
std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[512];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
    return out;
}

}  // namespace

TEST(PhoneQr, SegmentsAreTheShortestMix) {
    // Every segment costs a mode field and a length field, so switching has to pay off. At version
    // 1, "a77" takes 4 + 8 + 24 = 36 bits as bytes, but 20 + 21 = 41 bits split into B and N. With
    // 30 digits the split takes 20 + 114 = 134 bits against 260. The URL row expects its own
    // result, so the two length checks below are what tests it.
    struct Case {
        std::string text, modes;
    } cases[] = {
        {"", ""},
        {"12345", "N"},
        {"HELLO WORLD", "A"},
        {"hello", "B"},
        {"a" + std::string(30, '7'), "BN"},
        {"a" + std::string(2, '7'), "B"},  // a short digit run is cheaper in the byte segment
        {"abc" + std::string(20, 'X') + "def", "BAB"},
        {URL, modes(optimal_qr_segments(URL, 1))},
    };
    for (const auto& c : cases) {
        const auto segs = optimal_qr_segments(c.text, 1);
        EXPECT_EQ(modes(segs), c.modes) << c.text;
        // Never longer than the encoder's single-mode choice or plain bytes.
        const auto single = QrSegment::makeSegments(c.text.c_str());
        const std::vector<QrSegment> bytes{
            QrSegment::makeBytes(std::vector<std::uint8_t>(c.text.begin(), c.text.end()))};
        EXPECT_LE(QrSegment::getTotalBits(segs, 1), QrSegment::getTotalBits(single, 1)) << c.text;
        EXPECT_LE(QrSegment::getTotalBits(segs, 1), QrSegment::getTotalBits(bytes, 1)) << c.text;
    }
}

TEST(PhoneQr, LevelMInTheSmallestVersion) {
    for (const std::string& text :
         {URL, std::string("http://10.0.0.2:8080/ffffffffffffffffffffffffffffffff/"), std::string(2000, 'z')}) {
        auto qr = encode_qr(text);
        ASSERT_TRUE(qr.has_value()) << text.size();
        EXPECT_EQ(qr->getErrorCorrectionLevel(), QrCode::Ecc::MEDIUM);
        if (qr->getVersion() > 1) {
            // Failing one version lower shows that the chosen version is the smallest. The
            // segments are worked out again for that version, because the width of the length
            // fields, and with it the best split, depends on the version. Version 1 has nothing
            // below it.
            const int below = qr->getVersion() - 1;
            // Passing the same version twice pins it, -1 leaves the mask to the library, and false
            // keeps it from raising the error correction above medium.
            EXPECT_THROW(
                QrCode::encodeSegments(optimal_qr_segments(text, below), QrCode::Ecc::MEDIUM, below, below, -1, false),
                qrcodegen::data_too_long);
        }
    }
    // The largest version holds 2331 bytes at level M, so the 2000 above still fit and 3000 do
    // not.
    auto too_long = encode_qr(std::string(3000, 'z'));
    ASSERT_FALSE(too_long.has_value());
    EXPECT_EQ(too_long.error().message, "QR: DataTooLong");
    EXPECT_EQ(qr_error(QrError::InvalidCharacter).message, "QR: InvalidCharacter");
}

TEST(PhoneQr, SvgDrawsEveryModuleAtTheComputedScale) {
    struct Case {
        // A version v code has 17 + 4v modules a side, plus 4 of border at each end. Version 3
        // gives 29 + 8 = 37 modules, and at 6 pixels each that is 222. Version 40 gives 185
        // modules, and at 2 pixels each 370.
        int version, pixels, module;
    } cases[] = {{1, 232, 8}, {3, 222, 6}, {4, 246, 6}, {10, 260, 4}, {40, 370, 2}};
    for (const auto& c : cases) {
        const auto qr = QrCode::encodeSegments(optimal_qr_segments("tarvex", c.version), QrCode::Ecc::MEDIUM, c.version,
                                               c.version, -1, false);
        const std::string svg = qr_svg(qr);
        const std::string px = std::to_string(c.pixels);
        // Everything ahead of the dark path is compared as exact text, including the white square
        // that covers the border too.
        EXPECT_EQ(svg.substr(0, svg.find("<path fill=\"#000\"")),
                  "<?xml version=\"1.0\" standalone=\"yes\"?><svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" "
                  "width=\"" +
                      px + "\" height=\"" + px + "\" viewBox=\"0 0 " + px + " " + px +
                      "\" shape-rendering=\"crispEdges\"><path d=\"M0 0h" + px + "v" + px + "H0z\" fill=\"#fff\"/>")
            << c.version;
        EXPECT_TRUE(svg.ends_with("\"/></svg>"));
        const int n = qr.getSize();
        const auto grid = drawn_modules(svg, n, c.module);
        // Light modules are compared as well as dark ones, so a run that is too long fails just
        // like one that is missing.
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                ASSERT_EQ(grid[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)], qr.getModule(x, y))
                    << c.version << " " << x << "," << y;
    }
}

TEST(PhoneQr, RenderedSvgScansBackToTheAddress) {
    // command -v prints something for a tool it finds and nothing otherwise.
    if (run("command -v rsvg-convert").empty() || run("command -v zbarimg").empty())
        GTEST_SKIP() << "rsvg-convert or zbarimg missing";
    tarvex::testing::TempFolder tmp{"tarvex-qr"};
    const fs::path dir = tmp.path;
    auto qr = encode_qr(URL);
    ASSERT_TRUE(qr.has_value());
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the converter opens it.
    std::ofstream(dir / "qr.svg") << qr_svg(*qr);
    // The scanner runs only if the conversion succeeded. With --raw it prints the bare text and a
    // line feed, hence the added newline in the comparison.
    const std::string out = run("rsvg-convert -o '" + (dir / "qr.png").string() + "' '" + (dir / "qr.svg").string() +
                                "' && zbarimg -q --raw '" + (dir / "qr.png").string() + "'");
    EXPECT_EQ(out, URL + "\n");
}
