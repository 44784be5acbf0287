#pragma once
// The maker's version document: its fetch, the entry for this platform and the version
// that entry offers.

#include <nlohmann/json.hpp>
#include <string>

#include "app/app_handle.hpp"
#include "base/os_profile.hpp"
#include "base/result.hpp"
#include "base/semver.hpp"

namespace orvel {

// The document under `maker_base_url`, parsed, whatever its JSON type.
Result<nlohmann::json> fetch_app_version_json(const Settings& settings);

// A copy of the profile's first entry when it is complete (`version`, `download_url` and
// `sha256` all non-blank strings), else a copy of whatever the second key holds, else null.
// Callers treat anything but an object as no entry.
nlohmann::json select_version_entry(const nlohmann::json& document, const OsProfile& os);

struct EntryVersion {
    std::string text;  // trimmed, leading lower-case "v"s removed
    SemVer version;
};

Result<EntryVersion> parse_entry_version(const nlohmann::json& entry);

// The value under `key` when `v` is an object holding a string there, else "".
std::string string_field(const nlohmann::json& v, const char* key);

}  // namespace orvel
