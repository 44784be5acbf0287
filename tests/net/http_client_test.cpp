/*
 * Tests of HttpClient against servers on the loopback address: the Server class registers routes
 * on a testing::LocalServer and starts it, and client() makes an HttpClient with a total time
 * limit. Each test makes one or more exchanges with get, which gathers the whole body up to a byte
 * limit, or get_streamed, which hands the response head to one callback and each body piece to
 * another. The returned HttpExchange carries a stage, status, error text, body, content length and
 * final address. A failure is reported through stage and error, and the tests check which stage
 * each failure lands in.
 */
#include "net/http_client.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "support/eventually.hpp"
#include "support/file_server.hpp"
#include "support/generated_body.hpp"
#include "support/local_server.hpp"

namespace orvel {
namespace {

using namespace std::chrono_literals;
using testing::Served;

// A server with a few routes; stops with the test.
class Server {
public:
    // Every route is registered before local_.start() at the end, so a test's first request
    // already finds them all.
    Server() {
        auto& srv = local_.http;
        srv.Get("/hello",
                [](const httplib::Request&, httplib::Response& res) { res.set_content("hi there", "text/plain"); });
        // Echoes each request header as a name=value line, leaving out the four address entries
        // cpp-httplib puts into req.headers itself, so only headers the client really sent are
        // counted.
        srv.Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
            std::string names;
            for (const auto& [k, v] : req.headers) {
                if (k != "REMOTE_ADDR" && k != "REMOTE_PORT" && k != "LOCAL_ADDR" && k != "LOCAL_PORT")
                    names += k + "=" + v + "\n";
            }
            res.set_content(names, "text/plain");
        });
        srv.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        // /hop/n redirects to /hop/n-1 until n is 0, so /hop/10 needs ten redirects to land and
        // /hop/11 needs eleven.
        srv.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const int n = std::stoi(req.matches[1]);
            if (n == 0) {
                res.set_content("landed", "text/plain");
            } else {
                res.set_redirect("/hop/" + std::to_string(n - 1));
            }
        });
        // Three writes of four bytes with no length given go out chunked, which is why the
        // streaming test sees no content length and gets "abcdabcdabcd".
        srv.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [](std::size_t, httplib::DataSink& sink) {
                for (int i = 0; i < 3; ++i) sink.write("abcd", 4);
                sink.done();
                return true;
            });
        });
        srv.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            // Sends a byte at once, then one every 50 ms for longer than any wait of the test
            // (until the client has gone): only the total limit can stop it.
            const auto bytes = static_cast<std::size_t>(testing::kHangLimit / 50ms);
            // One byte per call for kHangLimit / 50ms calls; a limit of 10 s, for instance, would
            // give 200 bytes and about 10 s of sending.
            res.set_content_provider(bytes, "application/octet-stream",
                                     [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         // The call at offset 0 does not sleep, so the head and a
                                         // first byte arrive at once and the time-out test can see
                                         // bytes received before the limit passes.
                                         if (offset > 0) std::this_thread::sleep_for(50ms);
                                         return sink.write("x", 1);
                                     });
        });
        // Far more than any test reads: only the client's limit can end these.
        srv.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            // 1 << 40 bytes is a tebibyte. The last argument is false here and true for
            // /announced-endless, the same flag /exactly clears when ?chunked is asked for, so the
            // two endless routes differ only in it.
            testing::send_generated(res, std::uint64_t{1} << 40, false);
        });
        srv.Get("/announced-endless", [](const httplib::Request&, httplib::Response& res) {
            testing::send_generated(res, std::uint64_t{1} << 40, true);
        });
        srv.Get(R"(/exactly/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            testing::send_generated(res, std::stoull(req.matches[1]), req.has_param("chunked") ? false : true);
        });
        local_.start();
    }
    std::string url(const std::string& path) const { return local_.url(path); }

private:
    testing::LocalServer local_;
};

