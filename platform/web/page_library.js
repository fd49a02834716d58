// The page's side of the browser backend, linked into hexkeep.js (emcc --js-library). It talks to
// the page script (web/page.js) through Module: Module.onGameStarted, onFirstFrame, onGameFailed
// and onGameEnded are the page's to set; Module.audioState is for tests.

mergeInto(LibraryManager.library, {
  // ---- Sound ----

  // Browsers keep sound locked until a gesture, and only some events count as one: touchstart
  // does not (Emscripten's own unlock listens to it once and gives up), touchend, pointerup,
  // mousedown and keydown do. So every such gesture retries until the sound runs, and a hidden
  // page's sound is suspended rather than left playing behind the lock screen.
  hk_page_started__deps: ['$AL'],
  hk_page_started: function() {
    var contexts = function() {
      var list = [];
      for (var id in AL.contexts) list.push(AL.contexts[id].audioCtx);
      return list;
    };
    var gestured = false;
    var resume = function() {
      if (document.visibilityState !== 'visible') return;
      contexts().forEach(function(ctx) {
        if (ctx.state === 'suspended') ctx.resume().catch(function() {});
      });
    };
    ['touchend', 'pointerup', 'mousedown', 'keydown'].forEach(function(type) {
      window.addEventListener(type, function() {
        gestured = true;
        resume();
      }, true);
    });
    document.addEventListener('visibilitychange', function() {
      if (document.visibilityState !== 'visible') {
        contexts().forEach(function(ctx) {
          if (ctx.state === 'running') ctx.suspend().catch(function() {});
        });
      } else if (gestured) {
        resume();
      }
    });
    // What plays: one entry per playing source, with the audio-clock time its buffer's start
    // lines up with, so layers that play in step share it.
    Module['audioState'] = function() {
      var ctx = AL.currentCtx;
      if (!ctx) return {state: 'none', sources: []};
      var sources = [];
      for (var id in ctx.sources) {
        var src = ctx.sources[id];
        if (src.state !== 0x1012 /* AL_PLAYING */ || !src.audioQueue.length) continue;
        var node = src.audioQueue[0];
        sources.push({
          id: Number(id),
          looping: !!src.looping,
          duration: node.buffer ? node.buffer.duration : 0,
          origin: node._startTime - node._startOffset / src.playbackRate,
          gain: src.gain ? src.gain.gain.value : 1,
        });
      }
      return {state: ctx.audioCtx.state, time: ctx.audioCtx.currentTime, sources: sources};
    };
    if (Module['onGameStarted']) Module['onGameStarted']();
  },

  // Emscripten's own alSourcePlayv hands source numbers where it means sources and throws; this
  // one also starts every source against one reading of the audio clock, so layers started
  // together stay sample-locked as alSourcePlayv promises.
  alSourcePlayv__deps: ['$AL'],
  alSourcePlayv: function(count, pSourceIds) {
    var ctx = AL.currentCtx;
    if (!ctx) return;
    if (!pSourceIds) {
      ctx.err = 0xA003 /* AL_INVALID_VALUE */;
      return;
    }
    var sources = [];
    for (var i = 0; i < count; ++i) {
      var src = ctx.sources[HEAP32[(pSourceIds >> 2) + i]];
      if (!src) {
        ctx.err = 0xA001 /* AL_INVALID_NAME */;
        return;
      }
      sources.push(src);
    }
    var now = ctx.audioCtx.currentTime;
    sources.forEach(function(src) {
      if (src.state === 0x1012 /* AL_PLAYING */ || src.state === 0x1014 /* AL_STOPPED */) {
        src.bufsProcessed = 0;
        src.bufOffset = 0.0;
      }
      AL.stopSourceAudio(src);
      src.state = 0x1012 /* AL_PLAYING */;
      src.bufStartTime = now - src.bufOffset / src.playbackRate;
      src.bufOffset = 0.0;
      AL.scheduleSourceAudio(src);
    });
  },

  // ---- The screen ----

  hk_page_screen: function(out) {
    var style = getComputedStyle(document.documentElement);
    ['--safe-left', '--safe-bottom', '--safe-right', '--safe-top'].forEach(function(name, i) {
      HEAPF32[(out >> 2) + i] = parseFloat(style.getPropertyValue(name)) || 0;
    });
    return matchMedia('(pointer: coarse)').matches ? 1 : 0;
  },

  // ---- Screen wake lock ----

  $HkWake: {wanted: false, sentinel: null, pending: false, watching: false},

  hk_page_keep_awake__deps: ['$HkWake'],
  hk_page_keep_awake: function(keepAwake) {
    var wake = HkWake;
    wake.wanted = !!keepAwake;
    var supported = !!(navigator.wakeLock && navigator.wakeLock.request);
    Module['wakeLockState'] = function() {
      return {supported: supported, wanted: wake.wanted, held: !!wake.sentinel};
    };
    if (!supported) return;
    var request = function() {
      if (wake.pending || wake.sentinel || !wake.wanted) return;
      if (document.visibilityState !== 'visible') return;
      wake.pending = true;
      navigator.wakeLock.request('screen').then(function(sentinel) {
        wake.pending = false;
        // The game may have let go while the browser was answering.
        if (!wake.wanted) {
          sentinel.release().catch(function() {});
          return;
        }
        wake.sentinel = sentinel;
        sentinel.addEventListener('release', function() {
          if (wake.sentinel === sentinel) wake.sentinel = null;
        });
      }, function() {
        wake.pending = false;  // refused (battery saver, policy): the system decides
      });
    };
    if (!wake.watching) {
      wake.watching = true;
      document.addEventListener('visibilitychange', request);
    }
    if (wake.wanted) {
      request();
    } else if (wake.sentinel) {
      var held = wake.sentinel;
      wake.sentinel = null;
      held.release().catch(function() {});
    }
  },

  // ---- Local storage ----

  $HkText__deps: ['malloc'],
  $HkText: function(text) {
    var size = lengthBytesUTF8(text) + 1;
    var copy = _malloc(size);
    stringToUTF8(text, copy, size);
    return copy;
  },

  // Reading may throw too: storage switched off for the site, a sandboxed frame.
  hk_page_storage_get__deps: ['$HkText'],
  hk_page_storage_get: function(key, state) {
    try {
      var value = window.localStorage.getItem(UTF8ToString(key));
      HEAP32[state >> 2] = value === null ? 1 : 0;
      return value === null ? 0 : HkText(value);
    } catch (e) {
      HEAP32[state >> 2] = 2;
      return HkText(String(e && e.name || e));
    }
  },

  hk_page_storage_set__deps: ['$HkText'],
  hk_page_storage_set: function(key, value) {
    try {
      window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
      return 0;
    } catch (e) {
      return HkText(String(e && e.name || e));
    }
  },

  // ---- Ad settings ----

  hk_page_ad_settings__deps: ['$HkText'],
  hk_page_ad_settings: function() {
    var element = document.getElementById('hexkeep-ads');
    return element ? HkText(element.textContent) : 0;
  },

  // ---- The page ----

  hk_page_first_frame: function() {
    if (Module['onFirstFrame']) Module['onFirstFrame']();
  },

  hk_page_failed: function(message) {
    if (Module['onGameFailed']) Module['onGameFailed'](UTF8ToString(message));
  },

  hk_page_ended: function(code) {
    if (Module['onGameEnded']) Module['onGameEnded'](code);
  },
});
