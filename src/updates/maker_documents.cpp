#include "updates/maker_documents.hpp"

namespace orvel {

std::string status_error_text(long status, std::string_view url) {
    const char* kind = status < 500 ? "client error" : "server error";
    return "HTTP status " + std::string(kind) + " (" + std::to_string(status) + ") for url (" + std::string(url) + ")";
}

}  // namespace orvel
