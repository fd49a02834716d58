#pragma once
// Subsystem core, the engine's floor: scene graph, components, templates, routines, clock,
// random draws, maths, fields, layers, text formatting, the log, and the files named from
// outside (read or written without hanging on a FIFO). It uses nothing else here.
//
// A scene (scene.h) owns nodes (node.h) that carry components (component.h); components hold
// each other through weak handles (handle.h), are copied from templates (prefab.h), name their
// fields for snapshots (fields.h), run timed routines (routine.h) and read the scene's clock and
// seeded random draws. This header brings in what a component's author uses.

#include "platform/core/clock.h"
#include "platform/core/component.h"
#include "platform/core/fields.h"
#include "platform/core/handle.h"
#include "platform/core/layers.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/node.h"
#include "platform/core/prefab.h"
#include "platform/core/random.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_switch.h"
#include "platform/core/text_format.h"
