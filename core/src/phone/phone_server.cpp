/*
 * Serves a folder's listed files to a phone from detached threads and gives the caller a handle to
 * watch and stop them. start finds the address to announce, start_at lists the files, and launch
 * opens the listener, builds the URL and starts serve_phone, which gives each connection a thread
 * of its own. The handle and the threads meet only in PhoneShared, held by shared_ptr, so it
 * outlives whichever side ends first. Stopping is a flag that the threads look at, not a join.
 */
#include "phone/phone_server.hpp"

#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "phone/lan_address.hpp"
#include "phone/phone_files.hpp"
#include "phone/phone_request.hpp"
#include "phone/phone_token.hpp"
#include "phone/qr_svg.hpp"
#include "platform/system_error.hpp"

namespace tarvex {

namespace {
constexpr int LISTEN_BACKLOG = 128;
// Also roughly how long a stop can go unnoticed while no connection is waiting.
constexpr std::chrono::milliseconds ACCEPT_PAUSE{100};
}  // namespace

std::string phone_status_json(const PhoneStatus& s) {
    nlohmann::ordered_json j;
    j["sent"] = s.sent;
    j["total"] = s.total;
    j["running"] = s.running;
    j["done"] = s.done;
    j["idle"] = s.idle ? nlohmann::ordered_json(*s.idle) : nlohmann::ordered_json(nullptr);
    return j.dump();
}

PhoneServer& PhoneServer::operator=(PhoneServer&& o) noexcept {
    if (this != &o) {
        // The accept thread holds its own reference to the old shared state, so dropping the
        // pointer would not end it; the flag has to be set first.
        stop();
        url = std::move(o.url);
        svg = std::move(o.svg);
        shared = std::move(o.shared);
        total = o.total;
        files = o.files;
    }
    return *this;
}

void PhoneServer::stop() const {
    // The pointer is null in a server that was moved from, and then there is nothing to stop.
    if (shared) shared->stopped.store(true);
}

PhoneStatus PhoneServer::status() const {
    PhoneStatus s;
    s.total = total;
    if (!shared) return s;
    s.sent = shared->sent.load();
    s.running = !shared->stopped.load();
    s.done = shared->done.load();
    // Until a phone has made contact `idle` stays empty, which phone_status_json writes as null.
    if (shared->seen.load()) s.idle = shared->idle_seconds();
    return s;
}

namespace {

Result<PhoneServer> launch(PhoneList list, platform::BeneathRoot root, platform::Ipv4 announce,
                           const PhoneOptions& options) {
    // Summed before phone_list_json runs, because the total is part of the document the phone
    // reads.
    for (const auto& f : list.files) list.total += f.size;

    auto shared = std::make_shared<PhoneShared>();
    shared->list_json = phone_list_json(list);
    shared->paths.reserve(list.files.size());
    // handle_phone_request looks up the decoded path here, so a name that was not listed at the
    // start gets a 404, even if the file appears later.
    for (const auto& f : list.files) shared->paths.emplace(f.path, PhonePath{std::filesystem::path(f.path), f.size});
    shared->root = std::move(root);
    shared->send_stall_limit = options.send_stall_limit;
    shared->recv_timeout = options.recv_timeout;

    // The listener comes before the URL, since the port is read back from the bound socket. Being
    // non-blocking, it lets serve_phone return to its stop and idle tests between connections.
    auto listener = platform::tcp_listen(options.listen, LISTEN_BACKLOG);
    if (!listener) return fail("sunucu açılamadı", listener.error());
    TRY(platform::set_nonblocking(*listener, true));
    const auto port = TRY(platform::local_port(*listener));

    shared->token = TRY(new_phone_token());

    PhoneServer server;
    server.url = "http://" + announce.to_string() + ":" + std::to_string(port) + "/" + shared->token + "/";
    const auto qr = TRY(encode_qr(server.url));
    server.svg = qr_svg(qr);

    // Set before the thread starts, because serve_phone asks for the idle time on its first pass.
    shared->clock = options.clock ? options.clock : [] { return std::chrono::steady_clock::now(); };
    shared->started = shared->clock();

    auto owned = std::make_shared<platform::Socket>(std::move(*listener));
    try {
        std::thread([owned, shared] { serve_phone(std::move(*owned), shared); }).detach();
    } catch (const std::system_error& e) {
        return fail(platform::from_error_code(e.code()));  // the listener closes with `owned`
    }
    server.shared = std::move(shared);
    server.total = list.total;
    server.files = list.files.size();
    return server;
}

}  // namespace

Result<PhoneServer> PhoneServer::start(platform::BeneathRoot folder) {
    const auto addr = lan_ipv4();
    if (!addr) return fail("no_wifi");
    return start_at(std::move(folder), *addr);
}

Result<PhoneServer> PhoneServer::start_at(platform::BeneathRoot folder, platform::Ipv4 announce,
                                          const PhoneOptions& options) {
    PhoneList list;
    // The listing has to be finished before `folder` is moved into launch.
    list.files = TRY(list_phone_files(folder));
    return launch(std::move(list), std::move(folder), announce, options);
}

void serve_phone(platform::Socket listener, std::shared_ptr<PhoneShared> shared) {
    for (;;) {
        if (shared->stopped.load()) break;
        // The limit itself is still allowed; only a longer idle time stops the server. Setting the
        // flag makes status report it as not running and ends file bodies still being sent.
        if (shared->idle_seconds() > PHONE_IDLE_LIMIT_S) {
            shared->stopped.store(true);
            break;
        }
        if (auto conn = platform::try_accept(listener)) {
            try {
                std::thread(handle_phone_request, std::move(*conn), shared).detach();
            } catch (const std::system_error&) {
                // The connection closed with the thread's arguments; keep serving.
            }
            // Skips the pause, so connections already queued are accepted one after another.
            continue;
        }
        std::this_thread::sleep_for(ACCEPT_PAUSE);
    }
    listener.close();
}

}  // namespace tarvex
