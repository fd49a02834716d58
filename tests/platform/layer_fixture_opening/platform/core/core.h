#pragma once
// The opening header of core, without the line that says so.
