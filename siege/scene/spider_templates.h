#pragma once
// The siege's spider templates, one per kind, and the blood splash they leave.
//
// Each spider copy is laid out as the rules expect: a name containing "Spider"; on the root the
// `Spider` component, a kinematic body, a capsule and a sphere shape on layer "Spiders", the
// animator ("walkingSpeed", "isDead", "AttackType", "Attack"; states "Walk", "Attack1",
// "Attack2", "Death") and the arrow-hit sound; child 0 the model, child 1 -> 0 -> 0 the aim point,
// child 2 the death sound.

#include "platform/core/prefab.h"

namespace hk::siege {

enum class SpiderKind { Normal, Fast, Big, Boss };

/// The template of one spider kind (made once, then shared).
TemplateRef MakeSpiderTemplate(SpiderKind kind);

/// A spray of blood drops that ends and removes itself (spiders' hits; the princess can share it).
TemplateRef MakeBloodSplashTemplate();

}  // namespace hk::siege
