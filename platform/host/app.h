#pragma once
// The application's entry once the command line is read: a window when one can be had, otherwise
// (or with --headless) the headless runner.

#include "platform/host/host.h"
#include "platform/host/scene_catalog.h"

namespace hk {

/// Runs the game as the options ask; returns the process exit code.
int RunApp(const HostOptions& options, const SceneCatalog& scenes);

}  // namespace hk
