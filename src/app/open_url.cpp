#include "app/open_url.hpp"

#include "app/system_opener.hpp"
#include "base/text.hpp"

namespace orvel {

Status open_url(const OsProfile& os, const std::string& url) {
    if (!text::starts_with(url, "http://") && !text::starts_with(url, "https://"))
        return err("URL이 http(s)로 시작해야 합니다");
    return open_with_system(os, url);
}

}  // namespace orvel
