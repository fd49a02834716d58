// The site step (tools/web-site.mjs) and the server (tools/serve-web.mjs) on a small site of
// their own, without a browser: what is cached for how long, which encoding goes out, and what a
// rebuild leaves alone.
//
//     node --test tests/web/serve.test.mjs
import assert from 'node:assert/strict';
import {mkdtempSync, readFileSync, rmSync, statSync, utimesSync, writeFileSync} from 'node:fs';
import {request} from 'node:http';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {after, before, describe, test} from 'node:test';
import {brotliDecompressSync, gunzipSync} from 'node:zlib';

import {chooseEncoding, matchesEtag, serve} from '../../tools/serve-web.mjs';
import {buildSite, contentHash} from '../../tools/web-site.mjs';

const kGame = 'const game = "' + 'tower '.repeat(2000) + '";\n';
const kPage = '<!doctype html><html><head><link rel="stylesheet" href="style.css">' +
              '<link rel="manifest" href="manifest.webmanifest"></head>' +
              '<body><script src="game.js"></script><a href="https://example.org/x.js">x</a></body></html>\n';
const kIcon = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10" fill="#e2b04a"/></svg>';

/// GET (or `method`) of `address` with `headers`: {status, headers, body} with the body as sent.
function get(url, address, headers = {}, method = 'GET') {
  return new Promise((resolve, reject) => {
    const r = request(new URL(address, url), {method, headers}, (response) => {
      const chunks = [];
      response.on('data', (c) => chunks.push(c));
      response.on('end', () => resolve({status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks)}));
    });
    r.on('error', reject);
    r.end();
  });
}

