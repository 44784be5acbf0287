#pragma once
// An in-process HTTP server on 127.0.0.1 for tests: routes are added to `http` before
// start(); it stops when the object goes.

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace orvel::testing {

class LocalServer {
public:
    httplib::Server http;

    LocalServer() = default;
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;
    ~LocalServer() {
        if (thread_.joinable()) {
            http.stop();
            thread_.join();
        }
    }

    void start() {
        port_ = http.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { http.listen_after_bind(); });
        while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int port() const { return port_; }
    std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    int port_ = 0;
    std::thread thread_;
};

}  // namespace orvel::testing
