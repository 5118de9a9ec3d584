#pragma once
// The grass winds as the scene system reads them: kind (1 direction, 2 point,
// 4 line), wind groups, priority, the three sway values, the box and the two
// shape vectors, and the tree entry of the local kinds. The wind units attach
// themselves to the scene when created and leave it (and the wind tree) when
// destroyed. Directions cover everything; points and lines only their box.

#include "engine/app/cUnit.h"
#include "engine/core/ZrGeomTypes.h"
#include "engine/render/scene/sScene.h"

#include <cstdint>

class uGrassWind : public cUnit {
    ZR_DTI_DECLARE(uGrassWind)

    enum Kind : uint32_t { KIND_DIRECTION = 1, KIND_POINT = 2, KIND_LINE = 4 };

    uGrassWind();
    ~uGrassWind() override;

    /// Category 7 (8 for `uGrassWindDirection`); order 255 minus the priority byte.
    void getDefaultParams(int32_t* category, int32_t* order) override;
    /// The box the wind reaches: `mBox` in the base.
    virtual void getBox(ZrAABB* box);
    /// The first and second shape vectors: `mShape[0]` and `mShape[1]` in the base.
    virtual void getShape0(ZrVector4* v);
    virtual void getShape1(ZrVector4* v);
    /// The wind tree entry: null for directions.
    virtual sScene::TreeEntry* getTreeEntry();

    uint32_t mWindKind = KIND_DIRECTION;
    uint32_t mWindGroup = 1;     ///< bits "uGrassWind::GROUP_0" to "uGrassWind::GROUP_7"
    uint32_t mPriority = 0;      ///< low byte the priority; higher first
    float mAmplification = 1.0f;
    float mFrequency = 1.0f;
    float mElapsedPhase = 0.0f;
    ZrAABB mBox;
    ZrVector4 mShape[2];
    sScene::TreeEntry mTreeEntry;
};

class uGrassWindDirection : public uGrassWind {
    ZR_DTI_DECLARE(uGrassWindDirection)
    uGrassWindDirection() { mWindKind = KIND_DIRECTION; }
};

class uGrassWindPoint : public uGrassWind {
    ZR_DTI_DECLARE(uGrassWindPoint)
    uGrassWindPoint() { mWindKind = KIND_POINT; }
    sScene::TreeEntry* getTreeEntry() override { return &mTreeEntry; }
};

class uGrassWindLine : public uGrassWind {
    ZR_DTI_DECLARE(uGrassWindLine)
    uGrassWindLine() { mWindKind = KIND_LINE; }
    sScene::TreeEntry* getTreeEntry() override { return &mTreeEntry; }
};
