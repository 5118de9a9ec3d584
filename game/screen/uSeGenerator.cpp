#include "game/screen/uSeGenerator.h"

ZR_DTI_DEFINE(uSeGenerator, cUnit, 0)

int32_t uSeGenerator::checkOccluderCondition(uint32_t index) const { return index < mOccluder.size() ? 1 : 0; }

void uSeGenerator::getOccluderTriangles(const Occluder& occluder, ZrTriangle* out) {
    // Each face as two triangles over its four corners (a, b, c, d around the face).
    static constexpr uint8_t kSeGeneratorFaces[6][4] = {
        {0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    const ZrVector3* c = occluder.mCorner;
    for (uint32_t f = 0; f < 6; ++f) {
        const uint8_t* q = kSeGeneratorFaces[f];
        out[2 * f] = {c[q[0]], c[q[1]], c[q[2]]};
        out[2 * f + 1] = {c[q[0]], c[q[2]], c[q[3]]};
    }
}
