/*
 * Runs a fixture HTTP server that shares a temporary folder with the test. put() and route() write
 * the files and routes.json there, and requests() reads back the requests.log from the same
 * folder.
 */
#include "support/release_server.hpp"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace tarvex::testing {

namespace {

// The server reads routes.json on every request: never a half-written one.
void replace_file(const std::filesystem::path& p, std::string_view bytes) {
    // The temporary name lies beside the target because a rename replaces a file in one step only
    // within one file system.
    const auto temp = p.string() + ".tmp";
    write_file(temp, bytes);
    std::filesystem::rename(temp, p);
}

}  // namespace

ReleaseServer ReleaseServer::start() {
    ReleaseServer s;
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarvex-release-XXXXXX").string();
    EXPECT_NE(::mkdtemp(tmpl.data()), nullptr);
    s.root = tmpl;
    s.process = start_fixture("release_server.py", {s.root.string()});
    return s;
}

ReleaseServer::~ReleaseServer() {
    // The server stops before its folder goes. A moved-from object has an empty root, so the
    // folder is left to the new owner.
    process.stop();
    if (!root.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
}

std::string ReleaseServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(process.port) + std::string(path);
}

void ReleaseServer::put(const std::string& name, std::string_view bytes) { replace_file(root / name, bytes); }

void ReleaseServer::route(const std::string& path, nlohmann::json rule) {
    // A second rule for the same path replaces the first, and the whole table is written again.
    routes[path] = std::move(rule);
    replace_file(root / "routes.json", routes.dump());
}

void ReleaseServer::feed_text(std::string_view text, int status) {
    // The file goes first, so that the route does not name a feed that is not there yet.
    put("latest.json", text);
    route("/launcher/latest.json", {{"file", "latest.json"}, {"status", status}});
}

std::vector<ReleaseServer::Request> ReleaseServer::requests() const {
    std::ifstream in(root / "requests.log");
    std::vector<Request> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Request r;
        std::getline(fields, r.path, '\t');
        std::getline(fields, r.accept, '\t');
        std::getline(fields, r.user_agent, '\t');
        out.push_back(r);
    }
    return out;
}

}  // namespace tarvex::testing
