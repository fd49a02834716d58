/*
 * Hands the model library the mode's builder function rather than finished meshes.
 */
#include "zombies/art/zombie_art.h"

namespace hk::zombies {

void UseZombieArt() {
    UseModels(BuildZombieModeModels);
}

}  // namespace hk::zombies
