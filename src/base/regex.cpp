#define PCRE2_CODE_UNIT_WIDTH 8
#include "base/regex.hpp"

#include <pcre2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace orvel {

struct Regex::Code {
    pcre2_code* code = nullptr;
    ~Code() { pcre2_code_free(code); }
};

namespace {

// One match block per thread, large enough for every pattern of ours; allocating one per
// search would cost more than the search itself on short lines.
pcre2_match_data* thread_match_data() {
    struct Holder {
        pcre2_match_data* data = pcre2_match_data_create(RegexMatch::kMaxGroups, nullptr);
        ~Holder() { pcre2_match_data_free(data); }
    };
    thread_local Holder holder;
    return holder.data;
}

}  // namespace

Regex::Regex(std::string_view pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    auto code = std::make_shared<Code>();
    code->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF | PCRE2_UCP,
                               &error, &offset, nullptr);
    if (!code->code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, sizeof message);
        std::fprintf(stderr, "bad pattern %.*s at %zu: %s\n", static_cast<int>(pattern.size()), pattern.data(),
                     static_cast<std::size_t>(offset), reinterpret_cast<const char*>(message));
        std::abort();
    }
    // The JIT is an optimisation only; without it the interpreter gives the same matches.
    pcre2_jit_compile(code->code, PCRE2_JIT_COMPLETE);
    code_ = std::move(code);
}

std::optional<RegexMatch> Regex::search(std::string_view subject) const {
    pcre2_match_data* data = thread_match_data();
    const int rc =
        pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, data, nullptr);
    if (rc <= 0) return std::nullopt;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
    RegexMatch m;
    m.count = static_cast<std::size_t>(rc);
    for (std::size_t i = 0; i < m.count; ++i) {
        if (ov[2 * i] == PCRE2_UNSET) continue;
        m.groups[i] = subject.substr(ov[2 * i], ov[2 * i + 1] - ov[2 * i]);
    }
    return m;
}

}  // namespace orvel