// Five seconds unless a test asks otherwise; EXPECT_TRUE records a failed create as a test failure
// before value() is taken.
HttpClient client(std::chrono::milliseconds timeout = 5s) {
    auto c = HttpClient::create(timeout);
    EXPECT_TRUE(c.ok());
    return std::move(c).value();
}

TEST(HttpClient, WholeBodyWithStatusAndLength) {
    Server s;
    auto c = client();
    auto x = c.get(s.url("/hello"), kDocumentMaxBytes);
    ASSERT_TRUE(x.ok()) << x.error;
    EXPECT_EQ(x.status, 200);
    EXPECT_EQ(x.body, "hi there");
    // Eight is the length of "hi there".
    EXPECT_EQ(x.content_length, 8u);

    // The status is reported, not judged: a 404 page is a complete exchange.
    x = c.get(s.url("/missing"), kDocumentMaxBytes);
    ASSERT_TRUE(x.ok());
    EXPECT_EQ(x.status, 404);
    EXPECT_EQ(x.body, "not here");
}

TEST(HttpClient, SendsOnlyTheUserAgentOfItsOwn) {
    Server s;
    auto x = client().get(s.url("/headers"), kDocumentMaxBytes);
    ASSERT_TRUE(x.ok());
    EXPECT_NE(x.body.find("User-Agent=Orvel-YT-Downloader\n"), std::string::npos) << x.body;
    EXPECT_EQ(x.body.find("Accept="), std::string::npos) << x.body;
    std::size_t lines = 0;
    for (char ch : x.body) lines += ch == '\n';
    // Exactly two lines, Host and User-Agent; any further header the client added would raise the
    // count.
    EXPECT_EQ(lines, 2u) << "Host and User-Agent only:\n" << x.body;
}

TEST(HttpClient, FollowsAtMostTenRedirects) {
    Server s;
    auto c = client();
    // Ten hops are within the limit; the eleventh redirect from /hop/11 is where the exchange
    // stops with send_failed.
    auto x = c.get(s.url("/hop/10"), kDocumentMaxBytes);
    ASSERT_TRUE(x.ok()) << x.error;
    EXPECT_EQ(x.body, "landed");
    x = c.get(s.url("/hop/11"), kDocumentMaxBytes);
    EXPECT_EQ(x.stage, HttpExchange::Stage::send_failed);
    EXPECT_NE(x.error.find("redirect"), std::string::npos) << x.error;
}

// A request made over https follows redirects to https only; over plain http it may go
// either way. The exchange tells where its answer finally came from.
TEST(HttpClient, HttpsRedirectsStayOnHttps) {
    testing::TrustTestRoots trust;
    testing::FileServer plain;
    testing::FileServer secure(testing::Scheme::https);
    plain.put("/program", Served{.body = "sent in the clear"});
    secure.put("/program", Served{.body = "sent over tls"});
    const auto redirect = [](const std::string& to) { return Served{.status = 302, .location = to}; };
    secure.put("/to-http", redirect(plain.url("/program")));
    secure.put("/to-https", redirect(secure.url("/program")));
    plain.put("/up", redirect(secure.url("/program")));
    plain.put("/across", redirect(plain.url("/program")));
    struct Case {
        std::string from;
        HttpExchange::Stage stage;
        std::string body;
        std::string landed;  // the exchange's final address, or its error text
    };
    // Over https only a redirect to https is followed; from plain http the /up case shows an
    // upgrade is followed and /across that plain stays plain.
    const Case cases[] = {
        {secure.url("/program"), HttpExchange::Stage::ok, "sent over tls", secure.url("/program")},
        {secure.url("/to-https"), HttpExchange::Stage::ok, "sent over tls", secure.url("/program")},
        {secure.url("/to-http"), HttpExchange::Stage::send_failed, "", insecure_redirect_text(plain.url("/program"))},
        {plain.url("/up"), HttpExchange::Stage::ok, "sent over tls", secure.url("/program")},
        {plain.url("/across"), HttpExchange::Stage::ok, "sent in the clear", plain.url("/program")},
    };
    auto c = client();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.from);
        // Both ways of requesting must agree on stage and final address, so the redirect rule
        // cannot hold for one and not the other.
        const HttpExchange exchanges[] = {
            c.get(k.from, kDocumentMaxBytes),
            c.get_streamed(
                k.from, [](const ResponseHead&) -> Status { return {}; },
                [](std::string_view) -> Status { return {}; }),
        };
        for (const auto& x : exchanges) {
            EXPECT_EQ(x.stage, k.stage) << x.error;
            EXPECT_EQ(x.ok() ? x.url : x.error, k.landed);
        }
        EXPECT_EQ(exchanges[0].body, k.body);
    }
    EXPECT_EQ(insecure_redirect_text("http://h/x"),
              "보안 연결(https)로 요청했는데 https가 아닌 주소로 넘겨져 따라가지 않았습니다: http://h/x");
    // The refused hop was never requested.
    const auto asked = plain.requests();
    // Of the five cases only /across reaches plain /program, once by get and once by get_streamed,
    // giving 2; following /to-http would have added two more.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/program"), 2);
}

