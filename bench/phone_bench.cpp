// Throughput of a file download from the phone server over loopback, and the
// cost of drawing the address's QR code. A download includes the wait for
// the accept loop, which looks for connections every 100 ms.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "phone/phone_server.hpp"
#include "phone/qr_svg.hpp"
#include "support/temp_folder.hpp"

namespace fs = std::filesystem;
using namespace tarvex;
using namespace tarvex::testing;

namespace {

// Returns the bytes received, response headers included, or 0 when the connection fails. It reads
// until recv gives 0 or an error, so it relies on the server closing the connection after its
// answer.
std::size_t download(int port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return 0;
    }
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    // 256 KiB, static to stay off the stack; calls from two threads at once would share it.
    static char buf[1 << 18];
    std::size_t got = 0;
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) got += static_cast<std::size_t>(n);
    ::close(fd);
    return got;
}

void BM_PhoneDownload(benchmark::State& state) {
    const TempFolder tmp("tarvex-phone-bench");
    const fs::path& dir = tmp.path;
    // The argument is in MiB: 64 becomes 67,108,864 bytes.
    const auto size = static_cast<std::uintmax_t>(state.range(0)) << 20;
    {
        // The inner scope closes the stream, so the file is complete on disk before the server
        // opens the folder.
        std::ofstream out(dir / "data.mul", std::ios::binary);
        const std::string block(1 << 20, 'u');
        for (std::uintmax_t i = 0; i < size >> 20; ++i) out << block;
    }
    auto folder = platform::open_root(dir);
    if (!folder) {
        state.SkipWithError(folder.error().message.c_str());
        return;
    }
    auto server = PhoneServer::start_at(std::move(*folder), platform::IPV4_LOOPBACK, {platform::IPV4_LOOPBACK, {}});
    if (!server) {
        state.SkipWithError(server.error().message.c_str());
        return;
    }
    const auto colon = server->url.rfind(':');
    const int port = std::stoi(server->url.substr(colon + 1));
    // The 32 characters after the first slash past the port; the request path must begin with
    // them.
    const std::string token = server->url.substr(server->url.find('/', colon) + 1, 32);
    const std::string request = "GET /" + token + "/f/data.mul HTTP/1.1\r\n\r\n";
    for (auto _ : state) benchmark::DoNotOptimize(download(port, request));
    // Counts the file's bytes only, without the headers that download adds to its sum.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    server->stop();
}
// Real time, because waiting on the socket uses no CPU time in this thread.
BENCHMARK(BM_PhoneDownload)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PhoneQrSvg(benchmark::State& state) {
    // A 15-character IPv4 address, the longest there is, with a five-digit port: 62 characters in
    // all.
    const std::string url = "http://192.168.100.200:54321/0123456789abcdef0123456789abcdef/";
    for (auto _ : state) {
        auto qr = encode_qr(url);
        benchmark::DoNotOptimize(qr_svg(*qr));
    }
}
BENCHMARK(BM_PhoneQrSvg)->Unit(benchmark::kMicrosecond);

}  // namespace
