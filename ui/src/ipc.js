// Page-side client of the bridge: calls go out through WebKit's script message handler "ipc";
// the native side answers through window.__ipc.resolve and delivers events through window.__ipc.emit.

let nextCallId = 1;
const pendingCalls = new Map();
const eventHandlers = new Map();

function resolveCall(id, ok, value) {
  const call = pendingCalls.get(id);
  if (!call) return;
  pendingCalls.delete(id);
  if (ok) call.resolve(value);
  else call.reject(typeof value === 'string' ? value : String(value));
}

function emitBatch(batch) {
  if (!Array.isArray(batch)) return;
  for (const pair of batch) {
    if (!Array.isArray(pair)) continue;
    const [event, payload] = pair;
    const handlers = eventHandlers.get(event);
    if (!handlers) continue;
    // A copy: a handler may end its own subscription while the batch is delivered.
    for (const handler of [...handlers]) {
      try {
        handler({ event, payload });
      } catch (e) {
        console.error(e);
      }
    }
  }
}

window.__ipc = Object.assign(window.__ipc || {}, { resolve: resolveCall, emit: emitBatch });

export function invoke(cmd, args = {}) {
  return new Promise((resolve, reject) => {
    const id = nextCallId++;
    pendingCalls.set(id, { resolve, reject });
    try {
      window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ id, cmd, args }));
    } catch (e) {
      pendingCalls.delete(id);
      reject(`bridge unavailable: ${e?.message ?? e}`);
    }
  });
}

export async function listen(event, handler) {
  await invoke('plugin:event|listen', { event });
  let handlers = eventHandlers.get(event);
  if (!handlers) eventHandlers.set(event, (handlers = new Set()));
  const entry = (e) => handler(e);
  handlers.add(entry);
  return () => {
    if (!handlers.delete(entry)) return;
    if (handlers.size === 0) {
      eventHandlers.delete(event);
      invoke('plugin:event|unlisten', { event }).catch(() => {});
    }
  };
}

export function downloadDir() {
  return invoke('plugin:path|resolve_directory', { directory: 'Download' });
}

export function pickFolder(defaultPath) {
  return invoke('plugin:dialog|open', { directory: true, multiple: false, defaultPath: defaultPath || null });
}

export function readClipboardText() {
  return invoke('plugin:clipboard-manager|read_text', {});
}

export function isPermissionGranted() {
  return invoke('plugin:notification|is_permission_granted', {});
}

export function requestPermission() {
  return invoke('plugin:notification|request_permission', {});
}

export function sendNotification(title, body) {
  return invoke('plugin:notification|notify', { options: { title, body } });
}
