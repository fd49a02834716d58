#pragma once
// Subsystem ui: what the player touches and sees laid out: input state, the 2D overlay model,
// the camera's screen/world mapping and the animator. It may use core only.
//
// Input (input.h) gathers fingers, the mouse and keys for a frame; the overlay (overlay.h) lays
// out elements on a canvas and tells what the pointer is over; the camera (camera.h) maps the
// world to the screen and back; the animator (animator.h) runs a node's state graph and its
// events; the small effects of a HUD (a pulse, a floating label, a shake) sit beside them. This
// header brings in all of them.

#include "platform/ui/animator.h"
#include "platform/ui/camera.h"
#include "platform/ui/camera_shake.h"
#include "platform/ui/floating_label.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"
#include "platform/ui/ui_pulse.h"
