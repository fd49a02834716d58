#pragma once
// Every designer-chosen value of the siege scene in one place: the scene and its templates read
// them from here; the rules (siege/) take them through the fields the scene sets.

namespace hk::siege_tuning {

// ---- Match and scene ----

// ---- Spiders (per kind) ----

// ---- Princess ----

// ---- Camera ----

// ---- HUD ----

}  // namespace hk::siege_tuning
