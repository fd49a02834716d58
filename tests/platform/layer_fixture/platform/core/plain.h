#pragma once
// A stand-in engine header for EngineLayers.GameWordsAreCaught: engine words with a game name
// inside them, which the check leaves alone. An elbow and a rainbow, a knock, a bossa nova, toil
// and foil, a sequentialImpulse solver, the arrow keys, the gate and crawler rigs, a towering
// wall, a canon of rules.
inline int kElbowBend = 0, kRainbows = 0;
