#pragma once
// The siege's motions, put in the engine's motion library the first time they are asked for
// (platform/render/posing.h), for the pose tables beside the animator graphs:
//   spiders   (crawler rig) Crawl: one loop of the clip is one gait cycle, so a state sped up
//             steps faster; Strike: the front legs rise and strike; Bite: a lunge; Curl: dying,
//             the legs curl in
//   people    (humanoid rig) the princess's Stroll (a slow walk, looking about) and Flee
//             (running, hands up); the bowman's BowLowered, BowDraw and BowRelease (the bow in
//             the left hand, the nocked arrow in the right); the spearman's SpearRest,
//             SpearReady and SpearThrust (the spear in the right hand, the shield in the left).
//             The bow and spear motions step while the node moves
//   gates     (gate rig) Open: the leaf swings open over the clip; Close: it swings shut

#include "platform/render/posing.h"

namespace hk::siege {

struct SpiderMotions {
    const Motion* crawl;
    const Motion* strike;
    const Motion* bite;
    const Motion* curl;
};

struct PeopleMotions {
    const Motion* stroll;
    const Motion* flee;
    const Motion* bowLowered;
    const Motion* bowDraw;
    const Motion* bowRelease;
    const Motion* spearRest;
    const Motion* spearReady;
    const Motion* spearThrust;
};

struct GateMotions {
    const Motion* open;
    const Motion* close;
};

/// The spiders' motions, registered on the first call.
const SpiderMotions& UseSpiderMotions();
/// The princess's and the defenders' motions, registered on the first call.
const PeopleMotions& UsePeopleMotions();
/// The gate leaves' motions, registered on the first call.
const GateMotions& UseGateMotions();

}  // namespace hk::siege
