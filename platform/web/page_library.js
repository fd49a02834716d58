// The page's side of the browser backend, linked into hexkeep.js (emcc --js-library). It talks to
// the page script (web/page.js) through Module: Module.onGameStarted, onFirstFrame, onGameFailed
// and onGameEnded are the page's to set; Module.audioState is for tests.

mergeInto(LibraryManager.library, {
  // ---- Sound ----

  // Browsers keep sound locked until a gesture, and only some events count as one: touchstart
  // does not (Emscripten's own unlock listens to it once and gives up), touchend, pointerup,
  // mousedown and keydown do. So every such gesture retries until the sound runs, and a hidden
  // page's sound is suspended rather than left playing behind the lock screen.
  hk_page_started__deps: ['$AL', '$HkLimiter'],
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
      // Sources playing in the other contexts: a kept scene's, which should all be paused.
      var elsewhere = 0;
      for (var other in AL.contexts) {
        if (AL.contexts[other] === ctx) continue;
        for (var s in AL.contexts[other].sources) {
          if (AL.contexts[other].sources[s].state === 0x1012 /* AL_PLAYING */) ++elsewhere;
        }
      }
      return {
        state: ctx.audioCtx.state,
        time: ctx.audioCtx.currentTime,
        sources: sources,
        playingElsewhere: elsewhere,
        limiter: HkLimiter.describe(ctx.hkLimiter),
      };
    };
    // For tests: the limiter's chain on another context (an OfflineAudioContext, to measure it).
    Module['limiterChain'] = function(ac) {
      var chain = HkLimiter.chain(ac);
      return {input: chain.input, output: chain.output};
    };
    if (Module['onGameStarted']) Module['onGameStarted']();
  },

  // The limiter on the mix. The desktop limits its mix in memory (platform/audio/limiter.h);
  // here OpenAL mixes in Web Audio, so a DynamicsCompressorNode set up as a limiter does it. That
  // is no brick wall: it looks ahead a fixed 6 ms (Chromium, WebKit), its gain follows a smoothed
  // detector rather than each peak, and its ratio stops at 20. So the threshold sits under the
  // ceiling by enough that peaks stay under it for tones up to 18 dB over full scale and hard hits
  // up to 12 dB over, as measured offline (the browser test checks some). It also adds a make-up gain
  // of its own, which the trim after it takes out, so that sound under the threshold passes
  // unchanged, as on the desktop.
  $HkLimiter: {
    // The ceiling and release come from the desktop's LimiterSettings (hk_page_limit_sound).
    ceilingDb: -1.0,
    releaseSeconds: 0.15,
    // Web Audio's own: the threshold under the ceiling, the steepest ratio it allows, a hard
    // knee, and its fastest attack (its look-ahead delay already lets the gain fall in time).
    headroomDb: 2.0,
    ratio: 20,
    kneeDb: 0,
    attackSeconds: 0.001,
    warned: false,

    // The compressor and its trim on `ac`: {input, output, compressor, trimDb}.
    chain: function(ac) {
      var compressor = ac.createDynamicsCompressor();
      var threshold = HkLimiter.ceilingDb - HkLimiter.headroomDb;
      compressor.threshold.value = threshold;
      compressor.ratio.value = HkLimiter.ratio;
      compressor.knee.value = HkLimiter.kneeDb;
      compressor.attack.value = HkLimiter.attackSeconds;
      compressor.release.value = HkLimiter.releaseSeconds;
      // Web Audio's make-up gain: the curve's gain at full scale, inverted, to the power 0.6.
      var curveAtFullScale = threshold * (1 - 1 / HkLimiter.ratio);
      var trimDb = 0.6 * curveAtFullScale;
      var trim = ac.createGain();
      trim.gain.value = Math.pow(10, trimDb / 20);
      compressor.connect(trim);
      return {input: compressor, output: trim, compressor: compressor, trimDb: trimDb};
    },

    // The one place that knows Emscripten's OpenAL inside (its library_openal.js): each AL
    // context keeps its AudioContext as `audioCtx` and its listener gain as `gain`, connected
    // straight to the destination when the context is made. Without them the sound plays on,
    // unlimited, after one warning.
    insert: function(ctx) {
      var ac = ctx.audioCtx;
      if (!ac || !ac.destination || !ac.createDynamicsCompressor || !ctx.gain ||
          !ctx.gain.connect || !ctx.gain.disconnect) {
        if (!HkLimiter.warned) {
          HkLimiter.warned = true;
          console.warn('hexkeep: this browser\'s OpenAL is not as expected; sound plays unlimited');
        }
        return;
      }
      var chain = HkLimiter.chain(ac);
      ctx.gain.disconnect();
      ctx.gain.connect(chain.input);
      chain.output.connect(ac.destination);
      ctx.hkLimiter = chain;
    },

    // What audioState reports of a context's limiter.
    describe: function(chain) {
      if (!chain) return {inPath: false};
      var c = chain.compressor;
      return {
        inPath: true,
        ceiling: HkLimiter.ceilingDb,
        threshold: c.threshold.value,
        ratio: c.ratio.value,
        knee: c.knee.value,
        attack: c.attack.value,
        release: c.release.value,
        trim: chain.trimDb,
        reduction: c.reduction,
      };
    },
  },

  hk_page_limit_sound__deps: ['$AL', '$HkLimiter'],
  hk_page_limit_sound: function(ceilingDb, releaseSeconds) {
    HkLimiter.ceilingDb = ceilingDb;
    HkLimiter.releaseSeconds = releaseSeconds;
    for (var id in AL.contexts) {
      if (!AL.contexts[id].hkLimiter) HkLimiter.insert(AL.contexts[id]);
    }
  },

  // Emscripten's alcDestroyContext forgets a context but leaves its AudioContext open, and each
  // scene switch makes a new one; a browser keeps only a few (Safari refuses more than four), so
  // the mode switched to after a few switches would be silent. Here it is closed as well.
  alcDestroyContext__deps: ['$AL'],
  alcDestroyContext: function(contextId) {
    var ctx = AL.contexts[contextId];
    if (!ctx || AL.currentCtx === ctx) {
      AL.alcErr = 0xA002 /* ALC_INVALID_CONTEXT */;
      return;
    }
    if (ctx.interval) clearInterval(ctx.interval);
    AL.deviceRefCounts[ctx.deviceId]--;
    delete AL.contexts[contextId];
    AL.freeIds.push(contextId);
    if (ctx.audioCtx && ctx.audioCtx.close) ctx.audioCtx.close().catch(function() {});
  },

  // The sources of the current context named by an array of ids, as alSource*v takes them; null,
  // with the context's error set as OpenAL's, when the array or one of the ids is bad.
  $HkSources__deps: ['$AL'],
  $HkSources: function(ctx, count, pSourceIds) {
    if (!pSourceIds) {
      ctx.err = 0xA003 /* AL_INVALID_VALUE */;
      return null;
    }
    var sources = [];
    for (var i = 0; i < count; ++i) {
      var src = ctx.sources[HEAP32[(pSourceIds >> 2) + i]];
      if (!src) {
        ctx.err = 0xA001 /* AL_INVALID_NAME */;
        return null;
      }
      sources.push(src);
    }
    return sources;
  },

  // Emscripten's own alSourcePausev hands source numbers where it means sources too, and so
  // pauses nothing: a kept scene's music would play on under the other one's. This one pauses
  // each source as alSourcePause does, all at one reading of the audio clock.
  alSourcePausev__deps: ['$AL', '$HkSources'],
  alSourcePausev: function(count, pSourceIds) {
    var ctx = AL.currentCtx;
    if (!ctx) return;
    var sources = HkSources(ctx, count, pSourceIds);
    if (!sources) return;
    sources.forEach(function(src) {
      AL.setSourceState(src, 0x1013 /* AL_PAUSED */);
    });
  },

  // Emscripten's own alSourcePlayv hands source numbers where it means sources and throws; this
  // one also starts every source at one time on the audio clock, so layers started together stay
  // sample-locked as alSourcePlayv promises. The clock moves while a task runs (a step of the
  // audio thread at a time) and Emscripten's scheduler reads it afresh for each source, so it is
  // held still for the call, a moment ahead, where every start is still to come.
  alSourcePlayv__deps: ['$AL', '$HkSourceStart', '$HkSources'],
  alSourcePlayv: function(count, pSourceIds) {
    var ctx = AL.currentCtx;
    if (!ctx) return;
    var sources = HkSources(ctx, count, pSourceIds);
    if (!sources) return;
    var clock = ctx.audioCtx;
    var now = clock.currentTime + 0.05;
    Object.defineProperty(clock, 'currentTime', {value: now, configurable: true});
    try {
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
    } finally {
      delete clock.currentTime;  // the context's own clock again
    }
  },

  // A start set a moment ahead can still be ahead when Emscripten next schedules the source: the
  // page was hidden at the play (nothing is scheduled then) and the clock is suspended, or has
  // not yet moved on. Its scheduler then reads the offset into the buffer as negative, which
  // AudioBufferSourceNode.start refuses with a throw. Not started yet is offset 0, at the start
  // still to come.
  $HkSourceStart__deps: ['$AL'],
  $HkSourceStart__postset: 'HkSourceStart.install();',
  $HkSourceStart: {
    install: function() {
      var update = AL.updateSourceTime;
      var schedule = AL.scheduleSourceAudio;
      var scheduling = false;
      AL.updateSourceTime = function(src) {
        var now = update(src);
        if (scheduling && src.bufOffset < 0) src.bufOffset = 0.0;
        return now;
      };
      AL.scheduleSourceAudio = function(src, lookahead) {
        scheduling = true;
        try {
          schedule(src, lookahead);
        } finally {
          scheduling = false;
        }
      };
    },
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

  // ---- The Back button ----

  // The browser's Back (a phone's Back button or gesture) leaves the page unless the page has
  // history entries of its own to go back through. The game says how many Backs it has a use
  // for now (a running match: pause, then the menu), and the page keeps that many entries over
  // its own, each marked with its depth; a Back through one of them is the game's. New entries
  // are pushed in the frame the game asks, which follows the player's touch, so the browser
  // counts them as the player's (an entry pushed without a gesture may be skipped by Back).
  $HkBack: {depth: 0, presses: 0, travelling: 0, watching: false},

  hk_page_offer_back__deps: ['$HkBack'],
  hk_page_offer_back: function(steps) {
    var back = HkBack;
    if (!back.watching) {
      back.watching = true;
      // After a reload the page stands on whatever entry it stood on: that is its own now.
      try {
        history.replaceState({hexkeepBack: 0}, '');
      } catch (e) {
        return;  // a page that cannot keep entries leaves Back to the browser
      }
      window.addEventListener('popstate', function(e) {
        var depth = e.state && typeof e.state.hexkeepBack === 'number' ? e.state.hexkeepBack : 0;
        if (back.travelling > 0) {
          back.travelling--;  // the page's own way back to fewer entries
        } else if (depth < back.depth) {
          back.presses += back.depth - depth;
        }
        back.depth = depth;  // Forward just climbs an entry the game asks for anyway
      });
    }
    if (back.travelling > 0) return;  // on the way to fewer entries: the next frame looks again
    if (back.depth > steps) {
      back.travelling++;
      history.go(steps - back.depth);
      return;
    }
    while (back.depth < steps) {
      back.depth++;
      history.pushState({hexkeepBack: back.depth}, '');
    }
  },

  hk_page_take_back_presses__deps: ['$HkBack'],
  hk_page_take_back_presses: function() {
    var presses = HkBack.presses;
    HkBack.presses = 0;
    return presses;
  },

  // ---- Vibration ----

  // Asked for afresh at every call, so that a test may stand in its own navigator.vibrate.
  hk_page_can_vibrate: function() {
    return typeof navigator.vibrate === 'function' && matchMedia('(pointer: coarse)').matches ? 1 : 0;
  },

  // The browser refuses a vibration before the player's first touch, with an error on the console
  // (a bot's purchase, say): none is asked for until then. It ignores one while the page is hidden.
  hk_page_vibrate: function(milliseconds) {
    var activation = navigator.userActivation;
    if (activation && !activation.hasBeenActive) return;
    try {
      if (typeof navigator.vibrate === 'function') navigator.vibrate(milliseconds);
    } catch (e) {
      // A refused vibration is no reason to stop the game.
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

  // What went wrong, in a few words, whatever was thrown: storage throws DOMExceptions, but a
  // page's own code (or a browser's extension) may throw anything, even an object whose `name`
  // throws in turn, and nothing of it may escape into the game.
  $HkWhy: function(e) {
    try {
      var name = e && e.name;
      if (typeof name === 'string' && name) return name;
    } catch (ignored) {
      // a name that cannot be read: try the whole
    }
    try {
      var text = String(e);
      if (text) return text.slice(0, 200);
    } catch (ignored) {
      // not even text
    }
    return 'an error that cannot be described';
  },

  // Where a stored text holds a UTF-16 unit that no UTF-8 can carry (a lone surrogate), or -1.
  // Emscripten's UTF-8 writer would pair it with whatever follows, so the game would read
  // another text than the one stored; such a text is unreadable instead.
  $HkLoneSurrogate: function(text) {
    for (var i = 0; i < text.length; ++i) {
      var unit = text.charCodeAt(i);
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        var next = i + 1 < text.length ? text.charCodeAt(i + 1) : 0;
        if (next >= 0xDC00 && next <= 0xDFFF) {
          ++i;
          continue;
        }
        return i;
      }
      if (unit >= 0xDC00 && unit <= 0xDFFF) return i;
    }
    return -1;
  },

  // Reading may throw too: storage switched off for the site, a sandboxed frame.
  hk_page_storage_get__deps: ['$HkText', '$HkWhy', '$HkLoneSurrogate', 'malloc'],
  hk_page_storage_get: function(key, state, length) {
    var value;
    try {
      value = window.localStorage.getItem(UTF8ToString(key));
    } catch (e) {
      HEAP32[state >> 2] = 2;
      return HkText(HkWhy(e));
    }
    if (value === null) {
      HEAP32[state >> 2] = 1;
      return 0;
    }
    value = String(value);
    var lone = HkLoneSurrogate(value);
    if (lone >= 0) {
      HEAP32[state >> 2] = 3;
      return HkText('holds a lone surrogate (UTF-16 unit ' + (lone + 1) + ' of ' + value.length +
                    '), which is no text');
    }
    // Every unit, NULs included: the game's reader decides what they are worth.
    var size = lengthBytesUTF8(value);
    var copy = _malloc(size + 1);
    stringToUTF8(value, copy, size + 1);
    HEAP32[state >> 2] = 0;
    HEAP32[length >> 2] = size;
    return copy;
  },

  hk_page_storage_set__deps: ['$HkText', '$HkWhy', '$HkStores'],
  hk_page_storage_set: function(key, value) {
    try {
      var name = UTF8ToString(key);
      var text = UTF8ToString(value);
      window.localStorage.setItem(name, text);
      HkStores.written[name] = text;
      HkStores.unheard[name] = true;
      return 0;
    } catch (e) {
      return HkText(HkWhy(e));
    }
  },

  // The stored string itself goes across, UTF-16 unit for unit: never through the game's UTF-8.
  hk_page_storage_copy__deps: ['$HkText', '$HkWhy'],
  hk_page_storage_copy: function(from, to, taken) {
    HEAP32[taken >> 2] = 0;
    try {
      var storage = window.localStorage;
      var target = UTF8ToString(to);
      if (storage.getItem(target) !== null) {
        HEAP32[taken >> 2] = 1;
        return HkText('taken');
      }
      var text = storage.getItem(UTF8ToString(from));
      if (text === null) return 0;  // gone already: nothing to keep
      storage.setItem(target, text);
      return 0;
    } catch (e) {
      return HkText(HkWhy(e));
    }
  },

  hk_page_storage_remove__deps: ['$HkText', '$HkWhy'],
  hk_page_storage_remove: function(key) {
    try {
      window.localStorage.removeItem(UTF8ToString(key));
      return 0;
    } catch (e) {
      return HkText(HkWhy(e));
    }
  },

  hk_page_storage_aside_suffixes__deps: ['$HkText'],
  hk_page_storage_aside_suffixes: function(key) {
    try {
      var storage = window.localStorage;
      var prefix = UTF8ToString(key);
      var found = [];
      for (var i = 0; i < storage.length; ++i) {
        var name = storage.key(i);
        if (typeof name !== 'string' || name.lastIndexOf(prefix, 0) !== 0) continue;
        var suffix = name.slice(prefix.length);
        if (/^\.bad(\.[0-9]+)?$/.test(suffix)) found.push(suffix);
      }
      return HkText(found.join(' '));
    } catch (e) {
      return 0;
    }
  },

  // The live stores, by address: a save or an event for one that is gone is dropped. Saves
  // waiting for the lock are made at once when the page goes away, lest they be lost with it.
  // `written` is the text this page last stored under each key, and `unheard` is set until a
  // storage event shows another tab's save over it: the events come in the order the browser
  // stored the texts, so one that replaced another text meanwhile is a save that this page's
  // write went over without having read it (a tab's copy of the storage lags behind the lock).
  $HkStores: {live: {}, waiting: {}, written: {}, unheard: {}, watching: false},

  $HkStoreCall__deps: ['$HkStores', '$HkWhy', '$HkText', 'free'],
  // `changed` takes a missed save's texts before and after, or null, as `texts`.
  $HkStoreCall: function(store, name, texts) {
    if (!HkStores.live[store]) return;
    var pointers = (texts || []).map(function(text) {
      return typeof text === 'string' ? HkText(text) : 0;
    });
    var args = name === 'changed' ? [store, pointers[0] || 0, pointers[1] || 0, texts ? 1 : 0]
                                  : [store];
    try {
      Module['_hk_preferences_' + name].apply(null, args);
    } catch (e) {
      console.warn('hexkeep: the preferences could not take ' + name + ' (' + HkWhy(e) + ')');
    } finally {
      pointers.forEach(function(p) {
        if (p) _free(p);
      });
    }
  },

  hk_page_storage_watch__deps: ['$HkStores', '$HkStoreCall', '$HkText', 'free'],
  hk_page_storage_watch: function(store, key) {
    var name = UTF8ToString(key);
    var listener = function(event) {
      var missed = null;
      try {
        if (event.storageArea !== window.localStorage) return;
        if (event.key !== null && event.key !== name) return;
        if (event.key === name && HkStores.unheard[name]) {
          if (event.oldValue === HkStores.written[name]) {
            HkStores.unheard[name] = false;
          } else {
            missed = [event.oldValue, event.newValue];
          }
        }
      } catch (e) {
        return;  // storage that cannot be reached has nothing to tell
      }
      HkStoreCall(store, 'changed', missed);
    };
    HkStores.live[store] = {listener: listener};
    window.addEventListener('storage', listener);
    if (!HkStores.watching) {
      HkStores.watching = true;
      window.addEventListener('pagehide', function() {
        for (var waiting in HkStores.waiting) {
          delete HkStores.waiting[waiting];
          HkStoreCall(Number(waiting), 'locked');
        }
      });
    }
    // For tests: a value set as the game sets it, through the store's own save.
    var set = function(larger) {
      return function(k, value) {
        var text = HkText(String(k));
        try {
          Module['_hk_preferences_set'](store, text, value, larger ? 1 : 0);
        } finally {
          _free(text);
        }
      };
    };
    Module['setPreference'] = set(false);
    Module['storeLarger'] = set(true);
  },

  hk_page_storage_forget__deps: ['$HkStores'],
  hk_page_storage_forget: function(store) {
    var live = HkStores.live[store];
    if (!live) return;
    window.removeEventListener('storage', live.listener);
    delete HkStores.live[store];
    delete HkStores.waiting[store];
  },

  hk_page_storage_lock__deps: ['$HkStores', '$HkStoreCall'],
  hk_page_storage_lock: function(store, key) {
    var locks = null;
    try {
      locks = navigator.locks;
    } catch (e) {
      locks = null;
    }
    if (!locks || typeof locks.request !== 'function') return 0;
    var run = function() {
      if (!HkStores.waiting[store]) return;  // made already, as the page went
      delete HkStores.waiting[store];
      HkStoreCall(store, 'locked');
    };
    HkStores.waiting[store] = true;
    try {
      // The save runs inside the callback, so the lock is held for exactly its read and write.
      // A request the browser turns down still saves, at once.
      locks.request(UTF8ToString(key), function() {
        run();
      }).then(null, run);
    } catch (e) {
      delete HkStores.waiting[store];
      return 0;
    }
    return 1;
  },

  // ---- Ad settings ----

  hk_page_ad_settings__deps: ['$HkText'],
  hk_page_ad_settings: function() {
    var element = document.getElementById('hexkeep-ads');
    return element ? HkText(element.textContent) : 0;
  },

  // ---- Resting between frames ----

  // While the picture holds still the game needs a frame only now and then: rather than run an
  // animation frame sixty times a second to find nothing due, the main loop stops until the next
  // is due, or until the player touches, types, turns the device or comes back to the page.
  $HkRest: {timer: 0, resting: false, listening: false},
  hk_page_rest__deps: ['$HkRest', '$Browser'],
  hk_page_rest: function(ms) {
    var rest = HkRest;
    var wake = function() {
      if (!rest.resting) return;
      rest.resting = false;
      clearTimeout(rest.timer);
      Browser.mainLoop.resume();
    };
    if (!rest.listening) {
      rest.listening = true;
      ['touchstart', 'touchmove', 'touchend', 'touchcancel', 'mousedown', 'mouseup', 'mousemove',
       'wheel', 'keydown', 'keyup', 'blur', 'resize', 'orientationchange'].forEach(function(type) {
        window.addEventListener(type, wake, {capture: true, passive: true});
      });
      document.addEventListener('visibilitychange', wake, true);
      Module['canvas'].addEventListener('webglcontextrestored', wake, true);
      Module['canvas'].addEventListener('webglcontextlost', wake, true);
    }
    Browser.mainLoop.pause();
    rest.resting = true;
    rest.timer = setTimeout(wake, ms);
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
