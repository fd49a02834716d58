#pragma once
// A stand-in header for GameLayers.FilesOutsideAModesFoldersAreCaught: it belongs to no folder
// of the mode, so neither its rules nor its presentation.
