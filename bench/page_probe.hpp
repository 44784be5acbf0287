#pragma once
// What both windows of the shell benchmark add to the page: a script that reports the
// page's first paint and records the events the bridge delivers, and the "bench" message
// handler that hears its reports.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <string>

namespace orvel::bench {

// Adds the probe to `content` before the page loads. Every report (JSON text) goes to
// `on_report` on the main thread; a first paint is printed first, as
// {"kind":"paint","t_ns":N} with the time it arrived. `still` stops the page's own
// animations and transitions, so that its frames show what delivery alone costs.
void install_probe(WebKitUserContentManager* content, std::function<void(const std::string&)> on_report,
                   bool still = false);

bool is_paint(const std::string& report);

// Asks the page to count its frames for `ms` with nothing delivered; it reports
// {"kind":"frames","frames":N,"maxFrameGapMs":G,...}. Main thread only.
void count_frames(WebKitWebView* view, int ms);

inline constexpr int kIdleFramesMs = 2000;

// CLOCK_MONOTONIC in nanoseconds: the clock the driver reads before it starts the process.
std::int64_t monotonic_ns();

// One JSON line on standard output, flushed.
void print_line(const std::string& json);

}  // namespace orvel::bench
