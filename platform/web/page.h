#pragma once
// Subsystem web: the browser backend of the host (its window, application entry and services),
// built into the host library in place of the desktop's files. This header names what the C++
// side asks of the page; page_library.js implements it in JavaScript.

extern "C" {

/// The game is open: sound unlocks on the player's first gesture and pauses while hidden.
void hk_page_started(void);
/// The first frame is on screen: the loading bar goes.
void hk_page_first_frame(void);
/// The game could not start; the page shows `message` (one line) instead.
void hk_page_failed(const char* message);
/// The run ended (the game quit) with this exit code.
void hk_page_ended(int code);
}
