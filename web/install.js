// The game as an app on the phone: registers the service worker (sw.js), which keeps the game's
// files so that it starts without a network, once the game shows its first frame (its download
// must not compete with the game's own); looks for a new version when the page comes back into
// view, at most hourly (the browser also looks whenever the page is opened); and says in one line
// that a new version is ready, at a moment when the page is in view and the clock is not running
// (never over a match being played). The new version starts the next time the game is opened.
'use strict';

(function () {
  // Browsers run workers only for HTTPS and this machine's own addresses; elsewhere (a phone
  // opening this machine's address on the local network) the game plays online only.
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;

  const kLookEveryMs = 3600 * 1000;
  const kNoticeMs = 8000;
  let registration = null;
  let lastLook = Date.now();

  /// Whether the game's clock runs (a match is being played): asked of the game, which may not
  /// have started.
  function clockRunning() {
    const game = window.Module;
    return !!(game && game._hk_web_clock_running && game._hk_web_clock_running());
  }

  /// Calls `then` once the page is in view with the clock stopped (paused, the menu, game over).
  function whenClockStopped(then) {
    if (document.visibilityState !== 'visible' || clockRunning()) {
      setTimeout(() => whenClockStopped(then), 1000);
    } else {
      then();
    }
  }

  function notify(text) {
    let note = document.getElementById('update-note');
    if (!note) {
      note = document.createElement('div');
      note.id = 'update-note';
      note.setAttribute('role', 'status');
      document.body.appendChild(note);
    }
    note.textContent = text;
    note.hidden = false;
    clearTimeout(notify.timer);
    notify.timer = setTimeout(() => {
      note.hidden = true;
    }, kNoticeMs);
  }

  function newVersionReady() {
    whenClockStopped(() => notify('Update ready: it starts next time you open Hexkeep.'));
  }

  function watch(found) {
    registration = found;
    // Without a controller this is the first version: nothing to announce.
    if (found.waiting && navigator.serviceWorker.controller) newVersionReady();
    found.addEventListener('updatefound', () => {
      const worker = found.installing;
      if (!worker) return;
      worker.addEventListener('statechange', () => {
        if (worker.state === 'installed' && navigator.serviceWorker.controller) newVersionReady();
      });
    });
  }

  function register() {
    navigator.serviceWorker.register('sw.js', {updateViaCache: 'none'}).then(watch, (error) => {
      console.warn('hexkeep: the game cannot be kept for offline play here (' + error.message + ')');
    });
  }

  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState !== 'visible' || !registration) return;
    if (Date.now() - lastLook < kLookEveryMs) return;
    lastLook = Date.now();
    registration.update().catch(() => {});  // offline: next time
  });

  if (window.Module && window.Module.firstFrameMs) {
    register();
  } else {
    window.addEventListener('hexkeep:firstframe', register, {once: true});
  }
})();
