#pragma once
// An in-process HTTP server on 127.0.0.1 for tests: routes are added to `http` before
// start(); it stops when the object goes. Made with Scheme::https it speaks TLS with a
// certificate for 127.0.0.1 that test_roots_file() holds, the only root the client then
// trusts (see TrustTestRoots).

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "net/http_client.hpp"
#include "support/temp_dir.hpp"

namespace orvel::testing {

enum class Scheme { http, https };

// A self-signed certificate for 127.0.0.1 and its key, made once per test process.
struct TestCertificate {
    TempDir dir;
    std::filesystem::path cert = dir / "cert.pem";
    std::filesystem::path key = dir / "key.pem";

    TestCertificate() {
        const std::string cmd =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
            " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
            key.string() + "' -out '" + cert.string() + "' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) throw std::runtime_error("openssl could not make a test certificate");
    }
};

inline const TestCertificate& test_certificate() {
    static const TestCertificate made;
    return made;
}

// For the scope of a test, the client trusts the test certificate and nothing else.
class TrustTestRoots {
public:
    TrustTestRoots() { trust_roots_file(test_certificate().cert); }
    ~TrustTestRoots() { trust_roots_file({}); }
    TrustTestRoots(const TrustTestRoots&) = delete;
    TrustTestRoots& operator=(const TrustTestRoots&) = delete;
};

class LocalServer {
    std::unique_ptr<httplib::Server> server_;

public:
    httplib::Server& http;

    explicit LocalServer(Scheme scheme = Scheme::http)
        : server_(scheme == Scheme::https ? std::make_unique<httplib::SSLServer>(test_certificate().cert.c_str(),
                                                                                 test_certificate().key.c_str())
                                          : std::make_unique<httplib::Server>()),
          http(*server_),
          scheme_(scheme == Scheme::https ? "https" : "http") {}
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
    std::string url(const std::string& path = "/") const {
        return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    std::string scheme_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace orvel::testing
