// The browser version in Chromium, played by touch in a phone's and a tablet's context (the page,
// the siege from its menu to a stored best time, the zombie defence's building, a match kept
// through Back, a banner tap and the zombie defence), by mouse in a desktop's; the page's messages, the publisher's ad account from the page, and the figures
// (sizes, first frame, frame rates, draw calls against the desktop build).
//
//     node --test tests/web/          (after cmake --build --preset web)
//
// The game's state is read from its own snapshot (Module.snapshot(), the --dump JSON); touches
// go through Chromium's input pipeline, as a phone's would.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {cpSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {after, before, describe, test} from 'node:test';
import {isDeepStrictEqual} from 'node:util';
import {gzipSync} from 'node:zlib';

import {serve} from '../../tools/serve-web.mjs';
import {buildSite} from '../../tools/web-site.mjs';

import {Game, active, component, decodePng, devices, node, pictureVariety, profileContext, repo, sceneLine, site, start} from './harness.mjs';

let env;
before(async () => {
  env = await start();
});
after(async () => {
  if (env) await env.stop();
});

// ---- Reading the siege ----

/// The menu's gates have opened all the way. While they move, the Start button rises through the
/// middle of the screen and takes a press meant for the panel under it.
function gatesOpen(snap) {
  return component(snap, 'GameMenu', 'Animator').state === 'Open';
}

function controller(snap) {
  return component(snap, 'GameController', 'PrincessGameController');
}

/// The camera's bearing round the tower in degrees, and its distance from the axis.
function cameraPose(snap) {
  const [x, , z] = node(snap, 'Main Camera').position;
  return {bearing: Math.atan2(x, z) * 180 / Math.PI, distance: Math.hypot(x, z)};
}

function bearingChange(a, b) {
  return Math.abs(((b - a + 540) % 360) - 180);
}

function bowmanCount(snap) {
  return snap.nodes.filter((n) => n.name === 'Bowman').length;
}

/// Spider aim points well inside the screen (clear of the HUD's strips), nearest the camera first
/// (the ones behind the tower are hidden by it), as {spider, point} with the point in CSS pixels.
async function spidersInView(game) {
  const c = await game.canvas();
  const aims = await game.eval(() => Module.snapshot().nodes
      .filter((n) => n.name === 'Aim' && n.path.startsWith('Spiders/') && n.activeInHierarchy)
      .map((n) => ({spider: n.path.replace(/\/Armature\/Torso\/Aim$/, ''), at: Module.worldToScreen(n.position)})));
  const found = [];
  for (const {spider, at} of aims) {
    const x = at[0] * c.cssWidth / c.width, y = (c.height - at[1]) * c.cssHeight / c.height;
    if (at[2] > 0 && x > c.cssWidth * 0.15 && x < c.cssWidth * 0.85 && y > c.cssHeight * 0.25 &&
        y < c.cssHeight * 0.75) {
      found.push({spider, point: {x, y}, depth: at[2]});
    }
  }
  found.sort((a, b) => a.depth - b.depth);
  return found;
}

// ---- Reading the sound ----

/// In the page: the peaks (dBFS) out of the game's limiter chain, rendered offline, for a 440 Hz
/// tone at +12 and at -20 dBFS and for a run of hard hits (decaying noise bursts) at +6 dBFS,
/// each starting from silence so that the limiter's onset counts too.
async function measureLimiter() {
  const rate = 48000;
  const peakOf = async (amplitude, makeSource) => {
    const ac = new OfflineAudioContext(1, rate / 2, rate);
    const chain = Module.limiterChain(ac);
    chain.output.connect(ac.destination);
    const level = ac.createGain();
    level.gain.value = 0;
    level.gain.setValueAtTime(amplitude, 0.05);
    level.connect(chain.input);
    const source = makeSource(ac);
    source.connect(level);
    source.start(0);
    const samples = (await ac.startRendering()).getChannelData(0);
    let peak = 0;
    for (const v of samples) peak = Math.max(peak, Math.abs(v));
    return 20 * Math.log10(peak);
  };
  const tone = (ac) => {
    const o = ac.createOscillator();
    o.frequency.value = 440;
    return o;
  };
  const hits = (ac) => {
    const buffer = ac.createBuffer(1, rate / 2, rate);
    const data = buffer.getChannelData(0);
    let seed = 1;
    for (let i = 0; i < data.length; ++i) {
      seed = (seed * 16807) % 2147483647;
      data[i] = (seed / 2147483647 * 2 - 1) * Math.exp(-60 * ((i % (rate / 8)) / rate));
    }
    const source = ac.createBufferSource();
    source.buffer = buffer;
    return source;
  };
  return {
    loudTone: await peakOf(4, tone),
    quietTone: await peakOf(0.1, tone),
    hits: await peakOf(2, hits),
  };
}

// ---- The two touch devices ----

// The longest frame the clock takes, for runs that should cover much game time in few frames.
const kStep = 0.3333;

/// The device's shape at the width of a small phone's window (320 CSS pixels), where the HUD still
/// fits as on a real screen: fewer pixels to draw in runs that need many frames.
function smallWindow(device) {
  const {width, height} = device.viewport;
  const k = Math.min(1, 320 / width);
  return {width: Math.round(width * k), height: Math.round(height * k)};
}

