// Serves the browser build (a folder of static files) so that a phone or tablet on the same
// network can play it:
//
//     node tools/serve-web.mjs build/web/site [--host 0.0.0.0] [--port 8080]
//
// Prints the address to open on a phone (this machine's network address) and the local one.
// Only files inside the folder are served, read-only. Caching follows the build
// (tools/web-site.mjs): an address whose ?v= is its file's content hash is cached for good
// (immutable); everything else, the page, the manifest and the service worker among them, is
// revalidated on every use by its ETag (304 when unchanged). Files go out as their Brotli copy
// (FILE.br) where the browser takes Brotli, else their gzip copy (FILE.gz), as the build made them;
// a file without a current copy is gzipped here. The browser test imports serve() from here.
import {createServer} from 'node:http';
import {createReadStream, promises as fs} from 'node:fs';
import {networkInterfaces} from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {gzipSync} from 'node:zlib';

import {contentHash, kCompressible} from './web-site.mjs';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.wasm': 'application/wasm',
};

const kForever = 'public, max-age=31536000, immutable';
const kRevalidate = 'no-cache';

/// The encodings an Accept-Encoding header takes, by name, with their q-values ("*" too).
export function acceptedEncodings(header) {
  const accepted = new Map();
  for (const part of (header || '').split(',')) {
    const [token, ...params] = part.toLowerCase().split(';');
    const name = token.trim();
    if (!name) continue;
    // A q-value that does not read as one refuses the encoding: the file as it is always reads.
    let q = 1;
    for (const p of params) {
      const [key, value] = p.split('=').map((x) => x.trim());
      if (key === 'q') q = /^[0-9.]+$/.test(value || '') ? Number(value) : 0;
    }
    accepted.set(name, Number.isFinite(q) ? q : 0);
  }
  return accepted;
}

/// The best of `offered` (in order of preference) that the header takes, or null.
export function chooseEncoding(header, offered) {
  const accepted = acceptedEncodings(header);
  for (const name of offered) {
    const q = accepted.has(name) ? accepted.get(name) : accepted.get('*') ?? 0;
    if (q > 0) return name;
  }
  return null;
}

/// Whether an If-None-Match header names `etag` (compared weakly, as that header is).
export function matchesEtag(header, etag) {
  if (!header) return false;
  if (header.trim() === '*') return true;
  const bare = (tag) => tag.trim().replace(/^W\//, '');
  return header.split(',').some((tag) => bare(tag) === bare(etag));
}

/// Starts serving `root`; resolves to {url, port, close(), bytesSent()} once listening.
/// bytesSent() counts every byte written to the network (headers too) since the start.
export function serve(root, {host = '127.0.0.1', port = 0} = {}) {
  const base = path.resolve(root);
  const known = new Map();  // path -> {mtimeMs, size, hash, gzip}

  // A file's content hash, and its gzip when one is made here, kept while the file is unchanged.
  async function about(file, stat) {
    const cached = known.get(file);
    if (cached && cached.mtimeMs === stat.mtimeMs && cached.size === stat.size) return cached;
    const entry = {mtimeMs: stat.mtimeMs, size: stat.size, hash: contentHash(await fs.readFile(file)), gzip: null};
    known.set(file, entry);
    return entry;
  }

  // The build's compressed copy, if it is as new as the file.
  async function copy(file, stat, suffix) {
    const packed = await fs.stat(file + suffix).catch(() => null);
    return packed && packed.isFile() && packed.mtimeMs >= stat.mtimeMs ? {file: file + suffix, size: packed.size} : null;
  }

  let closedBytes = 0;
  const sockets = new Set();

  const server = createServer(async (request, response) => {
    try {
      if (request.method !== 'GET' && request.method !== 'HEAD') {
        response.writeHead(405, {Allow: 'GET, HEAD'}).end();
        return;
      }
      const address = new URL(request.url, 'http://x');
      let name = decodeURIComponent(address.pathname);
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
      const info = await about(file, stat);
      const headers = {
        'Content-Type': kTypes[ext] || 'application/octet-stream',
        // An address naming this file's content never changes; any other is asked again.
        'Cache-Control': address.searchParams.get('v') === info.hash ? kForever : kRevalidate,
        'X-Content-Type-Options': 'nosniff',
      };

      let body = null;  // {file} or {buffer}, and its encoding
      let encoding = null;
      if (kCompressible.has(ext)) {
        headers.Vary = 'Accept-Encoding';
        const brotli = await copy(file, stat, '.br');
        const gzip = await copy(file, stat, '.gz');
        encoding = chooseEncoding(request.headers['accept-encoding'], ['br', 'gzip']);
        if (encoding === 'br' && brotli) {
          body = brotli;
        } else if (encoding === 'br' || encoding === 'gzip') {
          encoding = 'gzip';
          if (gzip) {
            body = gzip;
          } else {
            if (!info.gzip) info.gzip = gzipSync(await fs.readFile(file), {level: 9});
            body = {buffer: info.gzip, size: info.gzip.length};
          }
        }
      }
      // Each encoding is its own representation, with its own tag.
      headers.ETag = `"${info.hash}${encoding ? '-' + encoding : ''}"`;
      if (matchesEtag(request.headers['if-none-match'], headers.ETag)) {
        delete headers['Content-Type'];
        response.writeHead(304, headers).end();
        return;
      }
      if (encoding) {
        // The page's loading bar counts the bytes it unpacks.
        Object.assign(headers, {'Content-Encoding': encoding, 'X-Decoded-Length': stat.size});
      } else {
        body = {file, size: stat.size};
      }
      headers['Content-Length'] = body.size;
      response.writeHead(200, headers);
      if (request.method === 'HEAD') {
        response.end();
      } else if (body.buffer) {
        response.end(body.buffer);
      } else {
        createReadStream(body.file).pipe(response);
      }
    } catch (error) {
      if (!response.headersSent) response.writeHead(400, {'Content-Type': 'text/plain'});
      response.end('bad request\n');
    }
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => {
      closedBytes += socket.bytesWritten;
      sockets.delete(socket);
    });
  });

  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      const actual = server.address().port;
      const shown = host === '0.0.0.0' || host === '::' ? '127.0.0.1' : host;
      resolve({
        port: actual,
        url: `http://${shown}:${actual}/`,
        bytesSent: () => [...sockets].reduce((sum, s) => sum + s.bytesWritten, closedBytes),
        // Browsers keep idle connections open; those go too.
        close: () => new Promise((done) => {
          server.close(done);
          server.closeAllConnections();
        }),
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
    // Browsers run service workers only over HTTPS or on the machine itself.
    if (lan.length > 0) console.log('  (from a phone at that address the game plays online only: see the README to install it)');
  }
  console.log(`  on this machine:                       ${served.url}`);
  console.log('Add ?scene=zombies for the zombie defence. Press Ctrl+C to stop.');
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main(process.argv.slice(2));
}
