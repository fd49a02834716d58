#pragma once
// Subsystem web: the browser backend of the host (its window, application entry and services),
// built into the host library in place of the desktop's files. This header names what the C++
// side asks of the page; page_library.js implements it in JavaScript.

extern "C" {

/// The game is open: sound unlocks on the player's first gesture and pauses while hidden.
void hk_page_started(void);
/// Puts the limiter between every OpenAL context's mix and the speakers, with the desktop
/// limiter's ceiling (dBFS) and release (seconds); a context already limited stays as it is.
void hk_page_limit_sound(float ceilingDb, float releaseSeconds);
/// The first frame is on screen: the loading bar goes.
void hk_page_first_frame(void);
/// The game could not start; the page shows `message` (one line) instead.
void hk_page_failed(const char* message);
/// The run ended (the game quit) with this exit code.
void hk_page_ended(int code);
/// Stops the main loop for `ms` milliseconds, or until the player's input, a resize, the page
/// shown or hidden, or the context lost or back, whichever comes first.
void hk_page_rest(double ms);

/// The page's safe area in CSS pixels (left, bottom, right, top) into `out`, and whether the
/// main pointer is a finger (a phone or tablet) as the result.
int hk_page_screen(float* out);
/// Holds the screen wake lock (where the browser has one) or lets it go.
void hk_page_keep_awake(int keepAwake);
/// The game has a use for this many presses of the browser's Back: the page keeps as many
/// history entries of its own over the page's.
void hk_page_offer_back(int steps);
/// Presses of Back that went through those entries since the last call.
int hk_page_take_back_presses(void);
/// 1 when the browser can vibrate the device (the Vibration API on a finger's screen), else 0.
int hk_page_can_vibrate(void);
/// Vibrates the device for about `milliseconds`.
void hk_page_vibrate(int milliseconds);
/// The text stored under `key` in the browser's local storage, as UTF-8 (malloc'ed, for free();
/// `*length` bytes, NULs included); `*state` is 0 when found, 1 when nothing is stored (null), 2
/// when the browser refuses (then the reason), 3 when the stored text holds what UTF-8 cannot
/// carry, a lone surrogate (then where).
char* hk_page_storage_get(const char* key, int* state, int* length);
/// Stores `value` under `key`; null when done, else the reason (malloc'ed, for free()).
char* hk_page_storage_set(const char* key, const char* value);
/// Copies what is stored under `from` to `to` unit for unit, never over a text stored under `to`
/// (then `*taken` is set); null when done, else the reason (malloc'ed, for free()).
char* hk_page_storage_copy(const char* from, const char* to, int* taken);
/// Removes what is stored under `key`; null when done, else the reason (malloc'ed, for free()).
char* hk_page_storage_remove(const char* key);
/// The suffixes after `key` of the stored keys that may be its kept-aside copies (".bad",
/// ".bad.7"), space-separated (malloc'ed, for free()), or null when the storage cannot be listed.
char* hk_page_storage_aside_suffixes(const char* key);
/// Tells the store (hk_preferences_changed) whenever another tab stores under `key`, until
/// forgotten; tests reach it through Module.setPreference and Module.storeLarger.
void hk_page_storage_watch(void* store, const char* key);
void hk_page_storage_forget(void* store);
/// Asks for the browser's lock named `key` and runs the store's save in it (hk_preferences_locked);
/// 1 when asked, 0 when the page has no such lock (the caller saves at once).
int hk_page_storage_lock(void* store, const char* key);
/// The text of the page's ad settings element (malloc'ed, for free()), or null without one.
char* hk_page_ad_settings(void);
}
