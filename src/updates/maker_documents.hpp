#pragma once
// The maker's documents: where they lie under `maker_base_url`, and the status rule of
// the version document and the installer image.

#include <string>
#include <string_view>

#include "app/settings.hpp"

namespace orvel {

inline constexpr std::string_view kVersionDocumentPath = "pellam/version.json";
inline constexpr std::string_view kAnnouncementPath = "pellam/announcement.json";

inline std::string maker_document_url(const Settings& s, std::string_view path) { return s.maker_base_url + std::string(path); }

// The HTTP client reports statuses without judging them; this is the judgement, worded as
// the client's own error.
inline bool is_error_status(long status) { return status >= 400 && status <= 599; }
std::string status_error_text(long status, std::string_view url);

}  // namespace orvel
