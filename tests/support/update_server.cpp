/*
 * Starts a fixture update server on a folder and steers it over HTTP. Publishing, faults, holds
 * and the log all pass through control(), which sends one blocking request to the server and
 * throws when it fails; put() instead writes straight into the served folder. log() turns the JSON
 * reply into plain structs, which the ServerLog methods then filter by path without asking the
 * server again.
 */
#include "support/update_server.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace tarvex::testing {

namespace {

bool iequal(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds only A to Z, whatever the locale; the unsigned parameter keeps bytes above 127
        // from turning negative.
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Brings paths to one form for comparison: "/live/manifest.json?x=1" becomes "live/manifest.json".
std::string plain_path(std::string p) {
    if (auto q = p.find('?'); q != std::string::npos) p.resize(q);
    while (!p.empty() && p.front() == '/') p.erase(0, 1);
    return p;
}

// libcurl passes an element size of 1, so n is the byte count. Returning any other number would
// abort the transfer.
size_t collect(char* data, size_t, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, n);
    return n;
}

}  // namespace

std::string ServerRequest::header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (iequal(k, name)) return v;
    return {};
}

// Tells a header sent with an empty value from an absent one, which header() cannot.
bool ServerRequest::has_header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (iequal(k, name)) return true;
    return false;
}

std::vector<ServerRequest> ServerLog::to(const std::string& path) const {
    std::vector<ServerRequest> out;
    const std::string want = plain_path(path);
    for (const auto& r : requests)
        if (plain_path(r.path) == want) out.push_back(r);
    return out;
}

std::vector<double> ServerLog::gaps_ms(const std::string& path) const {
    const auto rs = to(path);
    std::vector<double> out;
    // Starts at 1.0, 1.25 and 2.0 seconds give gaps of 250 and 750. Fewer than two requests give
    // an empty list.
    for (std::size_t i = 1; i < rs.size(); ++i) out.push_back((rs[i].start - rs[i - 1].start) * 1000.0);
    return out;
}

UpdateServer::~UpdateServer() {
    process.stop();
    // Only a folder made by start() is removed. Moving clears own_root in the source, so the
    // folder is removed once, by the last owner.
    if (own_root && !root.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
}

UpdateServer UpdateServer::start(const std::filesystem::path& root) {
    UpdateServer s;
    if (root.empty()) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tarvex-upd-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
        s.root = tmpl;
        // Set before the server starts, so that an exception from there on still removes the
        // folder through the destructor.
        s.own_root = true;
    } else {
        s.root = root;
        std::filesystem::create_directories(root);
    }
    s.process = start_fixture("update_server.py", {"serve", s.root.string()});
    return s;
}

std::string UpdateServer::base_url() const { return "http://127.0.0.1:" + std::to_string(process.port); }

// A null body sends a GET, any other a POST. Throws on a transfer error, on a status other than
// 200 and on a reply that is not JSON.
nlohmann::json UpdateServer::control(const std::string& what, const nlohmann::json& body) const {
    CURL* easy = curl_easy_init();
    if (!easy) throw std::runtime_error("curl_easy_init");
    const std::string url = base_url() + "/_control/" + what;
    const std::string payload = body.is_null() ? std::string() : body.dump();
    std::string reply;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    if (!body.is_null()) {
        // libcurl does not copy these bytes, so `payload` must live until the transfer is over.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, payload.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(payload.size()));
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
    // Keeps libcurl from using signals for timeouts, which would disturb a process with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, 120L);
    const CURLcode code = curl_easy_perform(easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // The handle is freed before the checks below can throw; the status had to be read from it
    // first.
    curl_easy_cleanup(easy);
    if (code != CURLE_OK) throw std::runtime_error("update server control " + what + ": " + curl_easy_strerror(code));
    if (status != 200) throw std::runtime_error("update server control " + what + ": " + reply);
    return nlohmann::json::parse(reply);
}

nlohmann::json UpdateServer::publish(const std::filesystem::path& src, nlohmann::json options) {
    // Replaces a "src" already in the options, which are this call's own copy.
    options["src"] = src.string();
    return control("publish", options);
}

void UpdateServer::fault(const std::string& pattern, const nlohmann::json& actions) {
    control("faults", {{"path", pattern}, {"actions", actions}});
}

// An empty object is not null, so control() makes this a POST, unlike the GET of log().
void UpdateServer::clear_faults() { control("faults/clear", nlohmann::json::object()); }

void UpdateServer::release(const std::string& hold) { control("release", {{"hold", hold}}); }

ServerLog UpdateServer::log() const {
    const auto j = control("log", nullptr);
    ServerLog out;
    out.max_in_flight = j.at("max_in_flight").get<int>();
    out.now = j.at("now").get<double>();
    for (const auto& r : j.at("requests")) {
        ServerRequest q;
        q.method = r.at("method").get<std::string>();
        q.path = r.at("path").get<std::string>();
        q.version = r.at("version").get<std::string>();
        for (const auto& h : r.at("headers"))
            q.headers.emplace_back(h.at(0).get<std::string>(), h.at(1).get<std::string>());
        q.client_port = r.at("client_port").get<int>();
        q.start = r.at("start").get<double>();
        // A null end or status becomes 0, so 0 here means that the server gave no value.
        q.end = r.at("end").is_null() ? 0.0 : r.at("end").get<double>();
        q.status = r.at("status").is_null() ? 0 : r.at("status").get<int>();
        q.in_flight = r.at("in_flight").get<int>();
        q.bytes = r.at("bytes").get<long long>();
        out.requests.push_back(std::move(q));
    }
    return out;
}

void UpdateServer::clear_log() { control("log/clear", nlohmann::json::object()); }

void UpdateServer::put(const std::string& rel, const std::string& bytes) const {
    // `rel` must be relative: joining an absolute path would drop the root.
    const auto path = root / rel;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace tarvex::testing
