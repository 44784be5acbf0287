#include "app/open_commands.hpp"

#include "base/subprocess.hpp"
#include "base/text.hpp"

namespace orvel {
namespace {

// Started in our own group, environment and streams; not waited for. The dropped handle
// reaps the opener in the background.
Status start_opener(const OsProfile& os, const std::string& target) {
    SpawnSpec spec;
    spec.program = std::string(os.opener);
    spec.search_path = true;
    spec.args = {target};
    auto child = Subprocess::spawn(spec);
    if (!child) return std::move(child).take_error();
    return {};
}

}  // namespace

Status open_url(const OsProfile& os, const std::string& url) {
    if (!text::starts_with(url, "http://") && !text::starts_with(url, "https://"))
        return err("URL이 http(s)로 시작해야 합니다");
    return start_opener(os, url);
}

Status open_folder(const OsProfile& os, const std::string& path) {
    // The openers take no "--", so a relative path that looks like an option is given a
    // "./" that names the same folder and cannot be read as one.
    return start_opener(os, path.starts_with('-') ? "./" + path : path);
}

}  // namespace orvel