for (const name of ['phone', 'tablet']) {
  const device = devices[name];

  describe(`${name} (${device.viewport.width}x${device.viewport.height} at ${device.deviceScaleFactor}x, touch)`, () => {
    test('the page fills the screen, keeps the browser\'s gestures off the game, and sound waits for a touch', async () => {
      const game = await Game.open(env, device);
      const page = await game.eval(() => {
        const canvas = document.getElementById('canvas');
        const html = document.documentElement;
        return {
          loadingShown: !document.getElementById('loading').hidden,
          touchAction: getComputedStyle(canvas).touchAction,
          bodyTouchAction: getComputedStyle(document.body).touchAction,
          overscroll: getComputedStyle(html).overscrollBehaviorY,
          userSelect: getComputedStyle(document.body).userSelect || getComputedStyle(document.body).webkitUserSelect,
          scrollable: html.scrollHeight > innerHeight || html.scrollWidth > innerWidth,
          zoomable: /user-scalable=no/.test(document.querySelector('meta[name=viewport]').content),
        };
      });
      assert.equal(page.loadingShown, false, 'the loading bar goes at the first frame');
      assert.equal(page.touchAction, 'none');
      assert.equal(page.bodyTouchAction, 'none');
      assert.equal(page.overscroll, 'none', 'no pull-to-refresh');
      assert.equal(page.userSelect, 'none');
      assert.equal(page.scrollable, false);
      assert.equal(page.zoomable, true, 'the viewport forbids zooming');

      // The drawing buffer has the screen's own pixels, and the game lays out on them.
      const c = await game.canvas();
      assert.equal(c.cssWidth, device.viewport.width);
      assert.equal(c.cssHeight, device.viewport.height);
      assert.ok(Math.abs(c.width - c.cssWidth * device.deviceScaleFactor) <= 1, `buffer ${c.width}`);
      assert.ok(Math.abs(c.height - c.cssHeight * device.deviceScaleFactor) <= 1, `buffer ${c.height}`);
      const snap = await game.snapshot();
      assert.equal(snap.scene, 'siege');
      const canvasRoot = node(snap, 'Overlay');
      assert.ok(canvasRoot, 'the siege overlay');

      // A long press gives no menu: the page cancels it.
      const menuCancelled = await game.eval(() => {
        const e = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});
        return !document.getElementById('canvas').dispatchEvent(e);
      });
      assert.ok(menuCancelled, 'the long-press menu is cancelled');

      // Turning the device: the buffer follows the new shape.
      await game.page.setViewportSize({width: device.viewport.height, height: device.viewport.width});
      await game.frames(3);
      const turned = await game.canvas();
      assert.ok(Math.abs(turned.width - device.viewport.height * device.deviceScaleFactor) <= 1);
      assert.ok(Math.abs(turned.height - device.viewport.width * device.deviceScaleFactor) <= 1);
      await game.page.setViewportSize(device.viewport);
      await game.frames(3);

      // Sound is locked until the player's first gesture, then runs.
      assert.equal((await game.audio()).state, 'suspended');
      await game.tapButton('StartButton');
      await game.waitFor(() => Module.audioState().state === 'running', null, 10000, 'the sound to run');

      // The mix goes through the limiter, set as the desktop's (ceiling -1 dBFS, release 0.15 s).
      const {limiter} = await game.audio();
      assert.equal(limiter.inPath, true, `the limiter is in the mix's path: ${JSON.stringify(limiter)}`);
      const expected = {ceiling: -1, threshold: -3, ratio: 20, knee: 0, attack: 0.001, release: 0.15};
      for (const [key, value] of Object.entries(expected)) {
        assert.ok(Math.abs(limiter[key] - value) < 1e-5, `limiter ${key} ${limiter[key]}, not ${value}`);
      }
      // And it limits: the same chain, rendered offline, keeps a loud tone and a run of hard
      // hits at the ceiling, and passes quiet sound unchanged.
      const peaks = await game.eval(measureLimiter);
      const near = 0.1;  // dB
      assert.ok(peaks.loudTone <= limiter.ceiling + near, `a tone at +12 dBFS peaks at ${peaks.loudTone} dBFS`);
      assert.ok(peaks.loudTone > limiter.ceiling - 3, `a loud tone stays loud: ${peaks.loudTone} dBFS`);
      assert.ok(peaks.hits <= limiter.ceiling + near, `hits at +6 dBFS peak at ${peaks.hits} dBFS`);
      assert.ok(Math.abs(peaks.quietTone + 20) < near, `a tone at -20 dBFS comes out at ${peaks.quietTone} dBFS`);
      await game.close();
    });

    test('siege: start, orbit, pinch, mark a spider, the music in step, pause when hidden', async () => {
      // Every frame steps a third of a second, so spiders climb into view in a few dozen frames
      // however slowly software drawing goes; touches act per frame as ever.
      const game = await Game.open(env, device, `?dt=${kStep}`);
      await game.tapButton('StartButton');
      // The gates open in real time, then the instructions wait for a tap.
      await game.until('the instructions, the gates open', (s) => active(s, 'InstructionsPanel') && gatesOpen(s));
      assert.equal((await game.snapshot()).clock.timeScale, 0.0001, 'the clock waits behind them');
      const c = await game.canvas();
      await game.tapButton('InstructionsPanel');  // anywhere on it, once the gates are open
      let snap = await game.until('the clock to run', (s) => s.clock.timeScale === 1);
      assert.equal(active(snap, 'InstructionsPanel'), false);
      assert.ok(active(snap, 'AdBanner'), 'the house banner shows during the match');
      // A running match keeps the screen awake (where the browser has a wake lock).
      assert.equal(snap.clock.screenSleep, 'KeepAwake');
      const awake = await game.eval(() => Module.wakeLockState());
      assert.equal(awake.wanted, true, 'the wake lock is asked for');
      if (awake.supported) {
        await game.waitFor(() => Module.wakeLockState().held, null, 10000, 'the wake lock');
      }

      // The match layers of the music play together, started on one beat.
      const audio = await game.audio();
      const loops = audio.sources.filter((s) => s.looping);
      const byLength = new Map();
      for (const s of loops) {
        const key = s.duration.toFixed(3);
        byLength.set(key, [...(byLength.get(key) || []), s]);
      }
      const layers = [...byLength.values()].sort((a, b) => b.length - a.length)[0] || [];
      assert.ok(layers.length >= 2, `music layers playing together: ${JSON.stringify(audio.sources)}`);
      for (const s of layers) {
        assert.ok(Math.abs(s.origin - layers[0].origin) < 0.001, `layers in step: ${JSON.stringify(layers)}`);
      }

      // One finger turns the camera round the tower.
      const before = cameraPose(snap);
      await game.drag({x: c.cssWidth * 0.25, y: c.cssHeight * 0.45}, {x: c.cssWidth * 0.75, y: c.cssHeight * 0.45});
      await game.frames(10);
      const turned = cameraPose(await game.snapshot());
      assert.ok(bearingChange(before.bearing, turned.bearing) > 5,
                `the camera's bearing moved: ${before.bearing} to ${turned.bearing}`);

      // Two fingers zoom.
      const zoomBefore = controller(await game.snapshot()).zoom;
      await game.pinch({x: c.cssWidth / 2, y: c.cssHeight * 0.45}, c.cssWidth * 0.15, c.cssWidth * 0.6);
      await game.frames(10);
      snap = await game.snapshot();
      const zoomed = cameraPose(snap);
      assert.notEqual(controller(snap).zoom, zoomBefore, 'the zoom moved');
      assert.ok(Math.abs(zoomed.distance - turned.distance) > 0.5,
                `the camera's distance moved: ${turned.distance} to ${zoomed.distance}`);

      // A tap on a climbing spider marks it for the bowmen of its side. They climb into view
      // from far below.
      let marked = null;
      const end = Date.now() + 90000;
      while (!marked && Date.now() < end) {
        const inView = await spidersInView(game);
        if (inView.length === 0) {
          await game.frames(5);
          continue;
        }
        await game.tap(inView[0].point);
        snap = await game.snapshot();
        if (controller(snap).targets.flat().length > 0) marked = snap;
      }
      assert.ok(marked, 'a tapped spider is marked');
      assert.ok(active(marked, 'Crosshair'), 'a crosshair shows over it');

      // The match runs: game time and spiders grow.
      // Waited for in frames, not seconds: a busy machine may draw the tablet's canvas at a
      // frame a second.
      const t0 = snap.clock.time;
      const spawned = (s) => controller(s).spidersPerSide.reduce((a, b) => a + b, 0);
      const spawned0 = spawned(snap);
      snap = await game.until('game time and spiders to grow',
                              (s) => s.clock.time > t0 + 1 && spawned(s) > spawned0, {every: 1000});

      // Hidden (another tab, the phone locked): the match pauses as the pause button would, and
      // waits for the player. Each frame being a third of a second, a spider may have reached the
      // princess by now; then a new match is the one hidden.
      if (active(await game.snapshot(), 'GameOverPanel')) {
        await game.tapButton('RestartButton');
        await game.until('the new match to run', (s) => s.clock.timeScale === 1);
      }
      await game.setHidden(true);
      await game.frames(3);
      const paused = await game.snapshot();
      assert.equal(paused.clock.timeScale, 0.0001, 'the clock stops');
      assert.ok(active(paused, 'PausePanel'), `the pause panel shows: ${sceneLine(paused)}`);
      await game.page.waitForTimeout(1000);
      const still = await game.snapshot();
      assert.ok(still.clock.time - paused.clock.time < 0.01, 'no game time passes while hidden');
      assert.equal(still.clock.screenSleep, 'FollowSystem');
      const asleep = await game.eval(() => Module.wakeLockState());
      assert.equal(asleep.wanted, false, 'the wake lock is not wanted');
      assert.equal(asleep.held, false, 'the wake lock is let go');
      assert.equal((await game.audio()).state, 'suspended', 'the sound is suspended while hidden');
      await game.setHidden(false);
      await game.frames(10);
      snap = await game.snapshot();
      assert.ok(active(snap, 'PausePanel'), 'back on the page, the game waits for the player');
      assert.equal(snap.clock.timeScale, 0.0001);
      await game.tapButton('ResumeButton');
      snap = await game.until('the clock to run again', (s) => s.clock.timeScale === 1);
      await game.waitFor(() => Module.audioState().state === 'running', null, 10000, 'the sound to run');
      await game.close();
    });

    test('siege: buy a bowman, play to the game over, and the best time survives a reload', async () => {
      const context = await env.browser.newContext(device);
      const game = await Game.open(env, device, '', context);
      // Stored preferences that cannot be read: the game starts all the same, and keeps them.
      const garbled = '{"BestTime": 12.5, "Volume": tru';
      await game.eval((text) => localStorage.setItem('hexkeep.preferences', text), garbled);
      // The bots press Start and leave the match alone; a third of a second a frame ends the
      // match in some eight hundred frames, and a smaller window keeps them quick.
      const small = smallWindow(device);
      await game.page.setViewportSize(small);
      await game.goto(`?autoplay=idle&dt=${kStep}`);
      const c = await game.canvas();
      assert.ok(Math.abs(c.width - small.width * device.deviceScaleFactor) <= 1, 'the canvas follows the window');
      assert.ok(game.gameLines().some((l) => /stored preferences .* is not valid JSON.* kept as "hexkeep.preferences.bad"/.test(l)),
                `one line about the unreadable store: ${JSON.stringify(game.gameLines())}`);
      assert.deepEqual((await game.snapshot()).preferences, {}, 'read as empty');

      let snap = await game.until('20 gold', (s) => controller(s).gold >= 20 && s.clock.timeScale === 1,
                                  {timeout: 180000, every: 1000});
      await game.tapButton('UpgradesButton');
      snap = await game.until('the upgrades panel', (s) => active(s, 'UpgradesPanel'));
      const gold = controller(snap).gold;
      const bowmen = bowmanCount(snap);
      await game.tapButton('BuyBowmanButton');
      snap = await game.until('the bowman bought', (s) => controller(s).gold === gold - 20);
      assert.ok(bowmanCount(snap) > bowmen, `a bowman more: ${bowmen} to ${bowmanCount(snap)}`);
      await game.tapButton('CloseUpgradesButton');

      snap = await game.until('the game over', (s) => active(s, 'GameOverPanel'), {timeout: 300000, every: 2000});
      const best = snap.preferences.BestTime;
      assert.ok(best > 0, `a best time is stored: ${JSON.stringify(snap.preferences)}`);
      const stored = await game.eval(() => ({
        store: localStorage.getItem('hexkeep.preferences'),
        aside: localStorage.getItem('hexkeep.preferences.bad'),
      }));
      assert.equal(stored.aside, garbled, 'the unreadable store is kept aside, word for word');
      assert.equal(JSON.parse(stored.store).BestTime, best);

      // A new visit in the same browser shows it.
      await game.page.setViewportSize(device.viewport);
      await game.goto('');
      snap = await game.snapshot();
      assert.equal(snap.preferences.BestTime, best, 'kept in the browser\'s storage');
      // The match's heads-up display shows it.
      await game.tapButton('StartButton');
      snap = await game.until('the best time shown', (s) => active(s, 'BestTimeText'));
      const shown = component(snap, 'BestTimeText', 'UiText').text;
      const minutes = Math.floor(best / 60);
      const seconds = String(Math.floor(best - 60 * minutes)).padStart(2, '0');
      assert.equal(shown, `${minutes}:${seconds}`, 'the best time\'s label');

      // The picture is the game's, not a blank page: the match under way, seen on this device.
      await game.until('the gates open', gatesOpen);
      await game.tapButton('InstructionsPanel');
      await game.until('the match to run', (s) => s.clock.timeScale === 1);
      await game.frames(45);
      const shot = await game.page.screenshot();
      const variety = pictureVariety(decodePng(shot));
      assert.ok(variety.colours > 50 && variety.spread > 10, `a drawn picture: ${JSON.stringify(variety)}`);
      const gallery = process.env.HEXKEEP_GALLERY;
      if (gallery && name === 'phone') {
        mkdirSync(path.dirname(gallery), {recursive: true});
        writeFileSync(gallery, shot);
      }
      await game.close();
    });

    test('zombie defence: a tap on a placement builds a turret, and the siege button goes back', async () => {
      // Every audio context the page makes, to see that a scene switch leaves no old one open.
      const context = await env.browser.newContext(device);
      await context.addInitScript(() => {
        const Made = window.AudioContext;
        window.hkAudioContexts = [];
        window.AudioContext = class extends Made {
          constructor(...args) {
            super(...args);
            window.hkAudioContexts.push(this);
          }
        };
      });
      const game = await Game.open(env, device, '?scene=zombies', context);
      let snap = await game.snapshot();
      assert.equal(snap.scene, 'zombies');
      const credits = component(snap, 'ZombieDefence', 'GameController').credits;
      const turrets = () => snap.nodes.filter((n) => /^(MachineGun|Cannon|Railgun)/.test(n.name)).length;
      const before = turrets();

      let built = false;
      const placements = snap.nodes.filter((n) => n.name === 'TurretPlacement' && n.activeInHierarchy);
      const c = await game.canvas();
      for (const placement of placements) {
        const p = await game.worldPoint(placement.position);
        if (!p.onScreen || p.y < c.cssHeight * 0.15 || p.y > c.cssHeight * 0.85) continue;
        await game.tap(p);
        snap = await game.snapshot();
        if (!active(snap, 'TurretBuildPanel')) continue;
        await game.tapButton('BuildMachineGunButton');
        snap = await game.until('the turret', (s) => component(s, 'ZombieDefence', 'GameController').credits < credits);
        built = true;
        break;
      }
      assert.ok(built, 'a placement opened the build panel and the turret was bought');
      assert.ok(turrets() > before, 'a turret stands on it');

      // Back to the siege, through the leave panel's tally: the siege's sound runs in a context
      // of its own, and the zombies' is closed.
      await game.tapButton('SiegeButton');
      snap = await game.until('the leave panel', (s) => active(s, 'LeavePanel'));
      assert.equal(component(snap, 'LeaveTurrets', 'UiText').text, '1', 'the turret built is counted');
      await game.tapButton('LeaveButton');
      await game.until('the siege', (s) => s.scene === 'siege');
      await game.waitFor(() => Module.audioState().state === 'running', null, 10000, 'the siege\'s sound to run');
      await game.waitFor(() => hkAudioContexts.length >= 2 &&
                               hkAudioContexts.filter((c) => c.state !== 'closed').length === 1,
                         null, 10000, 'one audio context left open');
      await game.close();
    });
  });
}

