#pragma once
// A skinned collision mesh unit, as the skinned-mesh table drives it: a world
// box, a job-mode byte, and a collision update in three steps (mesh, parts,
// box). Here it carries its box only: the box step takes the box given by
// `setBox`; the mesh and part steps have nothing to do until the unit carries
// a mesh.
//
//   u->registCollision(skin);
//   u->setBox(box);             // the tree sees it after the next updateAll
//
// Threads: registration from the unit's thread; the collision update on the
// collision system's thread or its frame jobs.

#include "engine/app/cUnit.h"
#include "engine/collision/sCollisionSkinMesh.h"
#include "engine/core/ZrGeomTypes.h"

#include <cstdint>

namespace nCollision {
class cCollisionNode;
}

class uDynamicSbc : public cUnit {
    ZR_DTI_DECLARE(uDynamicSbc)

    uDynamicSbc() = default;
    /// Releases a record it still holds.
    ~uDynamicSbc() override;

    /// Registers with `skin` (a held record is released first). False when refused.
    bool registCollision(sCollision::cSbcSkinMesh* skin);
    void releaseCollision();
    /// The box the next box step takes.
    void setBox(const ZrAABB& box) { mNextBox = box; }
    /// The collision update; `runJobs` asks for queued frame jobs to run at once.
    virtual void updateCollision(bool meshStep, bool partStep, bool boxStep, bool runJobs);

    [[nodiscard]] const ZrAABB& getWorldBox() const { return mWorldBox; }
    [[nodiscard]] sCollision::cSbcSkinMesh::cRegisterInfo* getCollisionRecord() const { return mpRecord; }

    ZrAABB mWorldBox{};
    /// The collision node the scene queries test (its entries in world space);
    /// not owned, null for none.
    nCollision::cCollisionNode* mpCollisionNode = nullptr;
    uint8_t mbJobMode = 0; ///< the update queues its work as frame jobs

private:
    sCollision::cSbcSkinMesh* mpSkin = nullptr;
    sCollision::cSbcSkinMesh::cRegisterInfo* mpRecord = nullptr;
    ZrAABB mNextBox{};
};
