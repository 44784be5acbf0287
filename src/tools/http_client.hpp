#pragma once
// The one HTTP client of the program, on libcurl: GET only, User-Agent
// "Orvel-YT-Downloader", a total time-out per request covering connect, send and the
// whole body, redirects followed (at most 10), no other header of its own. TLS checks
// against the system's public roots.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvel {

inline constexpr std::string_view kUserAgent = "Orvel-YT-Downloader";

inline constexpr std::uint64_t kBytesPerMiB = 1024 * 1024;
// What a whole-body read of a small document may hold: the version document, the
// announcement, the release answer and the checksum list are a few KiB each.
inline constexpr std::uint64_t kDocumentMaxBytes = 4 * kBytesPerMiB;

// The error text of a body that passed `max_body_bytes`.
std::string too_large_text(std::uint64_t max_body_bytes);

struct HttpExchange {
    enum class Stage {
        ok,           // the whole body arrived
        send_failed,  // no response: bad address, connection, TLS, time-out, redirects
        body_failed,  // the response began but its body could not be read (time-out included)
        aborted,      // a callback of get_streamed refused to go on; `error` is its text
        too_large,    // the body passed the caller's limit and reading stopped there
    };
    Stage stage = Stage::send_failed;
    long status = 0;                              // final HTTP status, once a response began
    std::optional<std::uint64_t> content_length;  // as announced, when announced
    std::string body;                             // whole-body requests only
    std::string error;                            // the client's own error text

    bool ok() const { return stage == Stage::ok; }
};

class HttpClient {
public:
    // Fails with the client's own message when libcurl cannot give a handle.
    static Result<HttpClient> create(std::chrono::milliseconds total_timeout);

    HttpClient(HttpClient&&) noexcept;
    HttpClient& operator=(HttpClient&&) noexcept;
    ~HttpClient();

    // Reads the whole body into memory, at most `max_body_bytes` of it: a longer body (or
    // one announced longer) stops the transfer with Stage::too_large.
    HttpExchange get(const std::string& url, std::uint64_t max_body_bytes);

    // Streams the body: `on_head` once the final response head arrived (its status and
    // announced length), then `on_chunk` for each piece of the body, in order. Either may
    // stop the transfer by returning an error, which the exchange then carries.
    using HeadFn = std::function<Status(long status, std::optional<std::uint64_t> content_length)>;
    using ChunkFn = std::function<Status(std::string_view chunk)>;
    HttpExchange get_streamed(const std::string& url, const HeadFn& on_head, const ChunkFn& on_chunk);

private:
    struct Impl;
    explicit HttpClient(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvel
