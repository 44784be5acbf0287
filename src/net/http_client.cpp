#include "net/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "base/text.hpp"

namespace orvel {

struct HttpClient::Impl {
    CURL* curl = nullptr;
    curl_slist* headers = nullptr;
    std::chrono::milliseconds timeout{0};
    ~Impl() {
        if (curl) curl_easy_cleanup(curl);
        if (headers) curl_slist_free_all(headers);
    }
};

namespace {

std::mutex roots_file_lock;
std::string roots_file;  // a PEM file in place of the built-in bundle; empty: that bundle

// Up to this size, a body without an announced length grows as a string does.
constexpr std::uint64_t kGrowInSteps = 1024 * 1024;

// State of one transfer, shared with libcurl's callbacks.
struct Transfer {
    CURL* curl = nullptr;
    const HttpClient::HeadFn* on_head = nullptr;
    const HttpClient::ChunkFn* on_chunk = nullptr;
    std::string* body = nullptr;
    std::uint64_t max_body = 0;  // with `body`
    bool too_large = false;      // the body passed `max_body`
    bool head_done = false;      // the final response head has arrived
    bool location_seen = false;  // in the current header block
    std::string location;        // the last Location value seen
    std::string abort_error;     // set when a callback refused
    long status = 0;
    std::optional<std::uint64_t> length;
    std::string url;
};

std::string effective_url(CURL* curl) {
    char* url = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &url);
    return url ? std::string(url) : std::string();
}

void take_head(Transfer& t) {
    t.head_done = true;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.status);
    curl_off_t len = -1;
    curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
    if (len >= 0) t.length = static_cast<std::uint64_t>(len);
    t.url = effective_url(t.curl);
}

// Returns false when the transfer must stop.
bool finish_head(Transfer& t) {
    if (t.head_done) return true;
    take_head(t);
    if (t.body && t.length && *t.length > t.max_body) {
        t.too_large = true;
        return false;
    }
    if (t.on_head && *t.on_head) {
        if (auto ok = (*t.on_head)(ResponseHead{t.status, t.length, t.url}); !ok) {
            t.abort_error = ok.error();
            return false;
        }
    }
    return true;
}

std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::string_view line(data, size * n);
    if (line.rfind("HTTP/", 0) == 0) {
        t.location_seen = false;
    } else if (line.size() >= 9 && strncasecmp(line.data(), "location:", 9) == 0) {
        t.location_seen = true;
        t.location = std::string(text::trim(line.substr(9)));
    } else if (line == "\r\n" || line == "\n") {
        long code = 0;
        curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &code);
        // A redirect that will be followed is not the final head; 1xx heads never are.
        const bool followed = code >= 300 && code < 400 && t.location_seen;
        if (!followed && code >= 200 && !finish_head(t)) return 0;
    }
    return size * n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::string_view chunk(data, size * n);
    if (!finish_head(t)) return 0;
    if (t.body) {
        if (chunk.size() > t.max_body - t.body->size()) {
            t.too_large = true;
            return 0;
        }
        // A large body is never copied to grow: its whole announced length, or else the
        // whole limit once it passes kGrowInSteps, is set aside at once (pages that are
        // never written cost no memory).
        const std::uint64_t needed = t.body->size() + chunk.size();
        if (needed > t.body->capacity()) {
            std::uint64_t room = needed;
            if (t.length) {
                room = std::max(room, *t.length);
            } else if (needed > kGrowInSteps) {
                room = t.max_body;
            }
            t.body->reserve(static_cast<std::size_t>(room));
        }
        t.body->append(chunk);
    }
    if (t.on_chunk && *t.on_chunk) {
        if (auto ok = (*t.on_chunk)(chunk); !ok) {
            t.abort_error = ok.error();
            return 0;
        }
    }
    return chunk.size();
}

bool is_https(std::string_view url) { return text::ascii_lower(url.substr(0, 6)) == "https:"; }

