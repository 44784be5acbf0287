#pragma once
// Reading a call's arguments by the records' reading rules: the two option records and the
// single text arguments. Every failure is the platform's invalid-argument text.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "wire/records.hpp"

namespace orvel::wire {

// The platform's invalid-argument text, for the argument `key` of `command`.
std::string invalid_args(std::string_view key, std::string_view command, std::string_view reader_message);

// Reads `opts` from a call's arguments.
Result<DownloadOptions> read_download_options(const nlohmann::json& args, std::string_view command);
Result<ShortsOptions> read_shorts_options(const nlohmann::json& args, std::string_view command);
// A single text argument: present, and a JSON string.
Result<std::string> read_text_arg(const nlohmann::json& args, std::string_view key, std::string_view command);

}  // namespace orvel::wire