describe('the site step and the server', () => {
  let dir;
  let sources;
  let built;
  let server;
  before(async () => {
    dir = mkdtempSync(path.join(tmpdir(), 'hexkeep-site-'));
    sources = mkdtempSync(path.join(tmpdir(), 'hexkeep-sources-'));
    writeFileSync(path.join(dir, 'game.js'), kGame);
    writeFileSync(path.join(dir, 'style.css'), 'body { margin: 0; }\n');
    for (const [name, text] of [['index.html', kPage], ['sw.js', '// the worker\n'], ['icon.svg', kIcon]]) {
      writeFileSync(path.join(sources, name), text);
    }
    built = await buildSite({site: dir, page: path.join(sources, 'index.html'), worker: path.join(sources, 'sw.js'),
                             icon: path.join(sources, 'icon.svg')});
    server = await serve(dir);
  });
  after(async () => {
    if (server) await server.close();
    rmSync(dir, {recursive: true, force: true});
    rmSync(sources, {recursive: true, force: true});
  });

  test('the page names its files by content, and the worker keeps every one of them', () => {
    const page = readFileSync(path.join(dir, 'index.html'), 'utf8');
    const hash = contentHash(kGame);
    assert.match(page, new RegExp(`<script src="game.js\\?v=${hash}">`));
    assert.match(page, /href="style.css\?v=[0-9a-f]{16}"/);
    assert.match(page, /href="manifest.webmanifest"/, 'the manifest keeps its address (revalidated)');
    assert.match(page, /href="https:\/\/example.org\/x.js"/, 'other sites\' addresses are left alone');
    assert.match(page, new RegExp(`<meta name="hexkeep-build" content="${built.version}">`));
    const worker = readFileSync(path.join(dir, 'sw.js'), 'utf8');
    assert.match(worker, /\/\/ the worker\n$/);
    const urls = built.precache.map((e) => e.url.replace(/\?v=.*/, '')).sort();
    assert.deepEqual(urls, ['game.js', 'icons/apple-touch-icon.png', 'icons/icon-192.png', 'icons/icon-512.png',
                            'icons/icon-maskable-512.png', 'index.html', 'manifest.webmanifest', 'style.css']);
    for (const {url, hash: h} of built.precache) {
      assert.equal(contentHash(readFileSync(path.join(dir, url.replace(/\?v=.*/, '')))), h, url);
    }
    const manifest = JSON.parse(readFileSync(path.join(dir, 'manifest.webmanifest'), 'utf8'));
    assert.deepEqual(manifest.icons.map((i) => [i.sizes, i.purpose]),
                     [['192x192', 'any'], ['512x512', 'any'], ['512x512', 'maskable']]);
    const png = readFileSync(path.join(dir, 'icons/icon-maskable-512.png'));
    assert.equal(png.readUInt32BE(16), 512, 'rendered at its size');
  });

  test('a rebuild with nothing changed keeps the version and leaves the files alone', async () => {
    const times = ['index.html', 'game.js.br', 'icons/icon-512.png'].map((n) => statSync(path.join(dir, n)).mtimeMs);
    const again = await buildSite({site: dir, page: path.join(sources, 'index.html'), worker: path.join(sources, 'sw.js'),
                                   icon: path.join(sources, 'icon.svg')});
    assert.equal(again.version, built.version);
    assert.deepEqual(['index.html', 'game.js.br', 'icons/icon-512.png'].map((n) => statSync(path.join(dir, n)).mtimeMs), times);
  });

  test('caching: hashed addresses for good, the rest revalidated by ETag', async () => {
    const hash = contentHash(kGame);
    const cases = [
      {address: `game.js?v=${hash}`, cache: 'public, max-age=31536000, immutable'},
      {address: 'game.js?v=0123456789abcdef', cache: 'no-cache'},  // another build's address
      {address: 'game.js', cache: 'no-cache'},
      {address: '/', cache: 'no-cache'},
      {address: 'manifest.webmanifest', cache: 'no-cache', type: 'application/manifest+json'},
      {address: 'sw.js', cache: 'no-cache'},
    ];
    for (const {address, cache, type} of cases) {
      const first = await get(server.url, address, {'accept-encoding': 'br'});
      assert.equal(first.status, 200, address);
      assert.equal(first.headers['cache-control'], cache, address);
      if (type) assert.equal(first.headers['content-type'], type);
      const etag = first.headers.etag;
      assert.match(etag, /^"[0-9a-f]{16}-br"$/, address);
      const again = await get(server.url, address, {'accept-encoding': 'br', 'if-none-match': `"other", W/${etag}`});
      assert.equal(again.status, 304, `${address} revalidates`);
      assert.equal(again.body.length, 0);
      assert.equal(again.headers.etag, etag);
      // The same tag does not stand for another encoding's bytes.
      assert.equal((await get(server.url, address, {'accept-encoding': 'gzip', 'if-none-match': etag})).status, 200);
    }
  });

  test('encodings: Brotli where taken, else gzip, else as it is; the copies are the file', async () => {
    const cases = [
      {accept: 'gzip, deflate, br', encoding: 'br'},
      {accept: 'br;q=0, gzip', encoding: 'gzip'},
      {accept: 'gzip;q=0.5, br;q=0.1', encoding: 'br'},  // both taken: the smaller goes
      {accept: 'identity', encoding: undefined},
      {accept: undefined, encoding: undefined},
      {accept: '*', encoding: 'br'},
      {accept: '*, br;q=0', encoding: 'gzip'},
    ];
    for (const {accept, encoding} of cases) {
      const headers = accept === undefined ? {} : {'accept-encoding': accept};
      const r = await get(server.url, 'game.js', headers);
      assert.equal(r.headers['content-encoding'], encoding, `Accept-Encoding: ${accept}`);
      const body = encoding === 'br' ? brotliDecompressSync(r.body) : encoding === 'gzip' ? gunzipSync(r.body) : r.body;
      assert.equal(body.toString(), kGame, `Accept-Encoding: ${accept}`);
      assert.equal(Number(r.headers['content-length']), r.body.length);
      if (encoding) assert.equal(Number(r.headers['x-decoded-length']), kGame.length);
      assert.equal(r.headers.vary, 'Accept-Encoding');
    }
    const png = await get(server.url, 'icons/icon-192.png', {'accept-encoding': 'br'});
    assert.equal(png.headers['content-encoding'], undefined, 'a PNG goes as it is');
    const head = await get(server.url, 'game.js', {'accept-encoding': 'br'}, 'HEAD');
    assert.equal(head.body.length, 0);
    assert.ok(Number(head.headers['content-length']) > 0);
  });

  test('a file newer than its copies goes out as it now is', async () => {
    const file = path.join(dir, 'style.css');
    writeFileSync(file, 'body { margin: 1px; }\n');
    const later = new Date(Date.now() + 5000);
    utimesSync(file, later, later);
    for (const accept of ['br', 'gzip']) {
      const r = await get(server.url, 'style.css', {'accept-encoding': accept});
      assert.equal(r.headers['content-encoding'], 'gzip', accept);
      assert.equal(gunzipSync(r.body).toString(), 'body { margin: 1px; }\n', accept);
    }
  });

  test('only the site\'s files, and only read', async () => {
    const cases = [
      {address: '/../../etc/passwd', status: 404},  // the URL parser keeps it inside
      {address: '/..%2f..%2fetc/passwd', status: 403},  // an escaped slash is not
      {address: '/nothing.js', status: 404},
      {address: '/icons', status: 404},
    ];
    for (const {address, status} of cases) {
      assert.equal((await get(server.url, address)).status, status, address);
    }
    assert.equal((await get(server.url, '/', {}, 'POST')).status, 405);
    assert.equal((await get(server.url, '/%E0%A4%A')).status, 400, 'a broken escape');
  });

  test('the pieces: Accept-Encoding and If-None-Match', () => {
    assert.equal(chooseEncoding('gzip;q=0, br;q=0', ['br', 'gzip']), null);
    assert.equal(chooseEncoding(' GZIP ; q = 1 ', ['br', 'gzip']), 'gzip');
    assert.equal(chooseEncoding('br;q=nonsense', ['br', 'gzip']), null);
    assert.equal(matchesEtag('*', '"a"'), true);
    assert.equal(matchesEtag('"a-br", "b"', '"b"'), true);
    assert.equal(matchesEtag('"a"', '"a-br"'), false);
    assert.equal(matchesEtag(undefined, '"a"'), false);
  });
});
