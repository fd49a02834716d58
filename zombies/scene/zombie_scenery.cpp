#include "zombies/scene/zombie_scenery.h"

#include <algorithm>
#include <cmath>

#include "zombies/scene/tuning.h"

namespace hk::zombies {

namespace zt = tuning;

glm::vec3 AroundTower(float degrees, float radius, float height) {
    const float a = glm::radians(degrees);
    return glm::vec3(std::sin(a) * radius, height, -std::cos(a) * radius);
}

float RampHeight(float degrees) {
    return std::max(0.0f, zt::kRampBaseHeight + zt::kRampRisePerDegree * degrees);
}

namespace {

/// The eight corners of ramp piece `i`: the surface (wall and rim at its start, then at its end),
/// then the underside in the same order.
ConvexPiece RampCorners(int i) {
    const float a0 = zt::kRampStartAngle + zt::kRampPieceDegrees * static_cast<float>(i);
    const float a1 = a0 + zt::kRampPieceDegrees;
    ConvexPiece corners;
    for (const float drop : {0.0f, zt::kRampThickness}) {
        const float y0 = RampHeight(a0) - drop;
        const float y1 = RampHeight(a1) - drop;
        corners.insert(
            corners.end(),
            {AroundTower(a0, zt::kTowerRadius, y0), AroundTower(a1, zt::kTowerRadius, y1),
             AroundTower(a1, zt::kRampOuterRadius, y1), AroundTower(a0, zt::kRampOuterRadius, y0)});
    }
    return corners;
}

int RampPieceCount() {
    return static_cast<int>(
        std::lround((zt::kRampEndAngle - zt::kRampStartAngle) / zt::kRampPieceDegrees));
}

}  // namespace

std::vector<ConvexPiece> RampPieces() {
    std::vector<ConvexPiece> pieces;
    for (int i = 0; i < RampPieceCount(); ++i) pieces.push_back(RampCorners(i));
    return pieces;
}

std::vector<SceneryMesh> RampUndersides() {
    std::vector<SceneryMesh> meshes;
    for (int i = 0; i < RampPieceCount(); ++i) {
        const ConvexPiece c = RampCorners(i);
        // Apart, so that the underside's bounds stay clear of the zombies walking on the piece and
        // the rim's keep to the outer edge.
        meshes.push_back({{c[4], c[5], c[6], c[7]}, {0, 1, 2, 0, 2, 3}});
        meshes.push_back({{c[7], c[6], c[2], c[3]}, {0, 1, 2, 0, 2, 3}});
    }
    return meshes;
}

std::vector<ConvexPiece> TowerWallPieces() {
    std::vector<ConvexPiece> pieces;
    const float inside = zt::kTowerRadius - zt::kTowerWallThickness;
    for (int k = 0; k < zt::kTowerSides; ++k) {
        const float step = 360.0f / static_cast<float>(zt::kTowerSides);
        const float a0 = step * static_cast<float>(k);
        const float a1 = a0 + step;
        ConvexPiece slab;
        for (const float y : {0.0f, zt::kTowerHeight}) {
            slab.insert(slab.end(),
                        {AroundTower(a0, zt::kTowerRadius, y), AroundTower(a1, zt::kTowerRadius, y),
                         AroundTower(a1, inside, y), AroundTower(a0, inside, y)});
        }
        pieces.push_back(std::move(slab));
    }
    return pieces;
}

}  // namespace hk::zombies
