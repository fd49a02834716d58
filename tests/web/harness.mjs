// What the browser test drives the game with: Debian's Chromium through playwright-core, the
// built site served on 127.0.0.1, real touch events through the DevTools protocol, and readers
// for the game's own snapshot.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {existsSync, mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {inflateSync} from 'node:zlib';

import {chromium} from 'playwright-core';

import {serve} from '../../tools/serve-web.mjs';

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const site = process.env.HEXKEEP_SITE || path.join(repo, 'build/web/site');

/// Chromium: $HEXKEEP_CHROMIUM, else the first of Debian's names found on PATH.
export function findChromium() {
  if (process.env.HEXKEEP_CHROMIUM) return process.env.HEXKEEP_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('which', [name], {encoding: 'utf8'}).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no Chromium on PATH (install Debian\'s chromium, or set HEXKEEP_CHROMIUM)');
}

// Software WebGL: ANGLE on Mesa's llvmpipe where it is there (the rasteriser the desktop build's
// offscreen pictures use too), SwiftShader otherwise. The rest keeps Chromium off the network,
// which is closed here. Chromium's own autoplay policy keeps sound locked until a gesture.
const kChromiumFlags = [
  '--use-angle=gl-egl', '--ignore-gpu-blocklist', '--enable-unsafe-swiftshader',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--disable-quic', '--no-first-run',
];

export const devices = {
  phone: {viewport: {width: 412, height: 915}, deviceScaleFactor: 2.6, hasTouch: true, isMobile: true},
  tablet: {viewport: {width: 1024, height: 1366}, deviceScaleFactor: 2, hasTouch: true, isMobile: true},
  desktop: {viewport: {width: 1280, height: 720}, deviceScaleFactor: 1},
};

/// The browser and the server, for one test file.
export async function start() {
  if (!existsSync(path.join(site, 'hexkeep.wasm'))) {
    throw new Error(`${site} has no hexkeep.wasm: build the web preset first (cmake --build --preset web)`);
  }
  const server = await serve(site, {host: '127.0.0.1', port: 0});
  // Playwright passes --no-sandbox itself.
  const browser = await chromium.launch({executablePath: findChromium(), args: kChromiumFlags});
  return {
    server,
    browser,
    async stop() {
      await browser.close();
      await server.close();
    },
  };
}

/// A browser of its own on a new profile kept on disk, as a player's is: Chromium installs apps
/// only from such a profile, never from the private contexts that newContext() makes. The
/// profile goes when the context closes.
export async function profileContext(device) {
  const dir = mkdtempSync(path.join(tmpdir(), 'hexkeep-profile-'));
  const context = await chromium.launchPersistentContext(dir, {
    executablePath: findChromium(), args: kChromiumFlags, ...device,
  });
  const close = context.close.bind(context);
  context.close = async (...args) => {
    await close(...args);
    rmSync(dir, {recursive: true, force: true, maxRetries: 5});
  };
  return context;
}

// ---- The game in a page ----

export class Game {
  /// A page of a fresh or given context at `query` ("?scene=zombies"), waiting for its first frame.
  static async open(env, device, query = '', context = null) {
    const ctx = context || await env.browser.newContext(device);
    const page = await ctx.newPage();
    const game = new Game(env, ctx, page);
    await game.goto(query);
    return game;
  }

  constructor(env, context, page) {
    this.env = env;
    this.context = context;
    this.page = page;
    this.problems = [];
    this.lines = [];
    page.on('console', (m) => {
      this.lines.push(m.text());
      if (m.type() === 'error') this.problems.push(`console error: ${m.text()}`);
    });
    page.on('pageerror', (e) => this.problems.push(`uncaught: ${e.message}`));
    page.on('crash', () => this.problems.push('the page crashed'));
  }

  async goto(query = '') {
    await this.page.goto(this.env.server.url + query);
    await this.waitFor(() => window.Module && Module.firstFrameMs > 0, null, 60000, 'the first frame');
  }

  /// Runs `fn(arg)` in the page and returns its value. Unlike Playwright's evaluate this does not
  /// count as a user gesture, so the page's sound stays locked until a real touch.
  async eval(fn, arg = null) {
    const session = await this.cdp();
    const {result, exceptionDetails} = await session.send('Runtime.evaluate', {
      expression: `(${fn})(${JSON.stringify(arg)})`,
      returnByValue: true,
      awaitPromise: true,
      userGesture: false,
    });
    if (exceptionDetails) {
      throw new Error(`in the page: ${exceptionDetails.exception?.description || exceptionDetails.text}`);
    }
    return result.value;
  }