// ---- Targets a thumb reaches ----

/// In the page: the siege's spiders as a player sees them: each live one's aim point in the world
/// and on the screen (buffer pixels from the bottom-left, depth), its side, its path and whether
/// its face is turned to the camera; how many spiders of each path a side has marked; the
/// crosshairs' screen points; the game time.
function siegeTargets() {
  const snap = Module.snapshot();
  const camera = snap.nodes.find((n) => n.name === 'Main Camera').position;
  const out = Math.hypot(camera[0], camera[2]);
  const spiders = [];
  let spider = null;
  for (const n of snap.nodes) {
    if (/^Spiders\/Side\d\/[^/]+$/.test(n.path)) {
      const c = n.components.find((k) => k.type === 'Spider');
      spider = c && n.activeInHierarchy ? {fields: c.fields, path: n.path} : null;
    } else if (spider && n.name === 'Aim' && n.path.startsWith('Spiders/')) {
      const {side, isAlive} = spider.fields;
      const a = (60 * side + 30) * Math.PI / 180;
      const facing = (Math.cos(a) * camera[0] + Math.sin(a) * camera[2]) / out;
      if (isAlive) {
        spiders.push({aim: n.position, screen: Module.worldToScreen(n.position), side, path: spider.path, facing});
      }
      spider = null;
    }
  }
  const controller = snap.nodes.find((n) => n.name === 'GameController').components
      .find((k) => k.type === 'PrincessGameController').fields;
  const crosshairs = snap.nodes.filter((n) => n.name === 'Crosshair' && n.activeInHierarchy).map((n) => n.position);
  return {time: snap.clock.time, running: snap.clock.timeScale === 1, spiders, crosshairs, targets: controller.targets};
}

/// In the page: the zombie defence's turret placements as a player sees them (the middle of each
/// one's tap shape on the screen), the zombies' aim points on the screen, where the selection
/// ring stands and whether a panel is up.
function zombieTargets() {
  const snap = Module.snapshot();
  const placements = [];
  const zombies = [];
  for (const n of snap.nodes) {
    if (n.name === 'TurretPlacement' && n.activeInHierarchy && n.path.split('/').length === 3) {
      const [x, y, z] = n.position;
      const r = Math.hypot(x, z);
      // The tap shape stands 0.45 out from the wall's pad.
      placements.push({position: n.position, screen: Module.worldToScreen([x + 0.45 * x / r, y, z + 0.45 * z / r])});
    } else if (/^Zombie/.test(n.name) && n.path.split('/').length === 2 && n.path.startsWith('Zombies/')) {
      zombies.push(Module.worldToScreen([n.position[0], n.position[1] + 0.9, n.position[2]]));
    }
  }
  const shown = (name) => snap.nodes.find((n) => n.name === name).activeInHierarchy;
  const ring = snap.nodes.find((n) => n.name === 'SelectionMarker').position;
  return {time: snap.clock.time, placements, zombies, ring,
          panel: shown('TurretBuildPanel') || shown('TurretUpgradePanel')};
}

describe(`targets a thumb reaches: phone (${devices.phone.viewport.width}x${devices.phone.viewport.height} at ${devices.phone.deviceScaleFactor}x, touch)`, () => {
  const device = devices.phone;
  // A CSS pixel on a phone is a 160th of an inch.
  const mm = 160 / 25.4;

  /// A CSS point near `p` where a press reaches the game, not a control, with a fingertip's
  /// margin (1.5 mm) to the nearest control: `p` itself, else the nearest of a ring of points up
  /// to 4 mm round it; null when there is none.
  async function onThePlayArea(game, p) {
    const c = await game.canvas();
    const margin = 1.5 * mm;
    const onScreen = (q) => q.x >= margin && q.y >= margin && q.x <= c.cssWidth - margin && q.y <= c.cssHeight - margin;
    const free = (q) => onScreen(q) && game.eval(({points}) => points.every((s) => Module.overlayAt(s) === null), {
      points: [[0, 0], [margin, 0], [-margin, 0], [0, margin], [0, -margin]].map(
          ([dx, dy]) => [(q.x + dx) * c.width / c.cssWidth, c.height - (q.y + dy) * c.height / c.cssHeight]),
    });
    if (await free(p)) return p;
    for (const radius of [2 * mm, 3 * mm, 4 * mm]) {
      for (let k = 0; k < 12; ++k) {
        const a = Math.PI / 2 + k * Math.PI / 6;  // from straight up, away from the bottom's controls
        const q = {x: p.x + radius * Math.cos(a), y: p.y - radius * Math.sin(a)};
        if (await free(q)) return q;
      }
    }
    return null;
  }

  test('siege: a minute of taps aimed at the spiders in view marks them; the page cancels only what can be cancelled', async () => {
    // A fifth of a second a frame: a minute of the match in three hundred frames.
    const game = await Game.open(env, device, '?dt=0.2');
    // Every touch the page cancels, and any it tries to cancel that cannot be.
    await game.eval(() => {
      window.hkCancels = {done: 0, refused: 0};
      const original = Event.prototype.preventDefault;
      Event.prototype.preventDefault = function(...args) {
        if (this.type.startsWith('touch')) ++hkCancels[this.cancelable ? 'done' : 'refused'];
        return original.apply(this, args);
      };
      // As a browser sends them while it scrolls: not cancelable.
      const canvas = document.getElementById('canvas');
      const touch = new Touch({identifier: 77, target: canvas, clientX: 4, clientY: 4});
      for (const type of ['touchstart', 'touchmove', 'touchend']) {
        const list = type === 'touchend' ? [] : [touch];
        canvas.dispatchEvent(new TouchEvent(type, {bubbles: true, cancelable: false, touches: list,
                                                   targetTouches: list, changedTouches: [touch]}));
      }
    });
    await game.frames(2);
    await startMatch(game);
    const c = await game.canvas();
    const toCss = (s) => ({x: s[0] * c.cssWidth / c.width, y: (c.height - s[1]) * c.cssHeight / c.height});
    const near = (a, b, d) => Math.hypot(a[0] - b[0], a[1] - b[1]) <= d;

    let state = await game.eval(siegeTargets);
    const start = state.time;
    const until = Date.now() + 120000;  // however slowly a busy machine draws
    const markedOf = (t, spider) => t.targets[spider.side].filter((p) => p === spider.path).length;
    let aimed = 0, marked = 0, beside = 0, underControls = 0;
    while (state.time < start + 60 && aimed < 60 && Date.now() < until) {
      // A live spider on a face turned to the camera, on the screen, no crosshair on it yet: the
      // highest first, as a player would.
      const wanted = state.spiders
          .filter((s) => s.facing > 0.4 && s.screen[2] > 0 && s.screen[0] > 0 && s.screen[0] < c.width &&
                         s.screen[1] > 0 && s.screen[1] < c.height &&
                         !state.crosshairs.some((x) => near(x, s.screen, 3 * mm * c.width / c.cssWidth)))
          .sort((a, b) => b.aim[1] - a.aim[1]);
      if (wanted.length === 0 || !state.running) {
        await game.frames(5);
        state = await game.eval(siegeTargets);
        continue;
      }
      const spider = wanted[0];
      const on = toCss(spider.screen);
      const at = await onThePlayArea(game, on);
      if (!at) {
        ++underControls;  // nowhere beside it to tap
        await game.frames(3);
        state = await game.eval(siegeTargets);
        continue;
      }
      if (at.x !== on.x || at.y !== on.y) ++beside;
      const before = markedOf(state, spider);
      await game.tap(at);
      ++aimed;
      state = await game.eval(siegeTargets);
      // Marked: one more of its kind is marked on its side (a kill in between may have taken one
      // off; the crosshair on it tells then).
      const now = state.spiders.filter((s) => s.path === spider.path)
          .sort((a, b) => Math.hypot(...a.aim.map((v, i) => v - spider.aim[i])) -
                          Math.hypot(...b.aim.map((v, i) => v - spider.aim[i])))[0];
      if (markedOf(state, spider) > before ||
          (now && state.crosshairs.some((x) => near(x, now.screen, 3 * mm * c.width / c.cssWidth)))) {
        ++marked;
      }
    }
    const share = aimed ? 100 * marked / aimed : 0;
    console.log(`figures: phone, siege: ${aimed} taps aimed at live spiders in view over ${(state.time - start).toFixed(0)} s of ` +
                `a match marked ${marked} of them (${share.toFixed(1)} %, goal 90 %); ${beside} of the taps beside a spider ` +
                `under a control, ${underControls} spiders with no play area within 4 mm`);
    assert.ok(aimed >= 10, `enough taps to tell: ${aimed}`);
    assert.ok(share >= 90, `${share.toFixed(1)} % of the taps marked their spider`);

    // The oil's circle is where a press reaches its button, and a finger there pours.
    if (!active(await game.snapshot(), 'GameOverPanel')) {
      await game.until('the oil charged', (t) => component(t, 'BoilingOilButton', 'UiButton').interactable);
      await game.tapButton('BoilingOilButton');
      await game.until('the oil poured', (t) => controller(t).timeSinceBoilingOil < 5, {timeout: 20000});
    }

    const cancels = await game.eval(() => hkCancels);
    assert.equal(cancels.refused, 0, 'no attempt to cancel an uncancellable touch');
    assert.ok(cancels.done > 0, `the game's touches are cancelled: ${JSON.stringify(cancels)}`);
    assert.ok(!game.lines.some((l) => /Ignored attempt to cancel/.test(l)), 'nothing said about it');
    await game.close();
  });

  test('zombie defence: taps on placements on a crowded ramp select them', async () => {
    // A small phone's window: fewer pixels to draw behind a crowd of hundreds.
    const context = await env.browser.newContext({...device, viewport: smallWindow(device)});
    const game = await Game.open(env, device, '?scene=zombies&dt=0.2', context);
    const c = await game.canvas();
    const toCss = (s) => ({x: s[0] * c.cssWidth / c.width, y: (c.height - s[1]) * c.cssHeight / c.height});
    const inView = (s) => s[2] > 0 && s[0] > 0 && s[0] < c.width && s[1] > 0 && s[1] < c.height;
    const free = (s) => game.eval((q) => Module.overlayAt(q) === null, [s[0], s[1]]);
    const selects = async (placement) => {
      await game.tap(toCss(placement.screen));
      const after = await game.eval(zombieTargets);
      return after.panel && Math.hypot(...after.ring.map((v, i) => v - placement.position[i])) < 0.05;
    };

    // On the quiet ramp: the placements in view whose taps select them (the ramp's upper turns
    // hide the others' tap shapes from this low camera).
    let state = await game.eval(zombieTargets);
    const tappable = [];
    for (const placement of state.placements) {
      const s = placement.screen;
      if (!inView(s) || s[1] < 0.2 * c.height || s[1] > 0.8 * c.height) continue;
      if (await free(s) && await selects(placement)) tappable.push(placement);
    }
    assert.ok(tappable.length >= 2, `placements to tap: ${tappable.length}`);
    // Cannons on two of them: their blasts throw the crowd about in front of the placements.
    for (const placement of tappable.slice(0, 2)) {
      if (await selects(placement) && await game.eval(() => Module.pressPoint('BuildCannonButton') !== null)) {
        await game.tapButton('BuildCannonButton');
        await game.frames(2);
      }
    }

    // The waves come up the ramp past them: taps on each, again and again, through the crowd.
    const crowd = (t) => t.zombies.filter(inView).length;
    const end = Date.now() + 45000;
    let aimed = 0, selected = 0, throughZombies = 0, most = 0;
    while (aimed < 24 && Date.now() < end) {
      await game.frames(4);
      state = await game.eval(zombieTargets);
      most = Math.max(most, crowd(state));
      if (crowd(state) < 6) continue;
      for (const placement of tappable) {
        const s = state.placements.find((p) => Math.hypot(...p.position.map((v, i) => v - placement.position[i])) < 0.01).screen;
        if (!(await free(s))) continue;  // under the open panel: a player taps the panel there
        // A zombie's body between the finger and the placement: its aim point close on the
        // screen (within a fingertip) and nearer the camera.
        if (state.zombies.some((z) => z[2] > 0 && z[2] < s[2] && Math.hypot(z[0] - s[0], z[1] - s[1]) < 7 * mm * c.width / c.cssWidth)) {
          ++throughZombies;
        }
        ++aimed;
        if (await selects({...placement, screen: s})) ++selected;
      }
    }
    const share = aimed ? 100 * selected / aimed : 0;
    console.log(`figures: phone, zombie defence: ${aimed} taps on ${tappable.length} placements with up to ${most} zombies ` +
                `in view (${throughZombies} of them with a zombie within a fingertip in front) selected ${selected} ` +
                `(${share.toFixed(1)} %, goal 95 %)`);
    assert.ok(aimed >= 10, `enough taps to tell: ${aimed}`);
    assert.ok(share >= 95, `${share.toFixed(1)} % of the placement taps selected their placement`);
    await game.close();
  });
});

