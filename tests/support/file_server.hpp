#pragma once
// A loopback server for download tests: serves in-memory files by path, optionally in slow
// chunks, without a length, cut short, held at a gate or stalled after its head; it records
// every requested path.

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/gate.hpp"
#include "support/generated_body.hpp"
#include "support/local_server.hpp"

namespace orvel::testing {

struct Served {
    std::string body = {};
    int status = 200;
    bool chunked = false;                      // no Content-Length
    std::chrono::milliseconds chunk_delay{0};  // pause after each chunk
    std::size_t chunk_size = 64 * 1024;
    bool cut_short = false;                                // announce more than is sent, then close
    std::uint64_t generated = 0;                           // when set: this many bytes made as sent, in place of `body`
    std::optional<std::string> later_body = std::nullopt;  // when set: the body of every request after the first
    std::shared_ptr<Gate> hold = nullptr;  // when set: the rest of the body waits here after its first chunk
    std::uint64_t stalled_length = 0;      // when set: announced as the length, then nothing sent
    std::string location = {};             // sent as Location when not empty
};

class FileServer {
public:
    explicit FileServer(Scheme scheme = Scheme::http) : local_(scheme) {
        local_.http.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });
        local_.start();
    }
    ~FileServer() {
        // Answers still waiting must end before the server can stop.
        std::lock_guard l(m_);
        stall_.open();
        for (auto& [path, f] : files_)
            if (f->hold) f->hold->open();
    }
    void put(const std::string& path, Served file) {
        std::lock_guard l(m_);
        files_[path] = std::make_shared<Served>(std::move(file));
    }
    std::vector<std::string> requests() const {
        std::lock_guard l(m_);
        return requests_;
    }
    std::string url(const std::string& path) const { return local_.url(path); }

private:
    void serve(const httplib::Request& req, httplib::Response& res) {
        std::shared_ptr<Served> f;
        {
            std::lock_guard l(m_);
            requests_.push_back(req.path);
            if (auto it = files_.find(req.path); it != files_.end()) f = it->second;
            if (f && f->later_body && ++hits_[req.path] > 1) {
                f = std::make_shared<Served>(*f);
                f->body = *f->later_body;
            }
        }
        if (!f) {
            res.status = 404;
            res.set_content("<html><body>404 Not Found</body></html>", "text/html");
            return;
        }
        res.status = f->status;
        if (!f->location.empty()) res.set_header("Location", f->location);
        if (f->stalled_length > 0) {
            res.set_content_provider(static_cast<std::size_t>(f->stalled_length), "application/octet-stream",
                                     [this](std::size_t, std::size_t, httplib::DataSink&) {
                                         stall_.pass();
                                         return false;  // drops the connection
                                     });
            return;
        }
        if (f->generated > 0) {
            send_generated(res, f->generated, !f->chunked);
            return;
        }
        auto piece = [f](std::size_t offset, httplib::DataSink& sink) {
            const std::size_t n = std::min(f->chunk_size, f->body.size() - offset);
            sink.write(f->body.data() + offset, n);
            if (f->hold && offset == 0) f->hold->pass();
            if (f->chunk_delay.count() > 0) std::this_thread::sleep_for(f->chunk_delay);
            return n;
        };
        if (f->chunked) {
            res.set_chunked_content_provider(
                "application/octet-stream",
                [f, piece, sent = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
                    if (sent >= f->body.size()) {
                        sink.done();
                        return true;
                    }
                    sent += piece(sent, sink);
                    return true;
                });
        } else if (f->cut_short) {
            res.set_content_provider(f->body.size() + 100000, "application/octet-stream",
                                     [f, piece](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset >= f->body.size()) return false;  // drops the connection
                                         piece(offset, sink);
                                         return true;
                                     });
        } else if (f->chunk_delay.count() > 0 || f->hold) {
            res.set_content_provider(f->body.size(), "application/octet-stream",
                                     [piece](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         piece(offset, sink);
                                         return true;
                                     });
        } else {
            res.set_content(f->body, "application/octet-stream");
        }
    }

    Gate stall_;  // opened only as the server goes, which it outlives
    LocalServer local_;
    mutable std::mutex m_;
    std::map<std::string, std::shared_ptr<Served>> files_;
    std::vector<std::string> requests_;
    std::map<std::string, int> hits_;
};

}  // namespace orvel::testing
