// Loopback HTTP servers for one test: each listens on 127.0.0.1 only, serves a table of
// paths, answers byte ranges, can throttle its bodies, and closes itself after a while
// should the test never get to close it.
import { createServer } from 'node:http';

const SELF_STOP_MS = 10 * 60 * 1000;

function parseRange(header, size) {
  const m = /^bytes=(\d*)-(\d*)$/.exec(header || '');
  if (!m || (m[1] === '' && m[2] === '')) return null;
  let start;
  let end;
  if (m[1] === '') {
    start = Math.max(0, size - Number(m[2]));
    end = size - 1;
  } else {
    start = Number(m[1]);
    end = m[2] === '' ? size - 1 : Math.min(Number(m[2]), size - 1);
  }
  return start <= end && start < size ? { start, end } : 'unsatisfiable';
}

// Writes `body` in small pieces at about `rate` bytes a second (all at once without one).
function send(res, body, rate) {
  if (!rate) return res.end(body);
  const piece = Math.max(1024, Math.floor(rate / 20));
  let at = 0;
  const next = () => {
    if (res.destroyed) return;
    if (at >= body.length) return res.end();
    const chunk = body.subarray(at, at + piece);
    at += chunk.length;
    res.write(chunk);
    setTimeout(next, 50);
  };
  next();
}

// routes: { '/path': { body: Buffer|string, type, rate } }; more can be added with put().
export async function startServer(routes = {}) {
  const table = new Map(Object.entries(routes));
  const requests = [];
  const server = createServer((req, res) => {
    const path = new URL(req.url, 'http://x').pathname;
    requests.push(path);
    const route = table.get(path);
    if (!route) {
      res.writeHead(404, { 'content-type': 'text/plain' });
      return res.end('not found');
    }
    const body = Buffer.isBuffer(route.body) ? route.body : Buffer.from(route.body);
    const headers = { 'content-type': route.type || 'application/octet-stream', 'accept-ranges': 'bytes' };
    const range = parseRange(req.headers.range, body.length);
    if (range === 'unsatisfiable') {
      res.writeHead(416, { 'content-range': `bytes */${body.length}` });
      return res.end();
    }
    const part = range ? body.subarray(range.start, range.end + 1) : body;
    if (range) headers['content-range'] = `bytes ${range.start}-${range.end}/${body.length}`;
    headers['content-length'] = part.length;
    res.writeHead(range ? 206 : route.status || 200, headers);
    if (req.method === 'HEAD') return res.end();
    send(res, part, route.rate);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  const stopTimer = setTimeout(() => server.close(), SELF_STOP_MS);
  stopTimer.unref();
  return {
    url: (path) => `http://127.0.0.1:${port}${path}`,
    put: (path, route) => table.set(path, route),
    requests,
    close: () => new Promise((resolve) => {
      clearTimeout(stopTimer);
      server.closeAllConnections();
      server.close(() => resolve());
    }),
  };
}
