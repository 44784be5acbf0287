// A stand-in for the native side of the bridge: it receives the page's posted calls, answers them
// from per-command handlers, and emits events the way the shell does (window.__ipc.emit with a batch).

export function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const defaultHandlers = {
  check_binaries_ready: () => true,
  'plugin:event|listen': () => null,
  'plugin:event|unlisten': () => null,
  'plugin:clipboard-manager|read_text': () => '',
  'plugin:path|resolve_directory': () => '/home/user/Downloads',
  'plugin:notification|is_permission_granted': () => true,
  'plugin:notification|request_permission': () => 'granted',
  'plugin:notification|notify': () => null,
  'plugin:dialog|open': () => null,
  check_app_update: () => ({ current_version: '1.0.2', latest_version: '1.0.2', update_available: false, release_notes_url: '' }),
  check_yt_dlp_update: () => ({ current_version: '2025.01.01', latest_version: '2025.01.01', update_available: false }),
  fetch_announcement: () => null,
};

// Handlers return a value (the answer), throw a text (the rejection), or return a promise of either.
export function installNative() {
  const handlers = { ...defaultHandlers };
  const calls = [];
  const native = {
    calls,
    on(cmd, handler) {
      handlers[cmd] = handler;
      return native;
    },
    callsOf(cmd) {
      return calls.filter((c) => c.cmd === cmd);
    },
    emit(event, payload) {
      window.__ipc.emit(JSON.parse(JSON.stringify([[event, payload]])));
    },
  };
  window.webkit = {
    messageHandlers: {
      ipc: {
        postMessage(text) {
          const { id, cmd, args } = JSON.parse(text);
          calls.push({ cmd, args });
          const handler = handlers[cmd];
          Promise.resolve()
            .then(() => {
              if (!handler) throw `unknown command ${cmd}`;
              return handler(args);
            })
            .then(
              (value) => window.__ipc.resolve(id, true, value === undefined ? null : JSON.parse(JSON.stringify(value))),
              (error) => window.__ipc.resolve(id, false, String(error)),
            );
        },
      },
    },
  };
  return native;
}
