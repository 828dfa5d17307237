#pragma once
// A fixture release feed and download host for one test
// (tests/fixtures/release_server.py), with its own temporary folder.
//
//   auto server = ReleaseServer::start();
//   server.put("launcher.bin", bytes);
//   server.route("/dl/launcher.bin", {{"file", "launcher.bin"}, {"pieces", {10, 20}}});
//   server.feed("0.3.17", {{"linux-x86_64", {url, signature}}});   // "/launcher/latest.json"
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/fixture_process.hpp"
#include "support/temp_folder.hpp"

namespace tarvex::testing {

struct ReleaseServer {
    FixtureProcess process;
    std::filesystem::path root;
    nlohmann::json routes = nlohmann::json::object();

    static ReleaseServer start();
    ReleaseServer() = default;
    ReleaseServer(ReleaseServer&& o) noexcept
        : process(std::move(o.process)), root(std::exchange(o.root, {})), routes(std::move(o.routes)) {}
    ReleaseServer& operator=(ReleaseServer&&) = delete;
    ~ReleaseServer();

    std::string url(std::string_view path) const;  // http://127.0.0.1:<port><path>
    std::string feed_url() const { return url("/launcher/latest.json"); }

    void put(const std::string& name, std::string_view bytes);
    void route(const std::string& path, nlohmann::json rule);
    // The feed as JSON text, served at "/launcher/latest.json".
    void feed_text(std::string_view text, int status = 200);
    void feed(const nlohmann::json& feed) { feed_text(feed.dump()); }

    // One line per request: path, Accept, User-Agent.
    struct Request {
        std::string path, accept, user_agent;
    };
    std::vector<Request> requests() const;
};

}  // namespace tarvex::testing