// ---- Touches that never cost a match ----

/// The siege's survival clock.
function survived(snap) {
  return controller(snap).time;
}

/// The banner's top edge, in CSS pixels from the top-left, and its middle across.
async function bannerTop(game) {
  const snap = await game.snapshot();
  const banner = node(snap, 'AdBanner');
  const [width, height] = component(snap, 'AdBanner', 'UiRect').sizeDelta;
  assert.ok(banner.activeInHierarchy && height > 0, 'the banner shows');
  // Its pivot is the middle of its bottom edge; the advert's canvas counts in pixels.
  return game.toCss([banner.position[0], banner.position[1] + height]);
}

// ---- Settings, game speed and drags by distance ----

/// Taps the placements in view until one opens the build panel, then buys a machine gun there.
async function buildATurret(game) {
  let snap = await game.snapshot();
  const credits = component(snap, 'ZombieDefence', 'GameController').credits;
  const c = await game.canvas();
  // The empty ones: a tap on a turret would open its upgrade panel over the others. Nodes come
  // depth first, so a turret follows the placement it stands on.
  const empty = [];
  for (const n of snap.nodes) {
    if (n.name === 'TurretPlacement') empty.push(n);
    else if (/^(MachineGun|Cannon|Railgun)/.test(n.name) && empty.length) empty.pop();
  }
  for (const placement of empty.filter((n) => n.activeInHierarchy)) {
    const p = await game.worldPoint(placement.position);
    if (!p.onScreen || p.y < c.cssHeight * 0.15 || p.y > c.cssHeight * 0.75) continue;
    await game.tap(p);
    if (!active(await game.snapshot(), 'TurretBuildPanel')) continue;
    await game.tapButton('BuildMachineGunButton');
    await game.until('the turret bought', (s) => component(s, 'ZombieDefence', 'GameController').credits < credits);
    return;
  }
  assert.fail('no placement in view opened the build panel');
}

/// Game seconds per real second, over `ms` of real time.
async function gamePace(game, ms = 2500) {
  const at = () => game.eval(() => ({time: Module.snapshot().clock.time, now: performance.now()}));
  const a = await at();
  await game.page.waitForTimeout(ms);
  const b = await at();
  return (b.time - a.time) / ((b.now - a.now) / 1000);
}

/// The gains of the sources playing now: the looping ones (the music) or all.
async function playingGains(game, loopsOnly = false) {
  return (await game.audio()).sources.filter((s) => s.looping || !loopsOnly).map((s) => s.gain);
}

/// The text on the caption of the button of that name.
function captionOf(snap, button) {
  const caption = snap.nodes.find((n) => n.path.endsWith(`/${button}/Caption`));
  assert.ok(caption, `no caption on ${button}`);
  return caption.components.find((c) => c.type === 'UiText').fields.text;
}

for (const name of ['phone', 'tablet']) {
  const device = devices[name];

  describe(`a match is never lost to a stray touch: ${name}`, () => {
    test('Back pauses, the banner asks, the zombie defence pauses when hidden and its Siege button returns to the match, a second Back goes to the menu, no Quit', async () => {
      const game = await Game.open(env, device);
      assert.equal(node(await game.snapshot(), 'QuitButton'), undefined, 'a page cannot quit: no Quit');
      const page = game.page.url();
      await startMatch(game);

      // Back mid-match: the pause panel, still on the page; Resume continues, no Forward needed.
      await game.page.goBack();
      let snap = await game.until('Back to pause the match', (s) => active(s, 'PausePanel'));
      assert.equal(snap.clock.timeScale, 0.0001);
      assert.equal(game.page.url(), page, 'still the game\'s page');
      await game.tapButton('ResumeButton');
      snap = await game.until('the match to run again', (s) => s.clock.timeScale === 1 && !active(s, 'PausePanel'));

      // A tap 2 px inside the banner's top, aimed at the play area just above it: the match
      // pauses and asks, keeping its time.
      const top = await bannerTop(game);
      const before = survived(snap);
      await game.tap({x: top.x, y: top.y + 2});
      snap = await game.until('the pause panel asking', (s) => active(s, 'OpenAdvertButton'));
      assert.equal(snap.scene, 'siege', 'still the siege');
      assert.equal(snap.clock.timeScale, 0.0001);
      assert.ok(active(snap, 'PausePanel') && active(snap, 'ResumeButton'));
      const held = survived(snap);
      assert.ok(held >= before && held < before + 2, `the match keeps its time: ${before} then ${held}`);

      // Open it: the zombie defence, the siege's sound held meanwhile; hidden, it pauses.
      const siegeSound = (await game.audio()).sources.filter((s) => s.looping).length;
      await game.tapButton('OpenAdvertButton');
      snap = await game.until('the zombie defence', (s) => s.scene === 'zombies');
      assert.ok(siegeSound > 0, 'the siege\'s music was playing');
      assert.equal((await game.audio()).playingElsewhere, 0, 'the kept siege plays nothing');
      await game.setHidden(true);
      await game.frames(3);
      snap = await game.snapshot();
      assert.ok(active(snap, 'PausePanel'), `hidden, the zombie defence pauses: ${sceneLine(snap)}`);
      assert.equal(snap.clock.timeScale, 0.0001);
      await game.setHidden(false);
      await game.tapButton('ResumeButton');
      await game.until('the zombies to run again', (s) => s.clock.timeScale === 1);

      // Its Siege button, through the leave panel's tally: the same match, where it was, behind
      // the plain pause panel.
      await game.tapButton('SiegeButton');
      await game.until('the leave panel', (s) => active(s, 'LeavePanel'));
      await game.tapButton('LeaveButton');
      snap = await game.until('the siege', (s) => s.scene === 'siege');
      assert.ok(Math.abs(survived(snap) - held) < 0.01, `the same match: ${held} then ${survived(snap)}`);
      await game.waitFor(() => Module.audioState().sources.filter((s) => s.looping).length > 0, null,
                         10000, 'the siege\'s music playing on');
      assert.ok(active(snap, 'PausePanel') && active(snap, 'PauseMenuButton') && !active(snap, 'OpenAdvertButton'),
                `the plain pause panel: ${sceneLine(snap)}`);
      assert.equal(snap.clock.timeScale, 0.0001);

      // Back from the pause panel: the menu, still on the page.
      await game.page.goBack();
      await game.waitFor(() => Module.pressPoint('StartButton') !== null, null, 30000, 'the menu');
      assert.equal(game.page.url(), page, 'still the game\'s page');
      assert.equal(node(await game.snapshot(), 'QuitButton'), undefined);
      await game.close();
    });
  });

  describe(`${name}: settings and game speed`, () => {
    test('the settings survive a reload, vibration follows its switch, 2x plays twice as fast', async () => {
      // Each call of navigator.vibrate, counted in the page.
      const context = await env.browser.newContext({...device, viewport: smallWindow(device)});
      await context.addInitScript(() => {
        window.hkVibrations = [];
        navigator.vibrate = (pattern) => {
          window.hkVibrations.push(pattern);
          return true;
        };
      });
      const game = await Game.open(env, device, '?scene=zombies', context);
      const vibrations = () => game.eval(() => window.hkVibrations);

      // Vibration is on at first: a purchase is felt.
      await buildATurret(game);
      assert.deepEqual(await vibrations(), [20], 'a purchase vibrates the phone');
      await game.waitFor(() => Module.audioState().state === 'running', null, 10000, 'the sound to run');

      // The settings, from the HUD: the defence waits behind them.
      await game.tapButton('SettingsButton');
      let snap = await game.until('the settings', (s) => active(s, 'SettingsPanel'));
      assert.equal(snap.clock.timeScale, 0.0001);
      assert.ok(active(snap, 'VibrationRow'), 'a device that can vibrate offers the switch');
      const [musicBefore] = await playingGains(game, true);
      assert.ok(musicBefore > 0, 'the music plays');
      await game.drag(await game.alongElement('MusicSlider', 0.9), await game.alongElement('MusicSlider', 0.3));
      snap = await game.until('the music volume stored', (s) => s.preferences.MusicVolume !== undefined);
      const music = snap.preferences.MusicVolume;
      assert.ok(Math.abs(music - 0.3) < 0.05, `the music at 30%: ${music}`);
      const [musicAfter] = await playingGains(game, true);
      assert.ok(Math.abs(musicAfter / musicBefore - music) < 0.02, `the music that much quieter: ${musicAfter}`);
      await game.tapButton('MuteButton');
      await game.tapButton('VibrationButton');
      snap = await game.until('both switches stored', (s) => s.preferences.Muted === 1 && s.preferences.Vibration === 0);
      const gains = await playingGains(game);
      assert.ok(gains.length > 0 && gains.every((g) => g === 0), `muted, every sound at 0: ${gains}`);
      assert.equal(captionOf(snap, 'MuteButton'), 'On');
      assert.equal(captionOf(snap, 'VibrationButton'), 'Off');
      await game.tapButton('SettingsBackButton');
      await game.until('the defence running again', (s) => s.clock.timeScale === 1 && !active(s, 'SettingsPanel'));

      // Vibration off: a purchase is not felt.
      await buildATurret(game);
      assert.deepEqual(await vibrations(), [20], 'no vibration once it is off');

      // 2x: twice the game time for each real second.
      const normal = await gamePace(game);
      await game.tapButton('SpeedButton');
      assert.equal(captionOf(await game.snapshot(), 'SpeedButton'), '2\u00d7');
      const fast = await gamePace(game);
      assert.ok(fast / normal > 1.7 && fast / normal < 2.3, `2x: ${normal.toFixed(2)} then ${fast.toFixed(2)} game s a second`);

      // A new visit keeps every setting, in the store and in the panel.
      await game.goto('?scene=zombies');
      snap = await game.snapshot();
      assert.equal(snap.preferences.MusicVolume, music);
      assert.equal(snap.preferences.Muted, 1);
      assert.equal(snap.preferences.Vibration, 0);
      await game.tapButton('SettingsButton');
      snap = await game.until('the settings', (s) => active(s, 'SettingsPanel'));
      assert.ok(Math.abs(component(snap, 'MusicSlider', 'UiSlider').value - music) < 1e-6);
      assert.equal(captionOf(snap, 'MuteButton'), 'On');
      assert.equal(captionOf(snap, 'VibrationButton'), 'Off');
      await game.waitFor(() => Module.audioState().state === 'running', null, 10000, 'the sound to run');
      assert.ok((await playingGains(game)).every((g) => g === 0), 'still muted');
      await game.close();
    });
  });
}

