#include "wire/json_writer.hpp"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace orvel::wire {

std::string json_string(std::string_view s) {
    // Malformed UTF-8 is written with U+FFFD rather than failing the whole record.
    return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string json_number(double v) {
    if (!std::isfinite(v)) return "null";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    // Mark a whole value as a float, as JSON writers of 64-bit floats do ("100.0").
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

ObjectWriter& ObjectWriter::raw(std::string_view key, std::string_view json_value) {
    if (out_.size() > 1) out_ += ',';
    out_ += json_string(key);
    out_ += ':';
    out_ += json_value;
    return *this;
}

}  // namespace orvel::wire
