#pragma once
// A fixture update server for one test (tests/fixtures/update_server.py):
// publish folders into its root, script faults per path and read its request
// log. The root is a temporary folder of its own, removed on destruction.
//
//   auto server = UpdateServer::start();
//   nlohmann::json manifest = server.publish(src_dir);         // channel "live"
//   server.fault("chunks/*", {{{"status", 503}, {"times", 2}}});
//   ... point a SyncClient at server.base_url() ...
//   ServerLog log = server.log();  // log.count("live/manifest.json"), pauses
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "support/fixture_process.hpp"

namespace tarvex::testing {

struct ServerRequest {
    std::string method;
    std::string path;  // as sent, with its leading '/'
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;  // in the order received
    int client_port = 0;
    double start = 0;  // seconds, the server's monotonic clock
    double end = 0;
    int status = 0;
    int in_flight = 0;  // requests in progress when it arrived, itself included
    long long bytes = 0;

    // First header of this name (ASCII case ignored), or "" when absent.
    std::string header(const std::string& name) const;
    bool has_header(const std::string& name) const;
};

struct ServerLog {
    std::vector<ServerRequest> requests;  // in order of arrival
    int max_in_flight = 0;
    double now = 0;  // the server's clock when it gave the log

    // Requests to `path` (with or without its leading '/', query ignored).
    std::vector<ServerRequest> to(const std::string& path) const;
    int count(const std::string& path) const { return static_cast<int>(to(path).size()); }
    // Gaps in milliseconds between the arrivals of consecutive requests to `path`.
    std::vector<double> gaps_ms(const std::string& path) const;
};

struct UpdateServer {
    std::filesystem::path root;
    FixtureProcess process;

    UpdateServer() = default;
    UpdateServer(UpdateServer&& o) noexcept
        : root(std::move(o.root)), process(std::move(o.process)), own_root(std::exchange(o.own_root, false)) {}
    UpdateServer& operator=(UpdateServer&&) = delete;
    ~UpdateServer();

    // Serves a fresh temporary root (or `root` when given, left in place).
    static UpdateServer start(const std::filesystem::path& root = {});

    std::string base_url() const;  // "http://127.0.0.1:<port>"

    // Publishes `src` as the "full" patch set; options as the script's
    // publish options ("channel", "generated", "shard", "verdata", ...).
    // Returns the manifest written.
    nlohmann::json publish(const std::filesystem::path& src, nlohmann::json options = nlohmann::json::object());

    // Appends scripted actions for paths matching `pattern` (fnmatch, no leading '/').
    void fault(const std::string& pattern, const nlohmann::json& actions);
    void clear_faults();
    // Lets the requests held by the action {"hold": name} go on.
    void release(const std::string& hold);

    ServerLog log() const;
    void clear_log();

    // Writes a file under the root (a broken manifest, a hand-made chunk, ...).
    void put(const std::string& rel, const std::string& bytes) const;

private:
    bool own_root = false;
    nlohmann::json control(const std::string& what, const nlohmann::json& body) const;
};

}  // namespace tarvex::testing