HttpExchange perform(CURL* curl, const std::string& url, Transfer& t) {
    if (url.find('\0') != std::string::npos) {
        // libcurl takes the address as a C string and would request only the part before it.
        HttpExchange refused;
        refused.error = "주소에 NUL 문자(U+0000)가 들어 있어 요청하지 않았습니다";
        return refused;
    }
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    const CURLcode rc = curl_easy_perform(curl);

    HttpExchange x;
    if (rc == CURLE_OK) finish_head(t);
    x.status = t.status;
    x.content_length = t.length;
    x.url = t.head_done ? t.url : effective_url(curl);
    if (t.too_large) {
        x.stage = HttpExchange::Stage::too_large;
        x.error = too_large_text(t.max_body);
    } else if (rc == CURLE_OK && t.abort_error.empty()) {
        x.stage = HttpExchange::Stage::ok;
    } else if (!t.abort_error.empty()) {
        x.stage = HttpExchange::Stage::aborted;
        x.error = t.abort_error;
    } else {
        x.stage = t.head_done ? HttpExchange::Stage::body_failed : HttpExchange::Stage::send_failed;
        x.error = errbuf[0] ? std::string(errbuf) : curl_easy_strerror(rc);
        // libcurl only says that the protocol is disabled; say which hop was refused and why.
        if (rc == CURLE_UNSUPPORTED_PROTOCOL && is_https(url) && !t.location.empty())
            x.error = insecure_redirect_text(t.location);
    }
    return x;
}

}  // namespace

std::string too_large_text(std::uint64_t max_body_bytes) {
    const std::string limit = max_body_bytes % kBytesPerMiB == 0
                                  ? std::to_string(max_body_bytes / kBytesPerMiB) + " MiB"
                                  : std::to_string(max_body_bytes) + "바이트";
    return "응답이 허용 크기(" + limit + ")보다 커서 받기를 중단했습니다";
}

std::string insecure_redirect_text(std::string_view location) {
    return "보안 연결(https)로 요청했는데 https가 아닌 주소로 넘겨져 따라가지 않았습니다: " + std::string(location);
}

void trust_roots_file(std::filesystem::path pem_file) {
    std::lock_guard hold(roots_file_lock);
    roots_file = pem_file.string();
}

HttpClient::HttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

Result<HttpClient> HttpClient::create(std::chrono::milliseconds total_timeout) {
    static std::once_flag once;
    static CURLcode init_rc = CURLE_OK;
    std::call_once(once, [] { init_rc = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (init_rc != CURLE_OK) return err(curl_easy_strerror(init_rc));
    auto impl = std::make_unique<Impl>();
    impl->curl = curl_easy_init();
    // curl_easy_init reports no reason; running out of memory is the only one it has.
    if (!impl->curl) return err(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    impl->timeout = total_timeout;
    // libcurl sends "Accept: */*" by default; an empty value removes it.
    impl->headers = curl_slist_append(nullptr, "Accept:");
    return HttpClient(std::move(impl));
}

namespace {
void configure(CURL* curl, curl_slist* headers, std::chrono::milliseconds timeout, const std::string& url) {
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, std::string(kUserAgent).c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Plain http may still redirect to either, as loopback test servers do.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, is_https(url) ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    std::lock_guard hold(roots_file_lock);
    if (!roots_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, roots_file.c_str());
}
}  // namespace

HttpExchange HttpClient::get(const std::string& url, std::uint64_t max_body_bytes, const HeadFn& on_head) {
    configure(impl_->curl, impl_->headers, impl_->timeout, url);
    std::string body;
    Transfer t;
    t.curl = impl_->curl;
    t.on_head = &on_head;
    t.body = &body;
    t.max_body = max_body_bytes;
    HttpExchange x = perform(impl_->curl, url, t);
    x.body = std::move(body);
    return x;
}

HttpExchange HttpClient::get_streamed(const std::string& url, const HeadFn& on_head, const ChunkFn& on_chunk) {
    configure(impl_->curl, impl_->headers, impl_->timeout, url);
    Transfer t;
    t.curl = impl_->curl;
    t.on_head = &on_head;
    t.on_chunk = &on_chunk;
    // Larger pieces than libcurl's 16 KiB default mean far fewer file writes per download.
    curl_easy_setopt(impl_->curl, CURLOPT_BUFFERSIZE, 128L * 1024);
    return perform(impl_->curl, url, t);
}

}  // namespace orvel
