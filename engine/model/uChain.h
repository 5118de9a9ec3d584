#pragma once
// The chain unit: swings chains of a target model's joints (hair, cloth strips,
// tails) under simulation. A chain resource (`rChain`) names the chains; each
// node sits on one joint of the target model and nodes are joined by up to four
// links. An optional chain collision resource (`rChainCol`) adds spheres,
// capsules and boxes, standing still or attached to joints of a collision model.
//
// Each frame, in the fourth unit phase (`moveFinal`): the animated pose is read,
// anchored nodes follow their joints, free nodes move under gravity, springs (or
// a pull towards the animation), external force and contacts in `mSolve` solver
// passes of node-count micro-steps each, their velocities are damped, and the
// node positions are turned back into joint matrices that `writeJoints` copies
// into the model. The model must not rebuild those joints later in the frame.
//
//   uChain* chain = ...;                  // made through its type record
//   chain->mpTargetModel = model;
//   chain->setChain(hair);                // binds and restarts
//   ... every frame: chain->move(); chain->moveFinal();
//
// Failure: a failed allocation sets `mForcedInvalid` for good. A chain whose
// nodes name joints the target model lacks is refused at set-up with a log line;
// the unit then idles until the model or the resource changes.
// Obstacles: the chain's own shapes, the geometries of other objects' collider
// nodes (the chain registers a node around its bounds with the scene's collider
// and collects what touches it during the collider pass that follows `move`),
// and the scene's background collision, swept per node in every micro-step.
// The scene sweeps go straight to the scene's trees under the chain's node
// filter and attribute mask (`mSbcType`, `mSbcFilter`); no list of parts is
// gathered beforehand.
//
// Threads: runs only in its own move line's phases.

#include "engine/collision/sCollision.h"
#include "engine/core/ZrGeomTypes.h"
#include "engine/model/CoprocessorObject.h"
#include "engine/model/rChain.h"
#include "engine/model/rChainCol.h"
#include "engine/model/uJointAnimator.h"

#include <cstdint>
#include <memory>

class ZrGeometry;
class uModel;

class uChain : public uJointAnimator {
    ZR_DTI_DECLARE(uChain)

    static constexpr uint32_t LINK_MAX = rChain::LINK_MAX;
    static constexpr uint32_t COLLIDER_HIT_MAX = 8;
    static constexpr float EPSILON = 1.1920929e-7f;

    enum LinkType : int32_t { LINK_SHALLOWER = 4, LINK_EQUAL = 8, LINK_DEEPER = 16 };
    enum NodeRole : int32_t { ROLE_MIDDLE = 0, ROLE_ROOT = 1, ROLE_END = 2 };

    /// Per-node simulation state.
    struct cNode {
        ZrMatrix44 mMat;   ///< the node's frame (pose write-back and angle limit)
        ZrQuaternion mQuat{0, 0, 0, 1};
        ZrVector3 mVel;
        ZrVector3 mPos;
        ZrVector3 mForce;       ///< total force of the current micro-step
        ZrVector3 mExforce;     ///< external force of this frame
        ZrVector3 mRandomForce; ///< this period's random vector (node 0: the chain's shared one)
        // Links in ascending depth of the linked joint.
        ZrVector3 mLinkDir[LINK_MAX]; ///< rest direction to the linked node in the joint's frame
        float mLinkLength[LINK_MAX] = {};
        float mBendLength[LINK_MAX] = {};
        int32_t mLinkNode[LINK_MAX] = {-1, -1, -1, -1};
        int32_t mLinkType[LINK_MAX] = {};
        uint8_t mLinkJointNo[LINK_MAX] = {};
        uint8_t mLinkNum = 0;
        int32_t mRole = ROLE_ROOT;
        uint32_t mJointNo = 0;
    };

