#pragma once
// A relay on a loopback port of its own to the database server's: the
// tests' stand-in for the network between a workstation and the server.
// Every connection is passed on as it is until the test cuts it; a cut
// closes both ends at once, as a network gone would (the server sees the
// attachment die, the client reads an error on its next request).

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

class TcpRelay {
public:
    explicit TcpRelay(int serverPort);
    ~TcpRelay();
    TcpRelay(const TcpRelay &) = delete;
    TcpRelay &operator=(const TcpRelay &) = delete;

    // The port to connect to; 0 when the relay could not start.
    int port() const { return port_; }

    // Cuts every connection open now; later ones pass again.
    void cutAll();
    // While down, every connection is cut and new ones are refused, as a
    // line that stays down.
    void setDown(bool down);
    // Cuts the first connection once its second comes (the program's second
    // database attached just after the first).
    void cutFirstOnSecond() { cutFirstOnSecond_ = true; }
    // Cuts the first connection once the server has answered it `n` times
    // (each read from the server counts as one answer).
    void cutFirstAfterAnswers(int n) { cutAfterAnswers_ = n; }
    // Connections accepted so far.
    int accepted() const { return accepted_; }

private:
    struct Pair {
        int client, server;
        int answers = 0;
    };
    void run();
    void wake();
    static void cut(Pair &p);

    int serverPort_;
    int listen_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::atomic<bool> cutRequested_{false};
    std::atomic<bool> down_{false};
    std::atomic<bool> cutFirstOnSecond_{false};
    std::atomic<int> cutAfterAnswers_{0};
    std::atomic<int> accepted_{0};
    std::atomic<int> cutDone_{0};
    std::thread thread_;
};

}  // namespace testsupport