describe('drags by distance', () => {
  test('a 40 CSS px drag turns the siege camera alike at DPR 1, 2.6 and 3', async () => {
    const viewport = {width: 320, height: 640};
    const game = await Game.open(env, {viewport, deviceScaleFactor: 1, hasTouch: true, isMobile: true});
    const session = await game.cdp();
    const turns = [];
    for (const ratio of [1, 2.6, 3]) {
      // The same page at another density: the game follows the canvas's new buffer.
      await session.send('Emulation.setDeviceMetricsOverride', {...viewport, deviceScaleFactor: ratio, mobile: true});
      await game.waitFor((w) => document.getElementById('canvas').width === w, Math.round(viewport.width * ratio),
                         10000, `the canvas at ${ratio}x`);
      await game.frames(3);
      const before = cameraPose(await game.snapshot()).bearing;
      await game.drag({x: 120, y: 320}, {x: 160, y: 320}, 8);
      turns.push(bearingChange(before, cameraPose(await game.snapshot()).bearing));
    }
    // 40 CSS px are 40 dp on a phone: half a degree each.
    for (const turn of turns) assert.ok(Math.abs(turn - 20) < 0.5, `20 degrees at every density: ${turns}`);
    await game.close();
  });
});

// ---- A desktop browser: mouse and wheel ----

describe('desktop browser (1280x720, mouse)', () => {
  test('clicks start the match and the wheel zooms', async () => {
    const game = await Game.open(env, devices.desktop, `?dt=${kStep}`);
    const click = async (name) => {
      await game.waitFor((n) => Module.pressPoint(n) !== null, name, 30000, `the button ${name}`);
      const p = await game.buttonPoint(name);
      await game.page.mouse.click(p.x, p.y);
      await game.frames(2);
    };
    await click('StartButton');
    await game.until('the instructions, the gates open', (s) => active(s, 'InstructionsPanel') && gatesOpen(s));
    await click('InstructionsPanel');
    let snap = await game.until('the clock to run', (s) => s.clock.timeScale === 1);
    const zoom = controller(snap).zoom;
    const c = await game.canvas();
    await game.page.mouse.move(c.cssWidth / 2, c.cssHeight / 2);
    for (let i = 0; i < 3; ++i) {
      await game.page.mouse.wheel(0, -100);  // towards the screen: nearer
      await game.frames(2);
    }
    snap = await game.snapshot();
    assert.notEqual(controller(snap).zoom, zoom, `the wheel zooms: ${zoom} to ${controller(snap).zoom}`);
    await game.close();
  });

  test('music started while the page is hidden starts cleanly when it is back', async () => {
    // Nothing is scheduled while the page is hidden, and a locked clock does not move: the match's
    // layers, started then, meet the scheduler only once the page is back, with their start still
    // ahead of the clock. (Chromium lets the clock run at the first start after a gesture.)
    const game = await Game.open(env, devices.desktop);
    await game.eval(() => {
      AudioContext.prototype.resume = () => Promise.resolve();  // no unlock from the page's side
    });
    await game.setHidden(true);
    await game.waitFor((n) => Module.pressPoint(n) !== null, 'StartButton', 30000, 'the button StartButton');
    const p = await game.buttonPoint('StartButton');
    await game.page.mouse.click(p.x, p.y);
    await game.frames(3);
    assert.equal((await game.audio()).time, 0, 'the clock has not moved');
    await game.setHidden(false);
    await game.page.waitForTimeout(500);  // the scheduler looks every 25 ms
    const audio = await game.audio();
    const layers = audio.sources.filter((s) => s.looping);
    assert.ok(layers.length >= 2, `the match's layers are scheduled: ${JSON.stringify(audio.sources)}`);
    for (const s of layers) {
      assert.ok(Math.abs(s.origin - layers[0].origin) < 0.001, `layers in step: ${JSON.stringify(layers)}`);
    }
    await game.waitFor(() => Module.audioState().state === 'running', null, 10000, 'the sound to run');
    await game.close();  // and nothing was thrown on the way
  });
});

// ---- What stops the game, said on the page ----

describe('the page\'s messages', () => {
  /// The page at `query` in a fresh desktop context, once it shows a message; its text.
  async function messageOf(query, setUp = null) {
    const context = await env.browser.newContext(devices.desktop);
    if (setUp) await context.addInitScript(setUp);
    const page = await context.newPage();
    const game = new Game(env, context, page);
    await page.goto(env.server.url + query);
    await game.waitFor(() => !document.getElementById('message').hidden, null, 30000, 'a message');
    const text = await game.eval(() => document.getElementById('message-text').textContent);
    const canvasShown = await game.eval(() => !document.getElementById('canvas').hidden);
    await game.close();
    return {text, canvasShown};
  }

  test('without WebGL 2, with a bad flag in the address, and after the run', async () => {
    const noWebGL2 = await messageOf('', () => {
      const original = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function(type, ...rest) {
        return type === 'webgl2' ? null : original.call(this, type, ...rest);
      };
    });
    assert.match(noWebGL2.text, /needs WebGL 2/);
    assert.equal(noWebGL2.canvasShown, false);

    const badSeed = await messageOf('?seed=ten');
    assert.match(badSeed.text, /could not start: --seed: "ten" is not a whole number/);

    const unknownScene = await messageOf('?scene=castle');
    assert.match(unknownScene.text, /no scene named "castle"/);

    // The run's end (here its frames spent: a page has no Quit) leaves a word, not a frozen
    // canvas.
    const ended = await messageOf('?frames=30');
    assert.match(ended.text, /Thanks for playing/);
  });
});

// ---- The publisher's ad account, from the page ----

describe('ad settings in the page', () => {
  /// The siege with this text in the page's settings element (null: no element).
  async function siegeWith(text) {
    const context = await env.browser.newContext(devices.desktop);
    if (text !== null) {
      await context.addInitScript((settings) => {
        document.addEventListener('DOMContentLoaded', () => {
          const element = document.createElement('script');
          element.type = 'application/json';
          element.id = 'hexkeep-ads';
          element.textContent = settings;
          document.head.appendChild(element);
        });
      }, text);
    }
    const game = await Game.open(env, devices.desktop, '', context);
    const account = component(await game.snapshot(), 'GameController', 'AdController');
    const lines = game.gameLines();
    await game.close();
    return {account, lines};
  }

  test('the page sets the account; a broken setting leaves the game\'s own with one line', async () => {
    const own = await siegeWith(null);
    assert.deepEqual(own.lines.filter((l) => /ad settings/.test(l)), []);
    const theirs = await siegeWith('{"appId": "pub-app~1", "testDeviceId": "00112233AABBCCDD"}');
    assert.equal(theirs.account.appId, 'pub-app~1');
    assert.equal(theirs.account.testDeviceId, '00112233AABBCCDD');
    assert.equal(theirs.account.adUnitId, own.account.adUnitId, 'what the page leaves out stays');
    const broken = await siegeWith('{"appId": "pub-app~1", "adUnitId": 7}');
    assert.deepEqual(broken.account, own.account, 'left out whole');
    assert.equal(broken.lines.filter((l) => /ad settings from the page/.test(l)).length, 1,
                 JSON.stringify(broken.lines));
  });
});

// ---- Preferences: tabs that share them, and the stored text kept word for word ----

