#pragma once
// What a siege match did, counted by the rules as it happens and shown by the game-over panel:
// the gold spiders paid and the purchases took, the pours of oil, and the side of the spider
// that reached the princess. (The spiders killed by kind are counted where the spiders are made,
// siege/scene/siege_summary.h; the defenders lost by each side's zone.) A restart clears it.

namespace hk::siege {

struct MatchTally {
    int goldEarned = 0;   // every spider's pay, as SpiderDied adds it
    int goldSpent = 0;    // every purchase made, at its price
    int oilPoured = 0;    // pours
    int fellOnSide = -1;  // the side of the spider that reached her; -1 until the game over
};

}  // namespace hk::siege
