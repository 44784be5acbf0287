#pragma once
// A compact JSON object writer that keeps keys in the order they are added.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvel::wire {

std::string json_string(std::string_view s);
std::string json_number(double v);

class ObjectWriter {
public:
    ObjectWriter& text(std::string_view key, std::string_view value) { return raw(key, json_string(value)); }
    ObjectWriter& flag(std::string_view key, bool value) { return raw(key, value ? "true" : "false"); }
    ObjectWriter& uint(std::string_view key, std::uint64_t value) { return raw(key, std::to_string(value)); }
    ObjectWriter& number(std::string_view key, double value) { return raw(key, json_number(value)); }
    ObjectWriter& raw(std::string_view key, std::string_view json_value);
    std::string finish() { return out_ + "}"; }

private:
    std::string out_ = "{";
};

}  // namespace orvel::wire