TEST(HttpClient, FailuresBeforeAResponse) {
    auto c = client();
    // A closed port, an unparsable address, an unsupported scheme and an empty string all fail
    // before any status exists, so status stays 0.
    for (const char* url : {"http://127.0.0.1:1/", "not a url", "ftp://127.0.0.1/x", ""}) {
        auto x = c.get(url, kDocumentMaxBytes);
        EXPECT_EQ(x.stage, HttpExchange::Stage::send_failed) << url;
        EXPECT_FALSE(x.error.empty()) << url;
        EXPECT_EQ(x.status, 0) << url;
    }
}

TEST(HttpClient, AddressHoldingNulIsNeverRequested) {
    // Cut at the NUL, the address would name the real route /hello and succeed.
    Server s;
    // The length 12 is given because a plain C string would end at the NUL; it covers "\0", "/../"
    // and "missing".
    const std::string url = s.url("/hello") + std::string("\0/../missing", 12);
    auto c = client();
    const HttpExchange exchanges[] = {
        c.get(url, kDocumentMaxBytes),
        c.get_streamed(
            url, [](const ResponseHead&) -> Status { return {}; }, [](std::string_view) -> Status { return {}; }),
    };
    for (const auto& x : exchanges) {
        EXPECT_EQ(x.stage, HttpExchange::Stage::send_failed);
        EXPECT_EQ(x.error, "주소에 NUL 문자(U+0000)가 들어 있어 요청하지 않았습니다");
        EXPECT_EQ(x.status, 0);
        EXPECT_TRUE(x.body.empty());
    }
}

TEST(HttpClient, WholeBodyStopsAtTheLimit) {
    Server s;
    auto c = client(60s);
    const std::string too_large = "응답이 허용 크기(100000바이트)보다 커서 받기를 중단했습니다";
    struct Case {
        const char* path;
        HttpExchange::Stage stage;
        std::size_t body;
    };
    // With a limit of 100000, a body of exactly that size passes and one byte more fails, whether
    // the length is announced or the body is chunked.
    const Case cases[] = {
        {"/exactly/100000", HttpExchange::Stage::ok, 100000},
        {"/exactly/100000?chunked", HttpExchange::Stage::ok, 100000},
        {"/exactly/100001", HttpExchange::Stage::too_large, 0},
        {"/exactly/100001?chunked", HttpExchange::Stage::too_large, 0},
        // Were the limit not applied, these would run into the time-out.
        {"/endless", HttpExchange::Stage::too_large, 0},
        {"/announced-endless", HttpExchange::Stage::too_large, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path);
        const auto x = c.get(s.url(k.path), 100000);
        EXPECT_EQ(x.stage, k.stage) << x.error;
        // The head has arrived even when the body is refused, so status is 200 in every case.
        EXPECT_EQ(x.status, 200);
        if (k.stage == HttpExchange::Stage::ok) {
            EXPECT_EQ(x.body, std::string(k.body, 'a'));
        } else {
            EXPECT_EQ(x.error, too_large);
            // Part of the body may have been kept before the stop, but never more than the limit.
            EXPECT_LE(x.body.size(), 100000u);
        }
    }
    // A limit of whole mebibytes is written in MiB, while 100000 above is written in bytes.
    EXPECT_EQ(too_large_text(4 * kBytesPerMiB), "응답이 허용 크기(4 MiB)보다 커서 받기를 중단했습니다");
}

