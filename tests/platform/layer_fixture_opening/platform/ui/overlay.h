#pragma once
// Subsystem ui: described in a header that does not open the subsystem, while ui.h is missing.
