#include "tests/support/tcp_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace testsupport {

TcpRelay::TcpRelay(int serverPort) : serverPort_(serverPort)
{
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(listen_, 16) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        return;
    if (::pipe(wake_) != 0)
        return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
}

TcpRelay::~TcpRelay()
{
    if (thread_.joinable()) {
        stop_ = true;
        wake();
        thread_.join();
    }
    for (int fd : {listen_, wake_[0], wake_[1]})
        if (fd >= 0)
            ::close(fd);
}

void TcpRelay::wake()
{
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], "x", 1);
}

void TcpRelay::cutAll()
{
    const int before = cutDone_;
    cutRequested_ = true;
    wake();
    // Back once the relay thread has closed them: the test's next step
    // meets a cut line.
    while (cutDone_ == before && thread_.joinable())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void TcpRelay::setDown(bool down)
{
    down_ = down;
    if (down)
        cutAll();
}

void TcpRelay::cut(Pair &p)
{
    if (p.client < 0)
        return;
    ::shutdown(p.client, SHUT_RDWR);
    ::shutdown(p.server, SHUT_RDWR);
    ::close(p.client);
    ::close(p.server);
    p.client = p.server = -1;
}

void TcpRelay::run()
{
    std::vector<Pair> pairs;
    char buf[65536];
    while (!stop_) {
        if (cutRequested_.exchange(false)) {
            for (Pair &p : pairs)
                cut(p);
            ++cutDone_;
        }
        std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
        std::vector<size_t> owner{0, 0};
        for (size_t i = 0; i < pairs.size(); ++i)
            if (pairs[i].client >= 0)
                for (int fd : {pairs[i].client, pairs[i].server}) {
                    fds.push_back({fd, POLLIN, 0});
                    owner.push_back(i);
                }
        if (::poll(fds.data(), fds.size(), -1) < 0)
            break;
        if (fds[0].revents & POLLIN) {
            char drain[64];
            [[maybe_unused]] const ssize_t n = ::read(wake_[0], drain, sizeof drain);
            continue;  // a cut or the end first
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            Pair &p = pairs[owner[i]];
            if (!fds[i].revents || p.client < 0)
                continue;
            const bool fromClient = fds[i].fd == p.client;
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n <= 0 || ::write(fromClient ? p.server : p.client, buf, size_t(n)) != n) {
                cut(p);
                continue;
            }
            if (!fromClient && owner[i] == 0 && cutAfterAnswers_ > 0 && ++p.answers >= cutAfterAnswers_)
                cut(p);
        }
        if (fds[1].revents & POLLIN) {
            const int c = ::accept(listen_, nullptr, nullptr);
            if (c < 0)
                continue;
            if (down_) {
                ::close(c);
                continue;
            }
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(serverPort_);
            if (s >= 0 && ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
                if (++accepted_ == 2 && cutFirstOnSecond_ && !pairs.empty())
                    cut(pairs.front());
                pairs.push_back({c, s});
            } else {
                ::close(c);
                if (s >= 0)
                    ::close(s);
            }
        }
    }
    for (Pair &p : pairs)
        cut(p);
}

}  // namespace testsupport
