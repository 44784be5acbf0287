#pragma once
// Downloading the newer version's installer, verifying it and handing it to the system's
// opener. The application is not replaced: the user installs from the opened image.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/app_handle.hpp"
#include "base/result.hpp"
#include "net/http_client.hpp"

namespace orvel {

// The most of an installer image the download holds in memory: this application's image
// is some tens of MiB, so this leaves room for far larger ones.
inline constexpr std::uint64_t kInstallerImageMaxBytes = 512 * kBytesPerMiB;

// "dmg-opened" once the opener has started on the verified image in the temporary folder.
// Reports "update-progress" texts on the way.
Result<std::string> install_app_update(const AppHandle& app);

// True when every character is an ASCII hexadecimal digit; true for "".
bool is_hex_string(std::string_view s);

// The address's part after its last "/", keeping only ASCII letters, digits, "-", "." and
// "_". Never holds a path separator.
std::string installer_filename(std::string_view download_url);

// The address as a browser sends it: spaces, control characters, non-ASCII bytes and the
// few characters no address may hold literally are percent-encoded; a "%" is left alone,
// so escapes already written stay as they are.
std::string percent_encoded_address(std::string_view url);

}  // namespace orvel
