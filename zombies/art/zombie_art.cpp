#include "zombies/art/zombie_art.h"

namespace hk {

void UseZombieArt() {
    UseModels(BuildZombieModeModels);
}

}  // namespace hk
