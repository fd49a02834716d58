#include "siege/art/siege_art.h"

namespace hk {

void UseSiegeArt() {
    UseModels(BuildSiegeModels);
    UseModels(BuildCreatureModels);
}

}  // namespace hk
