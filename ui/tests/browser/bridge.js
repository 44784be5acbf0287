// The stand-in native side for the browser checks, installed into the page before its script runs.
// `scenario` is plain data: fixed answers per command, fixed rejection texts per command, commands left
// unanswered, commands whose answers wait until the check calls window.__release(), and a scripted job.
export function installBridge(scenario) {
  const answers = scenario.answers || {};
  const failures = scenario.failures || {};
  const silent = new Set(scenario.silent || []);
  const held = new Set(scenario.held || []);
  const waiting = [];
  // A state that lasts only until an answer arrives stays on screen for as long as a busy
  // machine takes to look at it.
  window.__release = () => waiting.splice(0).forEach((answer) => answer());
  const calls = [];
  window.__calls = calls;
  // Every scenario starts from empty storage: the browser profile is shared between them.
  localStorage.clear();
  for (const [key, value] of Object.entries(scenario.storage || {})) localStorage.setItem(key, value);
  // Storage operations that throw, as in a web view whose storage is refused or full.
  for (const operation of scenario.refusedStorage || []) {
    Storage.prototype[operation] = () => {
      throw new DOMException('storage refused', 'SecurityError');
    };
  }
  let jobIndex = 0;
  const reply = (id, ok, value) => setTimeout(() => window.__ipc.resolve(id, ok, value), 0);
  // A job replays its events, then answers "ok" unless it is scripted to stay open.
  const replayJob = (job, done) => {
    let t = 0;
    for (const [delay, event, payload] of job.events) {
      t += delay;
      setTimeout(() => window.__ipc.emit([[event, payload]]), t);
    }
    if (!job.open) setTimeout(done, t + 50);
  };
  const answer = (id, cmd, args) => {
    if (cmd === 'download_video' && scenario.jobs) {
      replayJob(scenario.jobs[jobIndex++] || { events: [] }, () => reply(id, true, 'ok'));
      return;
    }
    if (cmd === 'get_video_info' && scenario.infoByUrl) {
      const info = scenario.infoByUrl[args.url];
      reply(id, Boolean(info), info || 'ERROR: unknown video');
      return;
    }
    if (cmd in failures) reply(id, false, failures[cmd]);
    else if (cmd in answers) reply(id, true, answers[cmd]);
    else if (cmd.startsWith('plugin:event|')) reply(id, true, null);
    else reply(id, false, `no answer for ${cmd}`);
  };
  window.webkit = {
    messageHandlers: {
      ipc: {
        postMessage(text) {
          const { id, cmd, args } = JSON.parse(text);
          calls.push({ cmd, args });
          if (silent.has(cmd)) return;
          if (held.has(cmd)) waiting.push(() => answer(id, cmd, args));
          else answer(id, cmd, args);
        },
      },
    },
  };
}