    /// One collision shape of the bound `rChainCol`.
    struct cShape {
        uint32_t mFlags = 0;
        uint32_t mType = 0;
        ZrVector3 mScale{1, 1, 1};
        ZrMatrix44 mMat;       ///< placement for the current solver pass
        ZrMatrix44 mTargetMat; ///< placement at the end of this frame
        ZrQuaternion mTargetQuat{0, 0, 0, 1};
        ZrQuaternion mStartQuat{0, 0, 0, 1};
        ZrQuaternion mPrevQuat{0, 0, 0, 1};
        ZrVector3 mTargetPos;
        ZrVector3 mPos; ///< interpolated position
        ZrVector3 mPrevPos;
        float mT = 0;
        float mTStep = 1;
        ZrVector3 mPosStep;
        ZrMatrix44 mEuler; ///< rotated box: the entry's rotation
        // The shape in the attachment joint's space (one of them, by `mType`).
        ZrSphere mSphere;
        ZrCapsule mCapsule;
        ZrAABB mBox;
        /// Attached (flag bit 0) and its joint found on the collision model.
        [[nodiscard]] bool isAttached() const { return (mFlags & rChainCol::FLAG_ATTACHED) != 0; }
    };

    /// The parameter block.
    struct Param {
        uint32_t mChainInfoNum = 0;
        uint32_t mColInfoNum = 0;
        float mStepTime = 0; ///< this frame's step length
        float mGravity = 0.98f;
        float mSpeedDump = 0;
        uint32_t mSolve = 2;
        bool mTransApplyWorld = true;
        bool mExforceFlag = false;
        bool mExforceApplyWorld = false;
        bool mRandomDumpingFlag = true;
        float mMotionBlendRatio = 0;
        ZrVector3 mRandomExforce;
        ZrVector3 mConstantExforce;
        float mRandomForceStep = 10;
        float mRandomForcePhase = 0;
        float mRandomForceCount = 0;
        float mTimeScale = 1;
        float mLooseRange = 0.2f;
        float mBendRegistRatio = 0;
    };

    uChain();
    ~uChain() override;

    /// The joint animator's list, then "Chain(basic)", "Chain(advanced)" and "Collision".
    void createProperty(ZrPropertyList* list) override;
    /// Bounds of the nodes (first phase).
    void move() override;
    /// The frame step (fourth phase).
    void moveFinal() override;
    /// Moves the whole simulation by `offset` without inertia (a teleport).
    void addPos(const ZrVector3& offset, uint32_t argument) override;
    /// Copies the output pose of every chain joint into the target model's joints.
    virtual void writeJoints();
    /// The one-chain step for every chain, in chain order.
    virtual void stepChains();

    /// Binds `chain` (counted; null unbinds), sizes the node arrays and restarts.
    void setChain(rChain* chain);
    [[nodiscard]] rChain* getChain() const { return mpChain; }
    /// Binds `collision` (counted; null unbinds) and sets its shapes up.
    void setCollision(rChainCol* collision);
    [[nodiscard]] rChainCol* getCollision() const { return mpCollision; }
    /// Binds the poses to the target model, puts every node on its joint at rest and
    /// reads the pose. Nothing when invalid, unbound or the model's joints were never built.
    void restart();
    /// `count` steps of length 1 with this frame's pose, then one write-back.
    void stabilize(uint32_t count);
    /// Rebinds reloaded resources, drops dead models and restarts on a new one; true when
    /// the chains can run.
    [[nodiscard]] bool updateBinding();

    /// One chain's step: anchors, external force, solver passes, damping, pose write-back.
    void stepChain(uint32_t c);
    void calcSpringForce(uint32_t c);
    void calcFollowForce(uint32_t c);
    void limitAngles(uint32_t c);
    /// Turns chain `c`'s node positions into output-pose joint matrices.
    void writePose(uint32_t c);

    /// The collider flag; true (re)builds the collider state, false clears it.
    void setColliderCollision(bool on);
    [[nodiscard]] bool getColliderCollision() const { return mColliderCollision; }
    /// A collider hit: appends `geometry` to the hit list (the ninth replaces the eighth).
    /// Ignored when invalid or `first` is non-zero.
    void onColliderHit(uint32_t first, const ZrGeometry* geometry);
    [[nodiscard]] uint32_t getColliderHitNum() const { return mColliderHitNum; }
    [[nodiscard]] const ZrGeometry* getColliderHit(uint32_t i) const {
        return i < mColliderHitNum ? mpColliderHit[i] : nullptr;
    }

