#pragma once
// Subsystem render: GL, meshes, the model registry and posing, render lists, the scene and
// overlay renderers and fonts. It may use core, ui and physics (to draw particles).
//
// Content fills the model library (model.h, with the helpers of model_build.h) with meshes
// (mesh.h); a node shows a model through its Renderable (renderable.h), which flashes when hit
// (hit_flash.h); each frame the renderer (renderer.h) gathers them into render lists and draws
// the scene, then the overlay.
// This header brings in what the game's components and content use.

#include "platform/render/hit_flash.h"
#include "platform/render/mesh.h"
#include "platform/render/model.h"
#include "platform/render/model_build.h"
#include "platform/render/renderable.h"
#include "platform/render/renderer.h"
