/*
 * Makes and removes temporary folders and does plain file input and output for tests. Removal
 * first tries the simple way, and only on failure restores permissions through the tree and tries
 * again.
 */
#include "support/temp_folder.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

namespace tarvex::testing {

namespace fs = std::filesystem;

namespace {

fs::path make_temp(const fs::path& parent, const std::string& prefix) {
    // mkdtemp() overwrites the six X in place, so they must end the template and the string must
    // be writable.
    std::string tmpl = (parent / (prefix + "-XXXXXX")).string();
    return ::mkdtemp(tmpl.data()) != nullptr ? fs::path(tmpl) : fs::path();
}

// Gives back what a test took away, so that everything below can go.
void open_up(const fs::path& dir) {
    std::error_code ec;
    // The folder is opened before it is listed, since neither listing nor deleting its entries
    // works without the owner's permissions.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec)) open_up(it->path());
}

}  // namespace

TempFolder::TempFolder(const std::string& prefix) : path(make_temp(fs::temp_directory_path(), prefix)) {
    // An ASSERT cannot be used in a constructor, so the failure is recorded and the test goes on.
    EXPECT_FALSE(path.empty()) << "no temporary folder " << prefix;
}

TempFolder::TempFolder(const fs::path& parent, const std::string& prefix) : path(make_temp(parent, prefix)) {}

TempFolder::~TempFolder() {
    if (path.empty()) return;
    std::error_code ec;
    if (fs::remove_all(path, ec) != static_cast<std::uintmax_t>(-1) && !ec) return;
    open_up(path);
    fs::remove_all(path, ec);
}

void write_file(const fs::path& p, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void write_file(const fs::path& p, std::span<const unsigned char> bytes) {
    write_file(p, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<unsigned char> read_bytes(const fs::path& p) {
    const std::string s = read_text(p);
    return {s.begin(), s.end()};
}

}  // namespace tarvex::testing
