#pragma once
// The fetch_announcement command: the maker's current announcement. Any network or content
// problem means "none"; only a client that cannot be built is an error.

#include <optional>
#include <string_view>

#include "app/app_handle.hpp"
#include "base/result.hpp"
#include "wire/records.hpp"

namespace orvel {

Result<std::optional<Announcement>> fetch_announcement(const AppHandle& app);

// The announcement a fetched document holds: none unless it is JSON with a non-empty `id`.
std::optional<Announcement> announcement_from_json(std::string_view body);

}  // namespace orvel