describe('preferences shared by tabs, and the stored text kept word for word', () => {
  const kKey = 'hexkeep.preferences';

  /// Two pages of one context (two tabs of the site), each with the game open behind its menu.
  /// Without `locks` the pages have no Web Locks (a page served over plain http on a phone).
  async function twoTabs(locks, query = '') {
    const context = await env.browser.newContext(devices.desktop);
    if (!locks) {
      await context.addInitScript(() => {
        Object.defineProperty(Navigator.prototype, 'locks', {get: () => undefined, configurable: true});
      });
    }
    const a = await Game.open(env, devices.desktop, '', context);
    const b = new Game(env, context, await context.newPage());
    await b.goto(query);
    return {context, a, b};
  }

  const stored = (game) => game.eval((key) => JSON.parse(localStorage.getItem(key)), kKey);

  /// Waits until the page's store holds `value` under `key` (a storage event, or a save, may take a
  /// task or two to land).
  async function until(game, key, value, what) {
    await game.waitFor(([k, v]) => Module.snapshot().preferences[k] === v, [key, value], 10000, what);
  }

  /// Waits until both tabs' stored texts and both games hold exactly `values`. A tab's copy of the
  /// storage hears of the other's writes a moment late, and a save made from a copy that had not
  /// yet heard of the last one is put right by a save after it: the tabs agree once that has landed.
  async function allAgree(tabs, values, what) {
    const end = Date.now() + 10000;
    for (;;) {
      const seen = [];
      for (const game of tabs) {
        seen.push(await stored(game), (await game.snapshot()).preferences);
      }
      if (seen.every((v) => isDeepStrictEqual(v, values))) return;
      if (Date.now() > end) {
        assert.fail(`timed out after 10 s waiting for ${what}: stored and held in each tab ${JSON.stringify(seen)}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 15));
    }
  }

  for (const locks of [true, false]) {
    test(`two tabs saving in either order keep the better time and every key (${locks ? 'Web Locks' : 'no Web Locks'})`, async () => {
      const {context, a, b} = await twoTabs(locks);
      assert.equal(await a.eval(() => !!navigator.locks), locks);
      // Both opened the store before either saved: each holds nothing.
      await a.eval(() => Module.storeLarger('BestTime', 291.333));
      await until(b, 'BestTime', 291.333, 'the other tab\'s best to reach this one');
      await b.eval(() => Module.storeLarger('BestTime', 187.01));
      assert.equal((await stored(a)).BestTime, 291.333, 'the better time stays');
      // Plain keys follow the last tab to save each; neither drops the other's.
      await a.eval(() => Module.setPreference('Volume', 0.5));
      await b.eval(() => Module.setPreference('Music', 0.25));
      await allAgree([a, b], {BestTime: 291.333, Music: 0.25, Volume: 0.5}, 'both tabs\' keys in both');
      // A save from a copy of the store that has not heard of the other tab's last save yet (the
      // browser's lock does not wait for that): the second tab reads the store as it was before
      // the first tab's save and hears of that save only after its own. It puts the other's change
      // back to what it was, and then makes that change again over its own.
      const earlier = await b.eval((key) => {
        window.heldEvents = [];
        window.addEventListener('storage', (e) => {
          if (!window.heldEvents) return;
          e.stopImmediatePropagation();
          window.heldEvents.push({key: e.key, oldValue: e.oldValue, newValue: e.newValue});
        }, true);
        return localStorage.getItem(key);
      }, kKey);
      await a.eval(() => Module.setPreference('Volume', 0.75));
      await b.waitFor(() => window.heldEvents.length > 0, null, 10000, 'the first tab\'s save to reach the other');
      await b.eval(([key, stale]) => {
        const get = Storage.prototype.getItem;
        Storage.prototype.getItem = function(k) {
          if (k !== key) return get.call(this, k);
          Storage.prototype.getItem = get;
          return stale;
        };
      }, [kKey, earlier]);
      await b.eval(() => Module.setPreference('Music', 0.125));
      await a.waitFor((key) => JSON.parse(localStorage.getItem(key)).Music === 0.125, kKey, 10000,
                      'the second tab\'s save');
      await b.eval(() => {
        const held = window.heldEvents;
        window.heldEvents = null;
        for (const e of held) window.dispatchEvent(new StorageEvent('storage', {...e, storageArea: localStorage}));
      });
      await allAgree([a, b], {BestTime: 291.333, Music: 0.125, Volume: 0.75}, 'the undone change made again');
      // A tab that has heard of the other's change and sets the key back (a switch turned off
      // again) is followed.
      await b.eval(() => Module.setPreference('Volume', 0.5));
      await allAgree([a, b], {BestTime: 291.333, Music: 0.125, Volume: 0.5}, 'the key set back');
      // The better time last: it replaces the worse one, and the other tab shows it.
      await b.eval(() => Module.storeLarger('BestTime', 400.5));
      await until(a, 'BestTime', 400.5, 'the new best to reach the first tab');
      assert.equal((await stored(a)).BestTime, 400.5);
      // A tab that saves an old, worse value under the key (an older build) does not lower what
      // the others show: they put the better one back.
      await a.eval(() => localStorage.setItem('hexkeep.preferences', '{"BestTime": 100.0}'));
      await until(a, 'BestTime', 400.5, 'the first tab to keep its best');
      await b.waitFor(() => JSON.parse(localStorage.getItem('hexkeep.preferences')).BestTime === 400.5,
                      null, 10000, 'the better time to be stored again');
      a.checkClean();
      b.checkClean();
      await context.close();
    });
  }

  test('a match ended in one tab keeps the better time another tab stored meanwhile, and shows it', async () => {
    const small = smallWindow(devices.phone);
    const {context, a, b} = await twoTabs(true);
    await b.page.setViewportSize(small);
    // The bots start the match and leave it alone; seed 3 holds out about three minutes.
    await b.goto(`?autoplay=idle&seed=3&dt=${kStep}`);
    await b.until('the match to run', (s) => s.clock.timeScale === 1, {timeout: 60000});
    await a.eval(() => Module.storeLarger('BestTime', 291.333));
    let snap = await b.until('the other tab\'s best shown in the HUD', (s) => active(s, 'BestTimeText'));
    assert.equal(component(snap, 'BestTimeText', 'UiText').text, '4:51');
    snap = await b.until('the game over', (s) => active(s, 'GameOverPanel'), {timeout: 300000, every: 2000});
    assert.ok(controller(snap).time < 291, `a shorter match: ${controller(snap).time}`);
    assert.equal(snap.preferences.BestTime, 291.333);
    assert.equal(component(snap, 'BestLine', 'UiText').text, 'Best 4:51', 'no "New best!"');
    assert.equal((await stored(a)).BestTime, 291.333);
    a.checkClean();
    b.checkClean();
    await context.close();
  });

  // Stored texts the game did not write. Each is made in the page (a text with lone surrogates
  // would not survive the trip through the test's own JSON) and compared there, unit for unit.
  const kTexts = [
    {name: '64 NULs', make: () => '\u0000'.repeat(64)},
    {name: 'a lone low surrogate', make: () => '{"Best\uDC00": 1}'},
    {name: 'a lone high surrogate at the end', make: () => '{"BestTime": 12.5}\uD800'},
    {name: 'every UTF-16 unit', make: () => {
      let text = '';
      for (let unit = 0; unit < 65536; ++unit) text += String.fromCharCode(unit);
      return text;
    }},
    {name: 'an object, a NUL and garbage', make: () => '{"BestTime": 12.5}\u0000garbage'},
    {name: 'an object and trailing garbage', make: () => '{"BestTime": 12.5} }'},
  ];

  test('an unreadable stored text is kept aside exactly as it was stored, with one line', async () => {
    const context = await env.browser.newContext(devices.desktop);
    const game = await Game.open(env, devices.desktop, '', context);
    for (const c of kTexts) {
      await game.eval((source) => {
        localStorage.clear();
        localStorage.setItem('hexkeep.preferences', eval(`(${source})`)());
      }, c.make.toString());
      const before = game.gameLines().length;
      await game.goto('');
      const lines = game.gameLines().slice(before);
      assert.equal(lines.length, 1, `${c.name}: one line: ${JSON.stringify(lines)}`);
      assert.match(lines[0], /stored preferences "hexkeep.preferences" .*kept as "hexkeep.preferences.bad"/, c.name);
      assert.deepEqual((await game.snapshot()).preferences, {}, `${c.name}: nothing half-read`);
      await game.eval(() => Module.setPreference('Volume', 0.5));
      // The save runs under the browser's lock, a task later.
      await game.waitFor(() => localStorage.getItem('hexkeep.preferences.bad') !== null, null, 10000,
                         `${c.name}: the copy kept aside`);
      const kept = await game.eval((source) => {
        const original = eval(`(${source})`)();
        const aside = localStorage.getItem('hexkeep.preferences.bad');
        return {same: aside === original, length: aside === null ? -1 : aside.length, wanted: original.length,
                store: localStorage.getItem('hexkeep.preferences')};
      }, c.make.toString());
      assert.ok(kept.same, `${c.name}: kept aside unit for unit (${kept.length} of ${kept.wanted} units)`);
      assert.deepEqual(JSON.parse(kept.store), {Volume: 0.5}, `${c.name}: the store is readable again`);
    }
    // A good text with characters beyond ASCII reads as it is.
    await game.eval(() => {
      localStorage.clear();
      localStorage.setItem('hexkeep.preferences', '{"Ключ": 1.5, "\uD83D\uDE00": 2}');
    });
    const before = game.gameLines().length;
    await game.goto('');
    assert.deepEqual(game.gameLines().slice(before), []);
    assert.deepEqual((await game.snapshot()).preferences, {'Ключ': 1.5, '\uD83D\uDE00': 2});
    await game.close();
  });

  test('with every kept-aside name taken, the oldest copy goes with one line and no other is overwritten', async () => {
    const context = await env.browser.newContext(devices.desktop);
    const game = await Game.open(env, devices.desktop, '', context);
    await game.eval(() => {
      localStorage.clear();
      localStorage.setItem('hexkeep.preferences.bad', 'oldest');
      for (let n = 2; n <= 999; ++n) localStorage.setItem(`hexkeep.preferences.bad.${n}`, String(n));
      localStorage.setItem('hexkeep.preferences', 'newest garbage');
    });
    const before = game.gameLines().length;
    await game.goto('');
    await game.eval(() => Module.setPreference('Volume', 0.5));
    await game.waitFor(() => localStorage.getItem('hexkeep.preferences.bad.1000') !== null, null, 10000,
                       'the copy kept aside');
    const lines = game.gameLines().slice(before);
    assert.equal(lines.length, 2, JSON.stringify(lines));
    assert.match(lines[0], /kept as "hexkeep.preferences.bad.1000"/);
    assert.match(lines[1], /removed the oldest kept-aside copy "hexkeep.preferences.bad"/);
    const kept = await game.eval(() => ({
      newest: localStorage.getItem('hexkeep.preferences.bad.1000'),
      last: localStorage.getItem('hexkeep.preferences.bad.999'),
      oldest: localStorage.getItem('hexkeep.preferences.bad'),
      count: localStorage.length,
    }));
    assert.deepEqual(kept, {newest: 'newest garbage', last: '999', oldest: null, count: 1000});
    await game.close();
  });

  // What the storage may throw: the browser's own errors, and whatever a page's code throws.
  const kThrown = [
    {name: 'a DOMException', thrower: () => { throw new DOMException('full', 'QuotaExceededError'); }, says: 'QuotaExceededError'},
    {name: 'an object whose name throws', thrower: () => { throw {get name() { throw new Error('no name'); }}; }, says: '[object Object]'},
    {name: 'an object that cannot become text', thrower: () => {
      throw {get name() { throw new Error('no name'); }, toString() { throw new Error('no text'); }};
    }, says: 'an error that cannot be described'},
    {name: 'null', thrower: () => { throw null; }, says: 'null'},
    {name: 'a symbol', thrower: () => { throw Symbol('odd'); }, says: 'Symbol(odd)'},
  ];

  test('whatever storage throws is caught at the page\'s edge with one line, and the game goes on', async () => {
    for (const c of kThrown) {
      for (const method of ['getItem', 'setItem']) {
        const context = await env.browser.newContext(devices.desktop);
        await context.addInitScript(([name, source]) => {
          Storage.prototype[name] = eval(`(${source})`);
        }, [method, c.thrower.toString()]);
        const game = await Game.open(env, devices.desktop, '', context);
        await game.eval(() => Module.setPreference('Volume', 0.5));
        await game.eval(() => Module.storeLarger('BestTime', 12.5));
        await game.frames(5);
        await game.page.waitForTimeout(200);  // a save waiting for the lock lands a task later
        const lines = game.gameLines().filter((l) => /storage/.test(l));
        assert.equal(lines.length, 1, `${c.name} from ${method}: ${JSON.stringify(game.gameLines())}`);
        assert.ok(lines[0].includes(c.says), `${c.name} from ${method}: ${lines[0]}`);
        assert.match(lines[0], /kept for this visit only/);
        const snap = await game.snapshot();
        assert.deepEqual(snap.preferences, {BestTime: 12.5, Volume: 0.5}, 'the values for the visit');
        await game.close();  // no uncaught exception, no console error
      }
    }
  });
});

// ---- Installed on the phone, and offline ----

/// A copy of the site as the next build would make it: the same game, the page changed by a
/// comment, so that its hash, the build's version and the worker are new.
async function nextBuild() {
  const dir = mkdtempSync(path.join(tmpdir(), 'hexkeep-next-build-'));
  cpSync(site, dir, {recursive: true, preserveTimestamps: true});
  const page = path.join(dir, '.index.html');
  writeFileSync(page, readFileSync(path.join(repo, 'web/index.html'), 'utf8') + '<!-- the next build -->\n');
  const {version} = await buildSite({site: dir, page, worker: path.join(repo, 'web/sw.js'),
                                     icon: path.join(repo, 'web/icon.svg')});
  return {dir, version};
}

/// In the page: the build it runs, its worker's state, and the caches it keeps.
function offlineState() {
  return (async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    const note = document.getElementById('update-note');
    return {
      build: document.querySelector('meta[name=hexkeep-build]').content,
      controlled: !!navigator.serviceWorker.controller,
      active: registration && registration.active ? registration.active.state : null,
      waiting: !!(registration && registration.waiting),
      caches: (await caches.keys()).sort(),
      note: note && !note.hidden ? {text: note.textContent, fits: note.scrollWidth <= note.clientWidth} : null,
    };
  })();
}

/// Starts a siege match from the menu, by touch; resolves once its clock runs.
async function startMatch(game) {
  await game.tapButton('StartButton');
  await game.until('the instructions, the gates open', (s) => active(s, 'InstructionsPanel') && gatesOpen(s));
  await game.tapButton('InstructionsPanel');
  return game.until('the match to run', (s) => s.clock.timeScale === 1);
}

for (const name of ['phone', 'tablet']) {
  const device = devices[name];

  describe(`installed and offline: ${name}`, () => {
    // A player's browser (a profile on disk) and a server of its own, which a new build replaces.
    const served = {server: null};
    let context;
    let game;
    before(async () => {
      served.server = await serve(site, {host: '127.0.0.1', port: 0});
      context = await profileContext(device);
      game = new Game(served, context, context.pages()[0] || await context.newPage());
    });
    after(async () => {
      if (context) await context.close();
      if (served.server) await served.server.close();
    });

    test('installable; after one visit it starts offline, and a second visit downloads next to nothing', async () => {
      let sent = served.server.bytesSent();
      await game.goto('');
      // The worker comes once the game shows its first frame, and keeps the site.
      await game.waitFor(() => !!navigator.serviceWorker.controller, null, 60000, 'the service worker');
      const first = served.server.bytesSent() - sent;
      const state = await game.eval(offlineState);
      assert.deepEqual(state.caches, [`hexkeep-${state.build}`], 'one cache, named by the build');

      const session = await game.cdp();
      const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, [], 'Chromium would install it');
      const manifest = JSON.parse((await session.send('Page.getAppManifest')).data);
      assert.equal(manifest.display_override[0], 'fullscreen');
      assert.equal(manifest.display, 'standalone', 'where fullscreen is not offered');
      assert.equal(manifest.orientation, 'any');
      // Every icon is there at its size, and Apple's touch icon too.
      const icons = await game.eval((list) => Promise.all(list.map((src) => new Promise((resolve) => {
        const image = new Image();
        image.onload = () => resolve(`${image.naturalWidth}x${image.naturalHeight}`);
        image.onerror = () => resolve('missing');
        image.src = src;
      }))), [...manifest.icons.map((i) => new URL(i.src, game.page.url()).href),
             await game.eval(() => document.querySelector('link[rel=apple-touch-icon]').href)]);
      assert.deepEqual(icons, [...manifest.icons.map((i) => i.sizes), '180x180']);
      assert.ok(manifest.icons.some((i) => i.purpose === 'maskable'), 'a maskable icon');

      sent = served.server.bytesSent();
      await game.goto('');
      // The browser asks for a newer worker on each visit; that answer is part of the visit.
      await game.eval(async () => (await navigator.serviceWorker.getRegistration()).update());
      const second = served.server.bytesSent() - sent;
      console.log(`figures: ${name}: ${first} bytes over the network on the first visit, ${second} on the second`);
      assert.ok(second < 10000, `the second visit sent ${second} bytes`);

      await context.setOffline(true);
      try {
        await game.goto('?scene=siege');
        const snap = await startMatch(game);
        assert.equal(snap.scene, 'siege');
      } finally {
        await context.setOffline(false);
      }
      game.checkClean();
    });

    test('a new build takes over at the next start, never during a match', async () => {
      // Kept since the test before, or from this visit on.
      await game.goto('');
      await game.waitFor(() => !!navigator.serviceWorker.controller, null, 60000, 'the service worker');
      const old = await game.eval(offlineState);
      let snap = await startMatch(game);
      await game.eval(() => {
        window.hkSamePage = true;
      });

      // The server now has the next build; the page looks for it (as on coming back into view).
      const next = await nextBuild();
      try {
        const port = served.server.port;
        await served.server.close();
        served.server = await serve(next.dir, {host: '127.0.0.1', port});
        await game.eval(async () => (await navigator.serviceWorker.getRegistration()).update());
        await game.waitFor(() => navigator.serviceWorker.getRegistration().then((r) => !!r.waiting), null, 60000,
                           'the next build to be kept');
        let state = await game.eval(offlineState);
        assert.deepEqual(state.caches, [`hexkeep-${old.build}`, `hexkeep-${next.version}`].sort());
        // The match plays on in the same page, and nothing is said over it.
        const t0 = snap.clock.time;
        snap = await game.until('game time to pass', (s) => s.clock.time > t0 + 0.5);
        assert.equal(snap.clock.timeScale, 1);
        assert.equal(await game.eval(() => window.hkSamePage === true), true, 'the page was not reloaded');
        await game.page.waitForTimeout(1500);
        state = await game.eval(offlineState);
        assert.equal(state.build, old.build);
        assert.equal(state.note, null, 'no notice while the clock runs');
        // Paused (hidden, then back in view), the one-line notice says when the new version comes.
        await game.setHidden(true);
        await game.until('the pause', (s) => s.clock.timeScale < 0.1);
        await game.page.waitForTimeout(1500);
        assert.equal((await game.eval(offlineState)).note, null, 'nothing is said to a hidden page');
        await game.setHidden(false);
        await game.waitFor(() => !!document.getElementById('update-note') && !document.getElementById('update-note').hidden,
                           null, 10000, 'the notice');
        state = await game.eval(offlineState);
        assert.match(state.note.text, /^Update ready: it starts next time/);
        assert.ok(state.note.fits, `the notice fits on one line: ${state.note.text}`);

        // The next start is the next build's, and the old cache is gone.
        await game.goto('');
        assert.equal((await game.eval(offlineState)).build, next.version);
        await game.waitFor((names) => caches.keys().then((k) => JSON.stringify(k) === names),
                           JSON.stringify([`hexkeep-${next.version}`]), 10000, 'the old cache to go');
        state = await game.eval(offlineState);
        assert.equal(state.waiting, false);
        assert.equal(state.active, 'activated');
        assert.equal(state.controlled, true);
        // And it starts offline as the last one did.
        await context.setOffline(true);
        try {
          await game.goto('');
          assert.equal((await game.eval(offlineState)).build, next.version);
        } finally {
          await context.setOffline(false);
        }
      } finally {
        rmSync(next.dir, {recursive: true, force: true});
      }
      game.checkClean();
    });

    if (name === 'phone') {
      test('figures: the first frame on a fast 3G line with the CPU slowed 4x', async () => {
        const slowed = await env.browser.newContext(device);
        const page = await slowed.newPage();
        const cold = new Game(env, slowed, page);
        const session = await cold.cdp();
        // Chromium's "Fast 3G": 562.5 ms round trips, 1.44 Mbit/s down, 675 kbit/s up.
        await session.send('Network.enable');
        await session.send('Network.emulateNetworkConditions', {
          offline: false, latency: 562.5, downloadThroughput: 1440000 / 8, uploadThroughput: 675000 / 8,
        });
        await session.send('Emulation.setCPUThrottlingRate', {rate: 4});
        const firstFrame = async (what) => {
          await cold.goto('');
          const ms = await cold.eval(() => Module.firstFrameMs);
          console.log(`figures: ${name}, fast 3G, CPU 4x slower: first frame ${Math.round(ms)} ms after navigation (${what})`);
        };
        await firstFrame('first visit');
        await cold.waitFor(() => !!navigator.serviceWorker.controller, null, 120000, 'the service worker');
        await firstFrame('second visit, from the worker\'s cache');
        await cold.close();
      });
    }
  });
}

// ---- A lost WebGL context ----

/// Takes the game's WebGL context away and gives it back, as a phone does when the game goes to
/// the background or the GPU is wanted elsewhere. While it is gone the game runs on and draws
/// nothing; once it is back the frames are drawn again (on a page in view). Returns the
/// snapshot taken before.
async function loseAndRestoreContext(game, {inView = true} = {}) {
  const before = await game.snapshot();
  const losses = await game.eval(() => {
    const canvas = document.getElementById('canvas');
    if (!window.hkContext) {
      window.hkContext = {ext: canvas.getContext('webgl2').getExtension('WEBGL_lose_context'), lost: 0, restored: 0};
      canvas.addEventListener('webglcontextlost', () => ++hkContext.lost);
      canvas.addEventListener('webglcontextrestored', () => ++hkContext.restored);
    }
    hkContext.ext.loseContext();
    return hkContext.lost;
  });
  await game.waitFor((n) => hkContext.lost > n, losses, 10000, 'the context to be lost');
  const lost = await game.frameStats();
  await game.frames(5);
  const undrawn = await game.frameStats();
  assert.equal(undrawn.drawn, lost.drawn, 'nothing is drawn without a context');
  // The page kept the game from giving up on the context, so the browser may give it back.
  await game.eval(() => hkContext.ext.restoreContext());
  await game.waitFor((n) => hkContext.restored > n, losses, 10000, 'the context to come back');
  if (inView) await framesDrawnAgain(game, undrawn.drawn);
  return before;
}

/// Waits for `count` frames drawn after the `drawn`th, drawing both the scene and the overlay.
async function framesDrawnAgain(game, drawn, count = 3) {
  await game.waitFor((n) => Module.frameStats().drawn >= n, drawn + count, 30000, 'frames drawn again');
  const stats = await game.frameStats();
  assert.ok(stats.sceneDrawCalls > 0 && stats.overlayDrawCalls > 0, `the frame is drawn: ${JSON.stringify(stats)}`);
}

describe('a lost WebGL context (phone)', () => {
  const device = devices.phone;

  test('the siege match goes on through three losses, paused if the page was hidden', async () => {
    const game = await Game.open(env, device, '?autoplay=play');
    let snap = await game.until('the match to run', (s) => s.clock.timeScale === 1);
    for (let round = 1; round <= 3; ++round) {
      const before = await loseAndRestoreContext(game);
      snap = await game.until('game time to go on', (s) => s.clock.time > before.clock.time);
      assert.equal(snap.clock.timeScale, 1, `loss ${round}: the match runs on`);
      assert.ok(controller(snap).time > controller(before).time, `loss ${round}: the same match, its clock going on`);
    }
    const variety = pictureVariety(decodePng(await game.page.screenshot()));
    assert.ok(variety.colours > 50 && variety.spread > 10, `a drawn picture: ${JSON.stringify(variety)}`);

    // Lost while the page was hidden: back on the page, the match waits behind its pause panel.
    await game.setHidden(true);
    snap = await game.until('the pause', (s) => s.clock.timeScale < 0.1);
    await loseAndRestoreContext(game, {inView: false});
    const drawn = (await game.frameStats()).drawn;
    await game.setHidden(false);
    await framesDrawnAgain(game, drawn, 1);  // the paused picture, once
    snap = await game.snapshot();
    assert.ok(active(snap, 'PausePanel'), `the pause panel shows: ${sceneLine(snap)}`);
    assert.equal(snap.clock.timeScale, 0.0001);
    await game.close();  // and not one console error on the way
  });

  test('the zombie defence goes on through a loss', async () => {
    const game = await Game.open(env, device, '?scene=zombies&autoplay=play');
    const before = await loseAndRestoreContext(game);
    const snap = await game.until('game time to go on', (s) => s.clock.time > before.clock.time + 0.1);
    assert.equal(snap.scene, 'zombies');
    await game.close();
  });
});

// ---- Frames only when they show something ----

/// CPU seconds a second over `seconds` of the page: of every process of the browser (this test's
/// children: the page, the GPU's, the browser's own) and of the page's main thread alone
/// (Chromium's count). Also the frames run and drawn meanwhile.
async function cpuOver(game, seconds) {
  const children = () => {
    const byParent = new Map();
    for (const entry of readdirSync('/proc')) {
      if (!/^\d+$/.test(entry)) continue;
      let stat;
      try {
        stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      } catch {
        continue;  // gone meanwhile
      }
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(fields[1]);
      if (!byParent.has(parent)) byParent.set(parent, []);
      byParent.get(parent).push({pid: Number(entry), ticks: Number(fields[11]) + Number(fields[12])});
    }
    let ticks = 0;
    const walk = (pid) => {
      for (const child of byParent.get(pid) || []) {
        ticks += child.ticks;
        walk(child.pid);
      }
    };
    walk(process.pid);
    return ticks / 100;  // USER_HZ
  };
  const session = await game.cdp();
  await session.send('Performance.enable');
  const pageTask = async () => (await session.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const a = {all: children(), page: await pageTask(), stats: await game.frameStats(), at: Date.now()};
  await game.page.waitForTimeout(seconds * 1000);
  const b = {all: children(), page: await pageTask(), stats: await game.frameStats(), at: Date.now()};
  const span = (b.at - a.at) / 1000;
  return {
    all: (b.all - a.all) / span, page: (b.page - a.page) / span,
    frames: b.stats.frames - a.stats.frames, drawn: b.stats.drawn - a.stats.drawn,
  };
}

describe('frames only when they show something (phone)', () => {
  test('the still menu, the pause panel and a hidden page draw nothing; one tap on Resume plays on', async () => {
    const game = await Game.open(env, devices.phone, '');
    // The menu waits behind its shut gates: after the first frames nothing moves.
    await game.page.waitForTimeout(500);
    const menu = await cpuOver(game, 1);
    assert.equal(menu.drawn, 0, `the still menu draws no frame: ${JSON.stringify(menu)}`);

    await startMatch(game);
    const playing = await cpuOver(game, 3);
    assert.ok(playing.drawn > 0 && playing.drawn === playing.frames, `every frame of a match is drawn: ${JSON.stringify(playing)}`);

    await game.tapButton('PauseButton');
    let snap = await game.until('the pause panel', (s) => active(s, 'PausePanel'));
    await game.page.waitForTimeout(300);  // the button's press eases out
    const before = await game.snapshot();
    const paused = await cpuOver(game, 3);
    const after = await game.snapshot();
    assert.equal(paused.drawn, 0, `behind the pause panel no frame is drawn: ${JSON.stringify(paused)}`);
    assert.ok(paused.frames >= 3, `the stopped clock still runs its frames, a few a second: ${JSON.stringify(paused)}`);
    assert.ok(after.clock.time > before.clock.time && after.clock.time - before.clock.time < 0.001,
              `game time crawls on at a ten-thousandth: ${before.clock.time} to ${after.clock.time}`);
    console.log(`figures: phone, software WebGL: CPU a second, every browser process: playing ${playing.all.toFixed(3)} s, ` +
                `paused ${paused.all.toFixed(3)} s (${(paused.all / playing.all).toFixed(3)} of playing); the page's main ` +
                `thread: playing ${playing.page.toFixed(3)} s, paused ${paused.page.toFixed(3)} s ` +
                `(${(paused.page / playing.page).toFixed(3)}); frames drawn a second ${(playing.drawn / 3).toFixed(1)} and ${paused.drawn}`);

    // Resting, the game still takes the first touch: one tap on Resume and the match runs.
    await game.tap(await game.buttonPoint('ResumeButton'));
    snap = await game.until('the clock to run after one tap', (s) => s.clock.timeScale === 1, {timeout: 5000});
    assert.equal(active(snap, 'PausePanel'), false);

    // A hidden page pauses and draws nothing; shown again, its picture is drawn at once.
    await game.setHidden(true);
    await game.until('the pause', (s) => s.clock.timeScale < 0.1);
    await game.frames(2);
    const hidden = await cpuOver(game, 1);
    assert.equal(hidden.drawn, 0, `a hidden page draws nothing: ${JSON.stringify(hidden)}`);
    const shown = (await game.frameStats()).drawn;
    await game.setHidden(false);
    await game.waitFor((n) => Module.frameStats().drawn > n, shown, 5000, 'the picture drawn again');
    await game.close();
  });
});

// ---- Figures ----

describe('figures (1280x720, software WebGL)', () => {
  test('sizes, first frame, frames per second, draw calls against the desktop build', async () => {
    const lines = [];
    const say = (line) => {
      lines.push(line);
      console.log(`figures: ${line}`);
    };
    for (const file of ['hexkeep.wasm', 'hexkeep.js']) {
      const bytes = readFileSync(path.join(site, file));
      say(`${file} ${bytes.length} bytes, ${gzipSync(bytes, {level: 9}).length} gzipped`);
    }

    const desktop = devices.desktop;
    const rate = async (query, label) => {
      const game = await Game.open(env, desktop, query);
      await game.until('the match to run', (s) => s.clock.timeScale === 1, {timeout: 30000});
      await game.page.waitForTimeout(2000);
      const a = await game.eval(() => [Module.frameStats(), performance.now()]);
      await game.page.waitForTimeout(10000);
      const b = await game.eval(() => [Module.frameStats(), performance.now()]);
      const fps = (b[0].frames - a[0].frames) / ((b[1] - a[1]) / 1000);
      say(`${label}: ${fps.toFixed(1)} frames per second over ${((b[1] - a[1]) / 1000).toFixed(1)} s ` +
          `(main thread ${b[0].mainThreadMs.toFixed(2)} ms a frame; draw calls ${b[0].sceneDrawCalls} scene + ` +
          `${b[0].overlayDrawCalls} overlay)`);
      await game.close();
    };

    // First frame from a cold start: a new context has an empty cache.
    const cold = await Game.open(env, desktop, '?autoplay=play');
    const renderer = await cold.eval(() => {
      const gl = document.createElement('canvas').getContext('webgl2');
      const info = gl.getExtension('WEBGL_debug_renderer_info');
      return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
    });
    const t = await cold.eval(() => [Module.compiledMs, Module.mainStartMs, Module.firstFrameMs]);
    say(`first frame ${Math.round(t[2])} ms after navigation (downloaded and compiled by ` +
        `${Math.round(t[0])} ms, the game's set-up from ${Math.round(t[1])} ms)`);
    say(`WebGL: ${renderer}`);
    await cold.close();

    await rate('?autoplay=play', 'siege, match running, bots playing');
    await rate('?scene=zombies&autoplay=play', 'zombie defence, bots playing');

    // The same frame of the same run, drawn in the browser and by the desktop build.
    const frames = 300;
    const run = `?seed=3&autoplay=play&dt=${1 / 60}&frames=${frames}`;
    const game = await Game.open(env, desktop, run);
    await game.waitFor((n) => Module.frameStats().frames >= n, frames, 120000, `${frames} frames`);
    const web = await game.frameStats();
    await game.close();
    const binary = process.env.HEXKEEP_DESKTOP_BINARY || path.join(repo, 'build/release/hexkeep');
    let native = null;
    try {
      statSync(binary);
      const dir = mkdtempSync(path.join(tmpdir(), 'hexkeep-figures-'));
      const out = execFileSync(binary, ['--screenshot', path.join(dir, 'frame.png'), '--seed', '3',
                                        '--autoplay', 'play', '--frames', String(frames), '--width', '1280',
                                        '--height', '720', '--frame-stats'],
                               {encoding: 'utf8', env: {...process.env, HEXKEEP_DATA_DIR: dir}});
      rmSync(dir, {recursive: true, force: true});
      const m = /frame: scene draw calls (\d+), overlay draw calls (\d+)/.exec(out);
      native = m && {scene: Number(m[1]), overlay: Number(m[2])};
    } catch (error) {
      say(`desktop build not run (${error.code || error.message.split('\n')[0]})`);
    }
    say(`draw calls at frame ${frames} (seed 3, bots playing): browser ${web.sceneDrawCalls} scene + ` +
        `${web.overlayDrawCalls} overlay` +
        (native ? `, desktop ${native.scene} scene + ${native.overlay} overlay` : ''));
    if (native) {
      assert.equal(web.sceneDrawCalls, native.scene, 'the scene draws as on the desktop');
      // Less the menu's Quit button, its face and its caption (above the screen with the gates
      // open, and drawn all the same): a page cannot quit.
      assert.equal(web.overlayDrawCalls, native.overlay - 2,
                   'the overlay draws as on the desktop, but for the Quit button');
    }
  });
});