  /// Waits until `fn(arg)` is true in the page, checking each animation frame or so.
  async waitFor(fn, arg, timeout, what) {
    const end = Date.now() + timeout;
    while (!(await this.eval(fn, arg))) {
      if (Date.now() > end) assert.fail(`timed out after ${timeout / 1000} s waiting for ${what}`);
      await new Promise((resolve) => setTimeout(resolve, 15));
    }
  }

  /// Fails the test on any console error or uncaught exception so far.
  checkClean() {
    assert.deepEqual(this.problems, [], 'the page reported problems');
  }

  async close() {
    this.checkClean();
    await this.context.close();
  }

  snapshot() {
    return this.eval(() => Module.snapshot());
  }
  frameStats() {
    return this.eval(() => Module.frameStats());
  }
  audio() {
    return this.eval(() => Module.audioState());
  }

  /// Waits until the game has run `count` more frames.
  async frames(count) {
    const from = (await this.frameStats()).frames;
    await this.waitFor((target) => Module.frameStats().frames >= target, from + count, 60000,
                       `${count} frames`);
  }

  /// Waits until `test(snapshot)` holds; returns that snapshot. A snapshot costs the game's
  /// thread a few milliseconds, so they are taken a quarter of a second apart.
  async until(what, test, {timeout = 60000, every = 250} = {}) {
    const end = Date.now() + timeout;
    for (;;) {
      const snap = await this.snapshot();
      if (test(snap)) return snap;
      if (Date.now() > end) {
        assert.fail(`timed out after ${timeout / 1000} s waiting for ${what}; last seen: ${sceneLine(snap)}`);
      }
      await new Promise((resolve) => setTimeout(resolve, every));
    }
  }

  /// Console lines of the game (its one-line reports go to the console's warnings).
  gameLines() {
    return this.lines.filter((l) => l.startsWith('hexkeep: '));
  }

  // ---- Points ----

  /// The canvas's drawing buffer and CSS box.
  canvas() {
    return this.eval(() => {
      const c = document.getElementById('canvas');
      const r = c.getBoundingClientRect();
      return {width: c.width, height: c.height, cssWidth: r.width, cssHeight: r.height};
    });
  }

  /// A game screen point (buffer pixels from the bottom-left) in CSS pixels from the top-left.
  async toCss([x, y]) {
    const c = await this.canvas();
    return {x: x * c.cssWidth / c.width, y: (c.height - y) * c.cssHeight / c.height};
  }

  /// Where a press reaches the active button of that name, in CSS pixels.
  async buttonPoint(name) {
    const at = await this.eval((n) => Module.pressPoint(n), name);
    assert.ok(at, `no reachable button named ${name}`);
    return this.toCss(at);
  }

  /// The point `fraction` of the way along the active element of that name (a slider's track,
  /// at its middle height), in CSS pixels.
  async alongElement(name, fraction) {
    const r = await this.eval((n) => Module.elementRect(n), name);
    assert.ok(r, `no element named ${name}`);
    return this.toCss([r[0] + fraction * r[2], r[1] + r[3] / 2]);
  }

  /// Where the main camera shows a world point, in CSS pixels, with its depth.
  async worldPoint(p) {
    const s = await this.eval((q) => Module.worldToScreen(q), p);
    const css = await this.toCss(s);
    const c = await this.canvas();
    css.onScreen = s[2] > 0 && css.x > 0 && css.y > 0 && css.x < c.cssWidth && css.y < c.cssHeight;
    return css;
  }

  // ---- Touch, through the browser's own input pipeline ----

  async cdp() {
    if (!this.session) this.session = await this.context.newCDPSession(this.page);
    return this.session;
  }

  async touch(type, points) {
    const session = await this.cdp();
    await session.send('Input.dispatchTouchEvent', {
      type,
      touchPoints: points.map((p, i) => ({x: p.x, y: p.y, id: p.id ?? i, radiusX: 4, radiusY: 4, force: 1})),
    });
  }