// A length announced above the limit is refused with the head: a server that then sends
// nothing (until it stops by itself, long after) cannot hold the request, and no byte of
// the body is waited for.
TEST(HttpClient, AnnouncedLengthAboveTheLimitIsRefusedWithTheHead) {
    testing::FileServer s;
    // The server announces 100001 bytes and then sends nothing; the client's limit is three times
    // kHangLimit, so too_large here comes from the announced length, not from a time-out.
    s.put("/stalled", Served{.stalled_length = 100001});
    auto c = client(3 * testing::kHangLimit);
    const auto x = c.get(s.url("/stalled"), 100000);
    EXPECT_EQ(x.stage, HttpExchange::Stage::too_large) << x.error;
    EXPECT_EQ(x.error, too_large_text(100000));
    EXPECT_EQ(x.content_length, 100001u);
    EXPECT_TRUE(x.body.empty());
}

TEST(HttpClient, StreamsChunksInOrderWithoutALength) {
    Server s;
    std::string got;
    // Starts at 99 so that an empty optional afterwards shows the head callback set it.
    std::optional<std::uint64_t> length = 99;
    long status = 0;
    auto x = client().get_streamed(
        s.url("/chunked"),
        [&](const ResponseHead& head) -> Status {
            status = head.status;
            length = head.content_length;
            return {};
        },
        [&](std::string_view chunk) -> Status {
            got.append(chunk);
            return {};
        });
    ASSERT_TRUE(x.ok()) << x.error;
    EXPECT_EQ(status, 200);
    EXPECT_FALSE(length.has_value());
    EXPECT_EQ(got, "abcdabcdabcd");
    // Streamed pieces go only to the callback; the exchange's body stays empty.
    EXPECT_TRUE(x.body.empty());
}

TEST(HttpClient, CallbackErrorStopsTheTransfer) {
    Server s;
    auto x = client().get_streamed(
        s.url("/hello"), [](const ResponseHead&) -> Status { return {}; },
        [](std::string_view) -> Status { return err("disk full"); });
    EXPECT_EQ(x.stage, HttpExchange::Stage::aborted);
    EXPECT_EQ(x.error, "disk full");
}

TEST(HttpClient, TotalTimeOutCoversTheBody) {
    Server s;
    std::size_t received = 0;
    const auto start = std::chrono::steady_clock::now();
    // A total of 2 s against a body that would take kHangLimit: ending well before kHangLimit with
    // body_failed shows the limit counts body time too; "imed out" matches either capitalisation
    // of "timed out".
    auto x = client(2s).get_streamed(
        s.url("/slow"), [](const ResponseHead&) -> Status { return {}; },
        [&](std::string_view chunk) -> Status {
            received += chunk.size();
            return {};
        });
    EXPECT_EQ(x.stage, HttpExchange::Stage::body_failed);
    EXPECT_GT(received, 0u) << "bytes were still arriving when the limit passed";
    EXPECT_LT(std::chrono::steady_clock::now() - start, testing::kHangLimit);
    EXPECT_NE(x.error.find("imed out"), std::string::npos) << x.error;
}

}  // namespace
}  // namespace orvel
