// The service worker: keeps this build's files in a cache of its own and serves the game from it,
// so the installed game starts without a network. The build puts HEXKEEP_BUILD above this:
// {version, page, precache: [{url, hash}]}, every url relative to this script, a page's asset
// address carrying its content hash.
//
// A new build is a new script (its version differs), which the browser installs beside the
// running one: it fills its own cache and waits. It takes over at the next start of the game,
// never under a match being played: when the page is next opened or reloaded, the navigation
// itself hands over (below); then the old caches go.
'use strict';

const kPrefix = 'hexkeep-';
const kCache = kPrefix + HEXKEEP_BUILD.version;
const kPageUrl = new URL(HEXKEEP_BUILD.page, self.location).href;
const kScope = new URL('./', self.location).pathname;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

/// One file into the cache, checked against its hash: a server that already has a newer build
/// (or a proxy's error page) must not end up in this version's cache.
async function keep(cache, {url, hash}) {
  if (await cache.match(url)) return;  // a previous try got this far
  // An address with its hash may be in an older version's cache (the same bytes) or the
  // browser's HTTP cache; the page and the manifest are asked of the server again.
  const versioned = /[?&]v=/.test(url);
  let response = versioned ? await caches.match(url) : undefined;
  if (!response) response = await fetch(new Request(url, {cache: versioned ? 'default' : 'no-cache'}));
  if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
  const body = await response.arrayBuffer();
  const got = hex(await crypto.subtle.digest('SHA-256', body)).slice(0, hash.length);
  if (got !== hash) throw new Error(`${url} is not this build's (hash ${got}, not ${hash})`);
  // Kept decoded; the length lets the page's loading bar count.
  await cache.put(url, new Response(body, {
    headers: {
      'Content-Type': response.headers.get('Content-Type') || 'application/octet-stream',
      'Content-Length': String(body.byteLength),
    },
  }));
}

self.addEventListener('install', (event) => {
  // A failed install is dropped by the browser, which tries again at a later check.
  event.waitUntil(caches.open(kCache).then((cache) =>
      Promise.all(HEXKEEP_BUILD.precache.map((entry) => keep(cache, entry)))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(kPrefix) && name !== kCache) await caches.delete(name);
    }
    // The first visit's page, loaded before there was a worker, is served from now on too.
    await self.clients.claim();
  })());
});

// The waiting version, asked to take over: it says which cache is its, and takes over as soon as
// the worker in charge has answered the navigation that asked.
self.addEventListener('message', (event) => {
  if (!event.data || event.data.type !== 'hexkeep-take-over') return;
  if (event.ports[0]) event.ports[0].postMessage({cache: kCache});
  self.skipWaiting();
});

/// At a new start of the game (the page opened or reloaded: whoever played in this window has
/// just left the match), a waiting new version takes over. It cannot while this worker answers,
/// so this answers with the new version's page, from its cache, and it takes over from there
/// (its files meanwhile come from its cache, found by their addresses, as below). Resolves to
/// that cache, or null when there is no new version or it does not answer.
function handOver() {
  const next = self.registration.waiting;
  if (!next) return Promise.resolve(null);
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    const timer = setTimeout(() => resolve(null), 3000);
    channel.port1.onmessage = (event) => {
      clearTimeout(timer);
      resolve(event.data && event.data.cache ? caches.open(event.data.cache) : null);
    };
    next.postMessage({type: 'hexkeep-take-over'}, [channel.port2]);
  });
}

async function page(request) {
  const newer = await handOver();
  const hit = (newer && await newer.match(kPageUrl)) || await (await caches.open(kCache)).match(kPageUrl);
  return hit || fetch(request);
}

/// A file by its address: this version's cache first, then any (a version taking over, or one
/// taken over from, during a hand-over), then the network.
async function file(request) {
  const own = await (await caches.open(kCache)).match(request);
  return own || (await caches.match(request)) || fetch(request);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  // Every address of the page (?scene=zombies and the like) is the one page.
  const isPage = url.pathname === kScope || url.pathname === kScope + HEXKEEP_BUILD.page;
  if (request.mode === 'navigate' && isPage) {
    event.respondWith(page(request));
  } else {
    event.respondWith(file(request));
  }
});