  /// A finger down and up at a CSS point, a frame or two apart as a quick tap is.
  async tap(p) {
    await this.touch('touchStart', [p]);
    await this.frames(2);
    await this.touch('touchEnd', []);
    await this.frames(2);
  }

  /// Taps the button of that name once a press can reach it (nothing covers it any more).
  async tapButton(name, timeout = 30000) {
    await this.waitFor((n) => Module.pressPoint(n) !== null, name, timeout, `the button ${name}`);
    await this.tap(await this.buttonPoint(name));
  }

  /// One finger from a to b in `steps` moves, a frame apart.
  async drag(a, b, steps = 12) {
    await this.touch('touchStart', [a]);
    await this.frames(1);
    for (let i = 1; i <= steps; ++i) {
      const t = i / steps;
      await this.touch('touchMove', [{x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t}]);
      await this.frames(1);
    }
    await this.touch('touchEnd', []);
    await this.frames(2);
  }

  /// Two fingers on a horizontal line through `centre`, from `from` to `to` CSS pixels apart.
  async pinch(centre, from, to, steps = 12) {
    const at = (d) => [{x: centre.x - d / 2, y: centre.y, id: 0}, {x: centre.x + d / 2, y: centre.y, id: 1}];
    await this.touch('touchStart', at(from));
    await this.frames(1);
    for (let i = 1; i <= steps; ++i) {
      await this.touch('touchMove', at(from + (to - from) * i / steps));
      await this.frames(1);
    }
    await this.touch('touchEnd', []);
    await this.frames(2);
  }

  /// Makes the page hidden or shown, as switching tabs or locking the phone does.
  setHidden(hidden) {
    return this.eval((h) => {
      Object.defineProperty(document, 'visibilityState', {value: h ? 'hidden' : 'visible', configurable: true});
      Object.defineProperty(document, 'hidden', {value: h, configurable: true});
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
  }
}

// ---- Reading the snapshot ----

export function node(snap, name) {
  return snap.nodes.find((n) => n.name === name);
}

export function component(snap, nodeName, type) {
  const n = node(snap, nodeName);
  const c = n && n.components.find((k) => k.type === type);
  assert.ok(c, `no ${type} on ${nodeName}`);
  return c.fields;
}

/// A line on what a snapshot shows, for a failure's message: the scene, the clock, and the
/// panels and buttons up.
export function sceneLine(snap) {
  const shown = snap.nodes.filter((n) => n.activeInHierarchy && /(Panel|Button|Menu)$/.test(n.name))
                    .map((n) => n.name);
  return `scene ${snap.scene}, time scale ${snap.clock.timeScale}, shown ${shown.join(' ')}`;
}

export function active(snap, name) {
  const n = node(snap, name);
  return !!n && n.activeInHierarchy;
}

// ---- Pictures ----

/// Decodes an 8-bit RGB or RGBA PNG (what a page screenshot is) into {width, height, rgba}.
export function decodePng(buffer) {
  let offset = 8;
  let width = 0, height = 0, channels = 0;
  const data = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString('ascii', offset + 4, offset + 8);
    const body = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, 'an 8-bit picture');
      channels = {2: 3, 6: 4}[body[9]];
      assert.ok(channels, 'an RGB or RGBA picture');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 4);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + add) & 255;
    }
    for (let x = 0; x < width; ++x) {
      for (let k = 0; k < 4; ++k) out[(y * width + x) * 4 + k] = k < channels ? line[x * channels + k] : 255;
    }
    previous = line;
  }
  return {width, height, rgba: out};
}

/// How much a picture holds: distinct colours among a sample of pixels, and the spread of their
/// brightness. A blank or one-colour page has one colour and no spread.
export function pictureVariety({width, height, rgba}) {
  const colours = new Set();
  let sum = 0, sumSquares = 0, count = 0;
  for (let y = 0; y < height; y += 7) {
    for (let x = 0; x < width; x += 7) {
      const i = (y * width + x) * 4;
      colours.add((rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2]);
      const l = 0.2126 * rgba[i] + 0.7152 * rgba[i + 1] + 0.0722 * rgba[i + 2];
      sum += l;
      sumSquares += l * l;
      ++count;
    }
  }
  const mean = sum / count;
  return {colours: colours.size, spread: Math.sqrt(Math.max(0, sumSquares / count - mean * mean))};
}
