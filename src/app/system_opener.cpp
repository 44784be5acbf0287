#include "app/system_opener.hpp"

#include "base/subprocess.hpp"

namespace orvel {

Status open_with_system(const OsProfile& os, const std::string& target) {
    SpawnSpec spec;
    spec.program = std::string(os.opener);
    spec.search_path = true;
    // The openers take no "--"; "./" before a relative path names the same entry and cannot
    // be read as an option. A checked web address never begins with "-".
    spec.args = {target.starts_with('-') ? "./" + target : target};
    // The dropped handle reaps the opener in the background.
    auto child = Subprocess::spawn(spec);
    if (!child) return std::move(child).take_error();
    return {};
}

}  // namespace orvel
