#pragma once
// A response body of `length` bytes of "a", made as it is sent, so that a test can answer
// far more than it could hold: announced as the Content-Length, or sent chunked without
// one. The server stops making it once the client has gone.

#include <httplib.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace orvel::testing {

inline void send_generated(httplib::Response& res, std::uint64_t length, bool announced) {
    static const std::string block(64 * 1024, 'a');
    auto piece = [length](std::uint64_t offset, httplib::DataSink& sink) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), length - offset));
        return sink.write(block.data(), n) ? n : std::size_t{0};
    };
    if (announced) {
        res.set_content_provider(
            static_cast<std::size_t>(length), "application/octet-stream",
            [piece](std::size_t offset, std::size_t, httplib::DataSink& sink) { return piece(offset, sink) > 0; });
        return;
    }
    res.set_chunked_content_provider("application/octet-stream", [piece, length, sent = std::uint64_t{0}](
                                                                     std::size_t, httplib::DataSink& sink) mutable {
        if (sent >= length) {
            sink.done();
            return true;
        }
        const std::size_t n = piece(sent, sink);
        sent += n;
        return n > 0;
    });
}

}  // namespace orvel::testing
