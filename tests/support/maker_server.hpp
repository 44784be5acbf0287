#pragma once
// A stand-in for the maker's web server on 127.0.0.1: each path answers with the reply set
// for it (404 when none), and counts its requests. A handle from maker_handle() points
// `maker_base_url` at it and records the events it emits in an EventLog.

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/app_handle.hpp"
#include "support/event_log.hpp"
#include "support/generated_body.hpp"
#include "support/local_server.hpp"

namespace orvel::testing {

struct Reply {
    int status = 200;
    std::string body = {};
    std::string location = {};    // sent as Location when not empty
    std::uint64_t generated = 0;  // when set: this many bytes made as sent, in place of `body`
    bool chunked = false;         // a generated body without a length
};

class MakerServer {
public:
    explicit MakerServer(Scheme scheme = Scheme::http) : local_(scheme) {
        local_.http.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_);
            ++hits_[req.path];
            const auto it = replies_.find(req.path);
            if (it == replies_.end()) {
                res.status = 404;
                return;
            }
            res.status = it->second.status;
            if (!it->second.location.empty()) res.set_header("Location", it->second.location);
            if (it->second.generated > 0) {
                send_generated(res, it->second.generated, !it->second.chunked);
            } else if (!it->second.body.empty()) {
                res.set_content(it->second.body, "application/json");
            }
        });
        local_.start();
    }

    // `path` without the query, from the root: "/pellam/version.json".
    void set(const std::string& path, Reply reply) {
        std::lock_guard lock(m_);
        replies_[path] = std::move(reply);
    }
    int hits(const std::string& path) {
        std::lock_guard lock(m_);
        return hits_[path];
    }
    std::string url(const std::string& path = "/") const { return local_.url(path); }
    int port() const { return local_.port(); }

private:
    std::mutex m_;
    std::map<std::string, Reply> replies_;
    std::map<std::string, int> hits_;
    LocalServer local_;
};

inline AppHandle maker_handle(const std::string& base_url, const std::filesystem::path& temp_dir, EventLog* events,
                              Os os = Os::macos) {
    AppHandle app = make_default_handle(os_profile(os));
    app.settings.maker_base_url = base_url;
    app.temp_dir = temp_dir;
    if (events) events->attach(app);
    return app;
}

}  // namespace orvel::testing
