#pragma once
// The boiling oil the match controller pours down the face in view: a particle emitter on the
// copy's root (its name holds "BoilingOil", which is how spiders know what burns them) whose hot
// drops fall down the face, collide with the spiders' shapes only and report the hits, with a
// sizzle; it removes itself once the last drop has cooled.

#include "platform/core/prefab.h"

namespace hk::siege {

/// The oil template, made once and shared.
TemplateRef MakeBoilingOilTemplate();

}  // namespace hk::siege
