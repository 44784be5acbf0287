#include "page_probe.hpp"

#include <time.h>

#include <cstdio>

namespace orvel::bench {
namespace {

// First paint: after the load event, the first animation frame in which the page's root
// holds content; reported from the frame after it, once that frame has been produced.
//
// Events: the bridge calls window.__ipc.emit(batch). The page's client sets that function
// with Object.assign onto an existing window.__ipc, so an accessor defined here sees every
// batch first and hands it on to the page's own client (which drops the benchmark's events,
// since nobody listens to them). A phase starts with its first event; it is reported 250 ms
// after its last one, or when the native side asks (window.__benchReport) because some never
// came. Frame gaps are measured while a phase runs, and on request (window.__benchFrames)
// with nothing delivered.
constexpr const char* kProbeScript = R"JS((function () {
  'use strict';
  const post = (report) => window.webkit.messageHandlers.bench.postMessage(JSON.stringify(report));
  const epoch = () => performance.timeOrigin + performance.now();

  window.addEventListener('load', () => {
    const wait = () => {
      const root = document.getElementById('root');
      if (!root || root.childElementCount === 0) return requestAnimationFrame(wait);
      requestAnimationFrame(() => post({ kind: 'paint' }));
    };
    requestAnimationFrame(wait);
  });

  // The page's own frame rate with nothing delivered, for comparison with the phases.
  window.__benchFrames = (ms) => {
    let frames = 0, maxGap = 0, last = performance.now();
    const end = last + ms;
    const frame = (now) => {
      maxGap = Math.max(maxGap, now - last);
      last = now;
      frames++;
      if (now < end) return requestAnimationFrame(frame);
      post({ kind: 'frames', ms, frames, maxFrameGapMs: maxGap });
    };
    requestAnimationFrame(frame);
  };

  let phase = null;
  function report() {
    const p = phase;
    if (!p) return;
    phase = null;
    post({ kind: 'events', phase: p.name, expected: p.n, received: p.received, outOfOrder: p.outOfOrder,
           batches: p.batches, frames: p.frames, maxFrameGapMs: p.maxGap, firstArrivalMs: p.first,
           lastArrivalMs: p.last, maxLatencyMs: p.maxLatency,
           meanLatencyMs: p.received ? p.sumLatency / p.received : 0 });
  }
  window.__benchReport = report;

  function start(e) {
    const p = { name: e.phase, n: e.n, next: 0, received: 0, outOfOrder: 0, batches: 0, frames: 0, maxGap: 0,
                first: epoch(), last: 0, maxLatency: 0, sumLatency: 0, doneAt: 0 };
    let lastFrame = performance.now();
    const frame = (now) => {
      if (phase !== p) return;
      p.maxGap = Math.max(p.maxGap, now - lastFrame);
      p.frames++;
      lastFrame = now;
      if (p.doneAt && now - p.doneAt > 250) return report();
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    return p;
  }

  function record(batch) {
    const now = epoch();
    let seen = false;
    for (const pair of batch) {
      if (!Array.isArray(pair) || pair[0] !== 'bench') continue;
      const e = pair[1];
      if (!phase || phase.name !== e.phase) {
        report();
        phase = start(e);
      }
      const p = phase;
      if (!seen) p.batches++;
      seen = true;
      p.received++;
      if (e.seq !== p.next) p.outOfOrder++;
      p.next = e.seq + 1;
      const latency = now - e.t;
      p.maxLatency = Math.max(p.maxLatency, latency);
      p.sumLatency += latency;
      p.last = now;
      if (p.received === p.n) p.doneAt = performance.now();
    }
  }

  let pageEmit = null;
  const deliver = (batch) => {
    if (Array.isArray(batch)) record(batch);
    if (pageEmit) pageEmit(batch);
  };
  const ipc = window.__ipc || (window.__ipc = {});
  Object.defineProperty(ipc, 'emit', { configurable: true, enumerable: true, get: () => deliver,
                                       set: (f) => { pageEmit = f; } });
})();)JS";

}  // namespace

bool is_paint(const std::string& report) { return report == R"({"kind":"paint"})"; }

namespace {

using Reporter = std::function<void(const std::string&)>;

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    const std::int64_t now = monotonic_ns();
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    gchar* text = jsc_value_to_string(value);
    const std::string report(text);
    g_free(text);
    if (is_paint(report)) print_line(R"({"kind":"paint","t_ns":)" + std::to_string(now) + "}");
    (*static_cast<Reporter*>(data))(report);
}

}  // namespace

void install_probe(WebKitUserContentManager* content, std::function<void(const std::string&)> on_report, bool still) {
    if (still) {
        WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
            "*,*::before,*::after{animation:none!important;transition:none!important}",
            WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
        webkit_user_content_manager_add_style_sheet(content, sheet);
        webkit_user_style_sheet_unref(sheet);
    }
    WebKitUserScript* script = webkit_user_script_new(kProbeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    // Kept for the process's life, like the content manager.
    g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_message),
                     new Reporter(std::move(on_report)));
    webkit_user_content_manager_register_script_message_handler(content, "bench");
}

void count_frames(WebKitWebView* view, int ms) {
    const std::string script = "window.__benchFrames(" + std::to_string(ms) + ")";
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

std::int64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void print_line(const std::string& json) {
    std::fputs(json.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace orvel::bench
