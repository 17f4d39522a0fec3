// A network between the road and its server: a proxy on loopback that
// holds every piece of data, in each direction, for a fixed time before
// passing it on, as a link of that latency would (bandwidth is loopback's).
//
//   zbench-delay SOCKET MICROSECONDS
//
// listens on 127.0.0.1 at a free port, which it prints on its first line,
// and connects each client to the Unix socket SOCKET (a PostgreSQL
// server's). It ends when its standard input closes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One direction of one connection: what was read, each piece with the time
// it may be written.
struct Direction {
    int from = -1, to = -1;
    std::chrono::microseconds delay{};
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::pair<Clock::time_point, std::vector<char>>> held;
    bool closed = false;

    void read()
    {
        std::vector<char> buf(1 << 16);
        for (;;) {
            const ssize_t n = ::read(from, buf.data(), buf.size());
            const auto due = Clock::now() + delay;
            std::lock_guard<std::mutex> lock(m);
            if (n <= 0) {
                closed = true;
                cv.notify_one();
                return;
            }
            held.emplace_back(due, std::vector<char>(buf.begin(), buf.begin() + n));
            cv.notify_one();
        }
    }

    void write()
    {
        for (;;) {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return closed || !held.empty(); });
            if (held.empty()) break;
            auto [due, bytes] = std::move(held.front());
            held.pop_front();
            lock.unlock();
            std::this_thread::sleep_until(due);
            for (size_t off = 0; off < bytes.size();) {
                const ssize_t n = ::write(to, bytes.data() + off, bytes.size() - off);
                if (n <= 0) {
                    ::shutdown(from, SHUT_RD);
                    return;
                }
                off += size_t(n);
            }
        }
        ::shutdown(to, SHUT_WR);
    }
};

void serve(int client, std::string path, std::chrono::microseconds delay)
{
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        std::perror("zbench-delay: connect");
        ::close(client);
        ::close(server);
        return;
    }
    Direction up, down;
    up.from = client, up.to = server, up.delay = delay;
    down.from = server, down.to = client, down.delay = delay;
    std::thread threads[] = {std::thread(&Direction::read, &up), std::thread(&Direction::write, &up),
                             std::thread(&Direction::read, &down), std::thread(&Direction::write, &down)};
    for (std::thread& t : threads) t.join();
    ::close(client);
    ::close(server);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "uso: zbench-delay SOCKET MICROSEGUNDOS\n");
        return 2;
    }
    // Sleeps end when they are due, not up to 50 µs later.
    ::prctl(PR_SET_TIMERSLACK, 1UL);
    const std::string path = argv[1];
    const std::chrono::microseconds delay(std::atoll(argv[2]));
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 64) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        std::perror("zbench-delay: listen");
        return 1;
    }
    std::printf("%d\n", ntohs(addr.sin_port));
    std::fflush(stdout);
    // Ends with its standard input: the benchmark holds it open while it
    // needs the proxy.
    std::thread([] {
        char c;
        while (::read(0, &c, 1) > 0) {}
        std::_Exit(0);
    }).detach();
    for (;;) {
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0) continue;
        const int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::thread(serve, client, path, delay).detach();
    }
}
