// The page around the game: checks the browser can run it, shows a loading bar while the game's
// files arrive, starts it with the flags read from the address (?scene=zombies), keeps the
// browser's own gestures off the canvas, and shows a message when something goes wrong.
'use strict';

(function () {
  const loading = document.getElementById('loading');
  const fill = document.getElementById('loading-fill');
  const note = document.getElementById('loading-note');
  const canvas = document.getElementById('canvas');

  function showMessage(text) {
    loading.hidden = true;
    canvas.hidden = true;
    document.getElementById('message-text').textContent = text;
    document.getElementById('message').hidden = false;
  }

  function setProgress(fraction, text) {
    const percent = Math.round(Math.max(0, Math.min(1, fraction)) * 100);
    fill.style.width = percent + '%';
    loading.setAttribute('aria-valuenow', String(percent));
    if (text) note.textContent = text;
  }

  // A throwaway canvas: asking the game's own for a context would fix its settings early.
  function hasWebGL2() {
    try {
      return !!document.createElement('canvas').getContext('webgl2');
    } catch (e) {
      return false;
    }
  }

  if (!hasWebGL2()) {
    showMessage('Hexkeep needs WebGL 2, which this browser does not offer or has switched off. ' +
                'Try a recent Chrome, Firefox, Safari or Edge, and check that hardware ' +
                'acceleration is on.');
    return;
  }
  if (typeof WebAssembly !== 'object') {
    showMessage('Hexkeep needs WebAssembly, which this browser does not offer.');
    return;
  }

  // The flags an address may set (?scene=zombies; seed, autoplay, dt, frames and speed for tests
  // and demos);
  // anything else in it is left alone.
  function gameArguments() {
    const query = new URLSearchParams(location.search);
    const args = [];
    for (const flag of ['scene', 'seed', 'autoplay', 'dt', 'frames', 'speed']) {
      const value = query.get(flag);
      if (value !== null) args.push('--' + flag, value);
    }
    return args;
  }

  // The browser's gestures would fight the game's: long-press menus, Safari's pinch, dragging.
  for (const type of ['contextmenu', 'gesturestart', 'gesturechange', 'dragstart', 'selectstart']) {
    document.addEventListener(type, (e) => e.preventDefault(), {passive: false});
  }
  // The touches are the game's: no scrolling, zooming or mouse events made up from them. An event
  // the browser has already made uncancellable (a scroll under way) is left alone: cancelling it
  // would do nothing and only have Chromium complain on the console.
  const cancel = (e) => {
    if (e.cancelable) e.preventDefault();
  };
  for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) {
    canvas.addEventListener(type, cancel, {passive: false});
  }
  document.addEventListener('touchmove', cancel, {passive: false});

  // The build's addresses of the site's files, each carrying its content hash (tools/web-site.mjs).
  const addresses = JSON.parse((document.getElementById('hexkeep-files') || {}).textContent || '{}');
  const address = (name) => addresses[name] || name;

  // The game's binary, counted as it arrives; compiled while it streams where the browser can.
  function fetchCounted(url) {
    return fetch(url, {credentials: 'same-origin'}).then((response) => {
      if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
      // A compressed download's Content-Length counts compressed bytes; the server says the rest.
      const total = Number(response.headers.get('x-decoded-length') ||
                           (response.headers.get('content-encoding') ? 0 : response.headers.get('content-length')) || 0);
      if (!response.body || !total) return response;
      let received = 0;
      const reader = response.body.getReader();
      const counted = new ReadableStream({
        pull(controller) {
          return reader.read().then(({done, value}) => {
            if (done) {
              controller.close();
              return;
            }
            received += value.byteLength;
            setProgress(0.05 + 0.85 * received / total,
                        'Loading… ' + (received / 1048576).toFixed(1) + ' of ' +
                        (total / 1048576).toFixed(1) + ' MB');
            controller.enqueue(value);
          });
        },
      });
      return new Response(counted, {headers: {'Content-Type': 'application/wasm'}});
    });
  }

  function instantiate(imports, done) {
    fetchCounted(address('hexkeep.wasm'))
      .then((response) => {
        if (WebAssembly.instantiateStreaming) return WebAssembly.instantiateStreaming(response, imports);
        return response.arrayBuffer().then((bytes) => WebAssembly.instantiate(bytes, imports));
      })
      .then((result) => {
        Module.compiledMs = performance.now();
        setProgress(0.95, 'Starting…');
        done(result.instance, result.module);
      })
      .catch((error) => {
        console.error(error);
        showMessage('Hexkeep could not load its files (' + error.message + '). Check the ' +
                    'connection and reload the page.');
      });
    return {};
  }

  let failed = false;
  let started = false;
  let lastError = '';
  const Module = {
    canvas: canvas,
    arguments: gameArguments(),
    print: (line) => console.log(line),
    printErr: (line) => {
      lastError = line;
      console.warn(line);
    },
    instantiateWasm: instantiate,
    locateFile: address,
    onRuntimeInitialized() {
      Module.mainStartMs = performance.now();
      Module.snapshot = () => JSON.parse(Module.UTF8ToString(Module._hk_web_snapshot()));
      Module.frameStats = () => JSON.parse(Module.UTF8ToString(Module._hk_web_frame_stats()));
      Module.pressPoint = (name) => {
        return JSON.parse(Module.ccall('hk_web_press_point', 'string', ['string'], [name]));
      };
      Module.worldToScreen = (p) => JSON.parse(Module.ccall(
          'hk_web_world_to_screen', 'string', ['number', 'number', 'number'], p));
      Module.overlayAt = (p) => JSON.parse(Module.ccall(
          'hk_web_overlay_at', 'string', ['number', 'number'], p));
      Module.elementRect = (name) => {
        return JSON.parse(Module.ccall('hk_web_element_rect', 'string', ['string'], [name]));
      };
      const code = Module.callMain(Module.arguments);
      // A bad flag in the address ends main at once with its one-line reason.
      if (!started && !failed && typeof code === 'number' && code !== 0) {
        failed = true;
        showMessage('Hexkeep could not start: ' + lastError.replace(/^hexkeep: /, '') + '.');
      }
    },
    onGameStarted() {
      started = true;
    },
    onGameFailed(message) {
      failed = true;
      showMessage('Hexkeep could not start: ' + message + '.');
    },
    onFirstFrame() {
      Module.firstFrameMs = performance.now();
      setProgress(1);
      loading.hidden = true;
      canvas.focus();
      window.dispatchEvent(new Event('hexkeep:firstframe'));
    },
    onGameEnded(code) {
      if (failed) return;
      // A page cannot close its tab, so Quit leaves this behind.
      showMessage(code === 0 ? 'Thanks for playing Hexkeep. Reload the page to play again.'
                             : 'Hexkeep stopped (exit code ' + code + '). Reload the page to start again.');
    },
    onAbort(what) {
      console.error('hexkeep aborted: ' + what);
      showMessage('Hexkeep stopped unexpectedly (' + what + '). Reloading the page starts again.');
    },
  };
  window.Module = Module;
  setProgress(0.05, 'Loading…');

  const script = document.createElement('script');
  script.src = address('hexkeep.js');
  script.onerror = () => showMessage('Hexkeep could not load hexkeep.js. Check the connection and reload the page.');
  document.body.appendChild(script);
})();