    void setupShapes();
    void updateBounds();
    void updateShapePoses();
    void beginShapeMotion();
    void advanceShapeMotion();
    void snapShapeMotion();
    void collideColliders(uint32_t c);
    void collideShapes(uint32_t c);
    /// Sweeps chain `c`'s free nodes (or their links) against the scene's background collision.
    void collideScene(uint32_t c);
    /// Deletes the collider node and makes it again around the bounds box; false (and
    /// `mForcedInvalid`) when it cannot be made.
    bool createColliderNode();
    /// The collider node, or null.
    [[nodiscard]] sCollision::Node* getColliderNode() const { return mpColliderNode.get(); }
    /// The background parts gathered around the bounds for this frame's sweeps.
    [[nodiscard]] const sCollision::cBlockHandle& getScrList() const { return mScrList; }
    /// Registers the collider node in the groups of `mColliderType`, passive (others meet it)
    /// and active (the coming collider pass hands its hits to `onColliderHit`).
    void registColliderNode();

    /// The rotation taking unit vector `a` onto unit vector `b` (a half turn about a
    /// perpendicular axis when they are opposite).
    [[nodiscard]] static ZrQuaternion shortestArc(const ZrVector3& a, const ZrVector3& b);
    /// The rotation matrix of a unit quaternion, for row vectors (no translation).
    [[nodiscard]] static ZrMatrix44 quatToMatrix(const ZrQuaternion& q);

    [[nodiscard]] cNode* getNode(uint32_t c, uint32_t n) const;
    [[nodiscard]] uint32_t getNodeNum(uint32_t c) const;
    [[nodiscard]] const cShape* getShape(uint32_t i) const {
        return i < mCP.mColInfoNum && mpShape ? &mpShape[i] : nullptr;
    }
    /// Whether the last set-up accepted the chains (their joints exist on the model).
    [[nodiscard]] bool isReady() const { return mReady; }

    Param mCP;
    uint32_t mStabilizeCount = 0; ///< pending count of "StabilizeForDemo"
    ZrVector3 mLastModelPos;      ///< model world position at the end of the last step
    ZrVector3 mWorldTrans;        ///< the model's world translation of this frame
    ZrMatrix44 mModelRot;         ///< rotation of the model's `mQuat`
    bool mScrCollision = false;
    uint32_t mSbcType = 0x7fffffff;
    uint32_t mSbcFilter = 0x3fffffff;
    uint32_t mColliderType = 1;
    uint32_t mColliderFilter = 0x3fffffff;
    uModel* mpColModel = nullptr;
    uModel* mpLastColModel = nullptr;
    bool mStaticColEnable = false;
    ZrGeomAABB mBounds; ///< encloses every node's collision sphere (with a collision flag set)
    CoprocessorObject mChainJob;

private:
    void setupNodes();
    void freeNodes();
    void freeShapes();
    [[nodiscard]] bool isShapeMotionOn() const;
    [[nodiscard]] const rChain::NodeInfo* info(uint32_t c, uint32_t n) const { return mpChain->getNodeInfo(c, n); }

    rChain* mpChain = nullptr;
    uint32_t mChainStamp = 0;
    std::unique_ptr<std::unique_ptr<cNode[]>[]> mpNodes;
    rChainCol* mpCollision = nullptr;
    uint32_t mCollisionStamp = 0;
    std::unique_ptr<cShape[]> mpShape;
    bool mColliderCollision = false;
    std::unique_ptr<sCollision::Node> mpColliderNode;
    const ZrGeometry* mpColliderHit[COLLIDER_HIT_MAX] = {};
    uint32_t mColliderHitNum = 0;
    sCollision::cBlockHandle mScrList;  ///< gathered by `updateBounds`, swept by `collideScene`
    bool mScrListWhole = false;         ///< the gathering failed: the sweeps walk the whole scene
    bool mReady = false;   ///< the last node set-up succeeded
    bool mRefused = false; ///< the last set-up refused the chains (a joint the model lacks)
};
