// The phone commands on the application state: start, status, stop, the
// slot's replacement rules and the refusals. Servers listen on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "lib/launcher.hpp"
#include "main/app_state.hpp"
#include "support/command_shell.hpp"
#include "support/temp_folder.hpp"
#include "support/temp_launcher.hpp"

using namespace tarvex;
using namespace tarvex::testing;
namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

int port_of(const std::string& url) {
    // http://127.0.0.1:<port>/<token>/
    const auto colon = url.rfind(':');
    return std::stoi(url.substr(colon + 1));
}

// A completed connect is enough: no request is sent, and the socket is closed again whatever the
// result.
bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    return ok;
}

// Polls every 20 ms and returns at the first connect that fails, so a listener that closes a
// little after the command has answered still passes. After 10 s the port counts as still open.
bool stops_accepting(int port) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
        if (!accepts(port)) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

class WindowPhone : public TempLauncherTest {
protected:
    WindowPhone() : TempLauncherTest("tarvex-phone-cmd") {}

    void SetUp() override {
        // The two files give the numbers the start test expects: 2 files and 1000 + 24 = 1024
        // bytes, one of them in a subfolder.
        start_launcher([](Launcher& launcher) {
            write_file(launcher.paths.client_dir() / "art.mul", std::string(1000, 'a'));
            write_file(launcher.paths.client_dir() / "Data" / "x.bin", std::string(24, 'x'));
        });
        // A fatal failure inside start_launcher leaves only that helper, so without this check the
        // next line could use a state that was never set up.
        if (HasFatalFailure()) return;
        state->start_phone = [](platform::BeneathRoot dir) {
            return PhoneServer::start_at(std::move(dir), platform::IPV4_LOOPBACK, {platform::IPV4_LOOPBACK, {}});
        };
    }

    // Sets the field in memory only. Without this call phone_start answers not_ready, so the tests
    // that expect a server call it first.
    void installed() { state->launcher.state.manifest_generated = "fixture-1"; }
};

}  // namespace

TEST_F(WindowPhone, NothingInstalledIsNotReady) {
    const CallAnswer a = shell.run("phone_start");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.json, json_text("not_ready"));
    EXPECT_EQ(shell.run("phone_status").json, "null");
}

TEST_F(WindowPhone, StartStatusRenewAndStop) {
    installed();
    const CallAnswer first = shell.run("phone_start");
    ASSERT_TRUE(first.ok) << first.json;
    std::string keys;
    const auto reply = nlohmann::ordered_json::parse(first.json);
    // ordered_json keeps the keys as they stand in the text, so this compares their order as well;
    // plain json would sort them first.
    for (auto it = reply.begin(); it != reply.end(); ++it) keys += it.key() + ",";
    EXPECT_EQ(keys, "files,svg,total,url,");
    EXPECT_EQ(reply["files"], 2);
    EXPECT_EQ(reply["total"], 1024);
    EXPECT_TRUE(reply["svg"].get<std::string>().starts_with("<")) << reply["svg"];
    const std::string url1 = reply["url"];
    EXPECT_TRUE(accepts(port_of(url1)));

    const json status = json::parse(shell.run("phone_status").json);
    EXPECT_EQ(status["total"], 1024);
    EXPECT_EQ(status["running"], true);
    EXPECT_EQ(status["done"], false);

    // A second start replaces the first server, which stops.
    const CallAnswer second = shell.run("phone_start");
    ASSERT_TRUE(second.ok) << second.json;
    const std::string url2 = json::parse(second.json)["url"];
    EXPECT_NE(url2, url1);
    // This needs the two servers to have different ports, since a port taken over by the second
    // one would still accept.
    EXPECT_TRUE(stops_accepting(port_of(url1)));
    EXPECT_TRUE(accepts(port_of(url2)));

    // A failed start leaves the running server in the slot.
    state->start_phone = [](platform::BeneathRoot) -> Result<PhoneServer> { return fail("no_wifi"); };
    EXPECT_EQ(shell.run("phone_start").json, json_text("no_wifi"));
    EXPECT_EQ(json::parse(shell.run("phone_status").json)["running"], true);
    EXPECT_TRUE(accepts(port_of(url2)));

    EXPECT_EQ(shell.run("phone_stop").json, "null");
    EXPECT_EQ(shell.run("phone_status").json, "null");
    EXPECT_TRUE(stops_accepting(port_of(url2)));
    // Stopping with an empty slot is no error and gives the same null.
    EXPECT_EQ(shell.run("phone_stop").json, "null");
}

TEST_F(WindowPhone, DuringAJobTheStartIsBusyWithoutWaiting) {
    installed();
    state->busy = true;
    std::lock_guard hold(state->launcher_lock);  // as a running job holds it
    const auto call = shell.call("phone_start");
    // The wait is bounded, so a command that blocks on the lock held above fails the test instead
    // of hanging it.
    const auto answer = call->wait(20s);
    ASSERT_TRUE(answer.has_value()) << "phone_start waited for the lock";
    EXPECT_EQ(answer->json, json_text("busy"));
    // The lock is still held here, so the status has to answer during a job too.
    EXPECT_EQ(shell.run("phone_status").json, "null");
}

TEST_F(WindowPhone, DestroyingTheStateStopsTheServer) {
    installed();
    const CallAnswer a = shell.run("phone_start");
    ASSERT_TRUE(a.ok) << a.json;
    const int port = port_of(json::parse(a.json)["url"]);
    // The app lets go of the state before the fixture resets its own pointer. No phone_stop is
    // sent, so the closed port comes from the destruction alone.
    shell.app->manage<AppState>(nullptr);
    state.reset();
    EXPECT_TRUE(stops_accepting(port));
}
