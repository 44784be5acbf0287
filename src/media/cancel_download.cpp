/*
 * Cancels the current job by claiming its registered id, stopping that group, and settling the
 * claim before any failure is reported.
 */
#include "media/cancel_download.hpp"

#include "media/current_job.hpp"

namespace orvel {

Result<bool> cancel_download() {
    const std::optional<std::uint32_t> pid = begin_cancel();
    if (!pid) return false;
    auto stopped = terminate_process_tree(*pid);
    end_cancel(*pid, stopped.ok());
    if (!stopped) return std::move(stopped).take_error();
    return true;
}

}  // namespace orvel
