/*
 * Puts a recording script ahead of the real opener in PATH and reads back what it was called with.
 * Each run of the script leaves one file of NUL-terminated arguments, which starts() splits into a
 * vector again and wait_for() polls for. The object must exist before the code under test looks up
 * the opener.
 */
#include "support/fake_opener.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace tarvex::testing {

namespace fs = std::filesystem;

FakeOpener::FakeOpener() {
    std::string tmpl = (fs::temp_directory_path() / "tarvex-opener-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs a mutable buffer.
    dir = ::mkdtemp(tmpl.data());
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "starts");
    const fs::path script = dir / "bin" / "xdg-open";
    // The file is named after the script's process id and renamed once complete, so starts() can
    // skip unfinished ones by their extension.
    std::ofstream(script) << "#!/bin/sh\n"
                             "f=\""
                          << (dir / "starts").string()
                          << "/$$\"\n"
                             "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$f.tmp\" && mv \"$f.tmp\" \"$f\"\n";
    fs::permissions(script, fs::perms::owner_all);
    const char* old = std::getenv("PATH");
    const std::string path = (dir / "bin").string() + ":" + (old != nullptr ? old : "/usr/bin:/bin");
    ::setenv("PATH", path.c_str(), 1);
}

FakeOpener::~FakeOpener() {
    std::error_code ec;
    fs::remove_all(dir, ec);
}

std::vector<std::vector<std::string>> FakeOpener::starts() const {
    std::vector<std::vector<std::string>> out;
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir / "starts", ec))
        if (e.path().extension() != ".tmp") files.push_back(e.path());
    // Process ids sort as text here, so the order does not tell which start came first: "1000"
    // precedes "999".
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        std::vector<std::string> args;
        std::size_t start = 0;
        // Each NUL ends an argument, so empty ones survive: the bytes a, NUL, NUL give "a" and "".
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\0') {
                args.push_back(bytes.substr(start, i - start));
                start = i + 1;
            }
        out.push_back(std::move(args));
    }
    return out;
}

std::vector<std::vector<std::string>> FakeOpener::wait_for(std::size_t n, std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    auto seen = starts();
    while (seen.size() < n && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        seen = starts();
    }
    return seen;
}

}  // namespace tarvex::testing
