#include "siege/art/siege_art.h"

namespace hk::siege {

void UseSiegeArt() {
    UseModels(BuildSiegeModels);
    UseModels(BuildCreatureModels);
}

}  // namespace hk::siege
