#pragma once
// The one HTTP client of the program, on libcurl: GET only, User-Agent
// "Orvel-YT-Downloader", a total time-out per request covering connect, send and the
// whole body, redirects followed (at most 10), no other header of its own. TLS checks
// against the system's public roots. A request made over https follows redirects to https
// addresses only: a hop to plain http would hand what it fetches (a program, the digest
// that vouches for it) to whoever sits on the path.

#include <chrono>
#include <cstdint>
#include <filesystem>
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

// The error text of an https request that was redirected to `location`, not an https address.
std::string insecure_redirect_text(std::string_view location);

// From now on every request checks servers against the certificates in `pem_file` in
// place of the system's root bundle; empty: that bundle again. For servers whose
// certificate a test made.
void trust_roots_file(std::filesystem::path pem_file);

// The final response's head, as a streamed request first sees it.
struct ResponseHead {
    long status = 0;
    std::optional<std::uint64_t> content_length;
    std::string url;  // where the response came from, after redirects
};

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
    std::string url;                              // where the final response came from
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

    // Streams the body: `on_head` once the final response head arrived, then `on_chunk`
    // for each piece of the body, in order. Either may stop the transfer by returning an
    // error, which the exchange then carries.
    using HeadFn = std::function<Status(const ResponseHead& head)>;
    using ChunkFn = std::function<Status(std::string_view chunk)>;

    // Reads the whole body into memory, at most `max_body_bytes` of it: a longer body (or
    // one announced longer, refused with the head before any of the body is read) stops
    // the transfer with Stage::too_large. `on_head`, when given, may refuse the response
    // before its body is read.
    HttpExchange get(const std::string& url, std::uint64_t max_body_bytes, const HeadFn& on_head = {});

    HttpExchange get_streamed(const std::string& url, const HeadFn& on_head, const ChunkFn& on_chunk);

private:
    struct Impl;
    explicit HttpClient(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvel
