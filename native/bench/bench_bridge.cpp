// Local bridge throughput: completion signals answered per second with 50 concurrent clients, one of
// which connects and sends nothing (it is dropped after its read time-out and connects again at once).
// Goal: at least 2,000 requests per second, the idle client costing nothing beyond its time-out.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "commands/web.h"
#include "commands/web/local_bridge.h"
#include "support/diag.h"

using namespace larkspur;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kClients = 50;
constexpr auto kWarmUp = std::chrono::milliseconds(300);
constexpr auto kMeasure = std::chrono::seconds(3);
constexpr double kGoal = 2000;

int connect_to(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string read_until_closed(int fd) {
    std::string out;
    char buf[1024];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, size_t(n));
    return out;
}

}  // namespace

int main() {
    diag::Capture quiet;  // one line per signal would otherwise flood the output
    std::promise<net::LoopbackServer*> listening;
    WebLoad web;
    std::thread bridge([&] { run_local_http_bridge(web, 0, [&](net::LoopbackServer& s) { listening.set_value(&s); }); });
    net::LoopbackServer* server = listening.get_future().get();
    const uint16_t port = server->port();
    const std::string request = "GET /complete HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nOrigin: chrome-extension://benchbenchbench\r\n\r\n";

    std::atomic<bool> counting{false}, done{false};
    std::atomic<long> answered{0}, wrong{0};
    std::atomic<long> idle_drops{0}, idle_replied{0};
    std::atomic<long long> idle_wait_us{0};

    std::vector<std::thread> clients;
    clients.emplace_back([&] {
        while (!done) {
            int fd = connect_to(port);
            if (fd < 0) continue;
            auto start = Clock::now();
            std::string got = read_until_closed(fd);
            ::close(fd);
            if (done) break;
            idle_drops++;
            if (!got.empty()) idle_replied++;
            idle_wait_us += std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        }
    });
    for (int i = 1; i < kClients; ++i) {
        clients.emplace_back([&] {
            while (!done) {
                int fd = connect_to(port);
                if (fd < 0) {
                    wrong++;
                    continue;
                }
                (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
                std::string reply = read_until_closed(fd);
                ::close(fd);
                if (!counting) continue;
                if (reply.size() == 229 && reply.compare(0, 15, "HTTP/1.1 200 OK") == 0) answered++;
                else wrong++;
            }
        });
    }

    std::this_thread::sleep_for(kWarmUp);
    counting = true;
    auto t0 = Clock::now();
    std::this_thread::sleep_for(kMeasure);
    counting = false;
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    long count = answered.load();
    // Keep the idle client around long enough to be dropped at least twice.
    while (idle_drops < 2) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    done = true;
    server->stop();
    for (auto& t : clients) t.join();
    bridge.join();

    double rate = count / seconds;
    std::printf("bridge: %.0f requests/s answered with %d concurrent clients, one of them idle (goal >= %.0f/s): %s\n",
                rate, kClients, kGoal, rate >= kGoal ? "met" : "MISSED");
    std::printf("bridge: %ld wrong or failed answers; the idle client was dropped %ld times, after %.2f s on average, "
                "with %ld replies\n",
                wrong.load(), idle_drops.load(), idle_wait_us.load() / 1e6 / double(idle_drops.load()),
                idle_replied.load());
    return 0;
}
