// Serves the browser build (a folder of static files) so that a phone or tablet on the same
// network can play it:
//
//     node tools/serve-web.mjs build/web/site [--host 0.0.0.0] [--port 8080]
//
// Prints the address to open on a phone (this machine's network address) and the local one.
// Only files inside the folder are served, read-only; the game's binary and scripts go out
// compressed when the browser takes gzip. The browser test imports serve() from here.
import {createServer} from 'node:http';
import {createReadStream, promises as fs} from 'node:fs';
import {networkInterfaces} from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {gzipSync} from 'node:zlib';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.wasm': 'application/wasm',
};
const kCompressed = new Set(['.html', '.js', '.mjs', '.css', '.json', '.svg', '.wasm']);

/// Starts serving `root`; resolves to {url, port, close()} once listening.
export function serve(root, {host = '127.0.0.1', port = 0} = {}) {
  const base = path.resolve(root);
  const gzipCache = new Map();  // path -> {mtimeMs, body}

  async function gzipped(file, stat) {
    const cached = gzipCache.get(file);
    if (cached && cached.mtimeMs === stat.mtimeMs && cached.size === stat.size) return cached.body;
    const body = gzipSync(await fs.readFile(file), {level: 9});
    gzipCache.set(file, {mtimeMs: stat.mtimeMs, size: stat.size, body});
    return body;
  }

  const server = createServer(async (request, response) => {
    try {
      if (request.method !== 'GET' && request.method !== 'HEAD') {
        response.writeHead(405, {Allow: 'GET, HEAD'}).end();
        return;
      }
      let name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
      if (name.endsWith('/')) name += 'index.html';
      const file = path.resolve(base, '.' + name);
      if (file !== base && !file.startsWith(base + path.sep)) {
        response.writeHead(403).end();
        return;
      }
      const stat = await fs.stat(file).catch(() => null);
      if (!stat || !stat.isFile()) {
        response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
        return;
      }
      const ext = path.extname(file).toLowerCase();
      const headers = {
        'Content-Type': kTypes[ext] || 'application/octet-stream',
        // A rebuilt game is picked up on reload.
        'Cache-Control': 'no-cache',
        'X-Content-Type-Options': 'nosniff',
      };
      const acceptsGzip = /\bgzip\b/.test(request.headers['accept-encoding'] || '');
      if (acceptsGzip && kCompressed.has(ext)) {
        const body = await gzipped(file, stat);
        // The page's loading bar counts the bytes it unpacks.
        Object.assign(headers, {'Content-Encoding': 'gzip', 'Content-Length': body.length,
                                'X-Decoded-Length': stat.size, Vary: 'Accept-Encoding'});
        response.writeHead(200, headers);
        response.end(request.method === 'HEAD' ? undefined : body);
        return;
      }
      headers['Content-Length'] = stat.size;
      response.writeHead(200, headers);
      if (request.method === 'HEAD') {
        response.end();
      } else {
        createReadStream(file).pipe(response);
      }
    } catch (error) {
      if (!response.headersSent) response.writeHead(400, {'Content-Type': 'text/plain'});
      response.end('bad request\n');
    }
  });

  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      const actual = server.address().port;
      const shown = host === '0.0.0.0' || host === '::' ? '127.0.0.1' : host;
      resolve({
        port: actual,
        url: `http://${shown}:${actual}/`,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

/// This machine's addresses on its networks (what a phone beside it would open).
export function networkAddresses() {
  const found = [];
  for (const list of Object.values(networkInterfaces())) {
    for (const a of list || []) {
      if (a.family === 'IPv4' && !a.internal) found.push(a.address);
    }
  }
  return found;
}

async function main(argv) {
  let root = null;
  let host = '0.0.0.0';
  let port = 8080;
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    if (a === '--host' && i + 1 < argv.length) {
      host = argv[++i];
    } else if (a === '--port' && i + 1 < argv.length) {
      port = Number(argv[++i]);
      if (!Number.isInteger(port) || port < 0 || port > 65535) {
        console.error(`serve-web: --port: "${argv[i]}" is not a port number`);
        process.exit(2);
      }
    } else if (!a.startsWith('--') && root === null) {
      root = a;
    } else {
      console.error(`serve-web: unknown argument ${a}`);
      process.exit(2);
    }
  }
  if (root === null) {
    console.error('usage: node tools/serve-web.mjs FOLDER [--host ADDRESS] [--port N]');
    process.exit(2);
  }
  const stat = await fs.stat(path.join(root, 'index.html')).catch(() => null);
  if (!stat) {
    console.error(`serve-web: ${root} has no index.html; build the web version first`);
    process.exit(1);
  }
  let served;
  try {
    served = await serve(root, {host, port});
  } catch (error) {
    console.error(`serve-web: cannot listen on ${host}:${port} (${error.code || error.message})`);
    process.exit(1);
  }
  console.log('Hexkeep is being served. Open it in a browser:');
  if (host === '0.0.0.0' || host === '::') {
    const lan = networkAddresses();
    for (const address of lan) {
      console.log(`  on a phone or tablet on this network:  http://${address}:${served.port}/`);
    }
    if (lan.length === 0) console.log('  (this machine has no network address a phone could reach)');
  }
  console.log(`  on this machine:                       ${served.url}`);
  console.log('Add ?scene=zombies for the zombie defence. Press Ctrl+C to stop.');
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main(process.argv.slice(2));
}
