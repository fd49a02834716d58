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
/// The text stored under `key` in the browser's local storage (malloc'ed, for free()); `*state`
/// is 0 when found, 1 when nothing is stored (null), 2 when the browser refuses (the reason).
char* hk_page_storage_get(const char* key, int* state);
/// Stores `value` under `key`; null when done, else the reason (malloc'ed, for free()).
char* hk_page_storage_set(const char* key, const char* value);
/// The text of the page's ad settings element (malloc'ed, for free()), or null without one.
char* hk_page_ad_settings(void);
}
