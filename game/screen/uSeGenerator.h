#pragma once
// The room's sound-segment player. So far only what the sound front end reads
// of it: the occluder boxes that muffle sounds heard through them. Its sound
// segments and the resource they come from are not built yet; the room fills
// the occluders.
//
// An occluder is a box given by its eight corners (corner i has bit 0 for the
// far x side, bit 1 for the far y side, bit 2 for the far z side), a flag byte
// whose bit 1 (0x2) enables occlusion, and the factor a sound heard through it
// is attenuated by.
//
// Threads: filled on the game thread; read by the sound front end's voice
// callback.

#include "engine/app/cUnit.h"
#include "engine/core/ZrGeomTypes.h"

#include <cstdint>
#include <vector>

class uSeGenerator : public cUnit {
    ZR_DTI_DECLARE(uSeGenerator)

    static constexpr uint8_t OCCLUDER_ENABLE = 0x2;
    static constexpr uint32_t OCCLUDER_TRIANGLE_NUM = 12;

    struct Occluder {
        uint8_t mFlag = 0;
        ZrVector3 mCorner[8];
        float mAttenuation = 1.0f;
    };

    /// 1 when occluder `index` applies in the current game state (so far always).
    [[nodiscard]] virtual int32_t checkOccluderCondition(uint32_t index) const;
    /// The 12 triangles of an occluder's box faces.
    static void getOccluderTriangles(const Occluder& occluder, ZrTriangle* out);

    std::vector<Occluder> mOccluder;
};
