#pragma once
// The animated model unit: a drawable model with a joint hierarchy built from
// its model resource. Each joint holds its local pose (rotation, translation,
// scale), its rest offset and its world matrix; motions and attachments name
// joints by joint number through the model's 256-entry joint-number map
// (0xFF: no such joint).
//
// Setting a model with byte-identical joint records keeps the joints and their
// pose; any other skeleton rebuilds them at the rest pose. Each frame `move`
// runs the view mask, the local matrix and the world matrices: the unit's, then
// every joint's in calculation order (parents before children), then the
// bounds from the joints.
//
//   uModel* m = ...; m->setModel(model);
//   m->getJoint(3)->setQuat(&q);  // pose a joint, then
//   m->move();                     // world matrices follow
//   const ZrMatrix44* hand = m->getJointMatrix(12);
//
// Threads: everything here runs on the thread that moves the unit.

#include "engine/model/uBaseModel.h"

#include <cstdint>
#include <memory>

class rMotionList;

class uModel : public uBaseModel {
    ZR_DTI_DECLARE(uModel)

    static constexpr uint8_t NO_JOINT = 255;
    static constexpr uint32_t JOINT_NO_NUM = 256;
    static constexpr uint32_t JOINT_MAX = 255;
    static constexpr uint32_t MOTION_NUM = 8;
    static constexpr uint32_t MOTION_LIST_NUM = 16;
    /// `mMotionCalcFlag` bit: joints rest at zero translation and identity rotation.
    static constexpr uint32_t CALC_NO_BIND_DEFAULT = 0x10000000u;

    /// One joint of the model.
    class Joint : public ZrObject {
        ZR_DTI_DECLARE(Joint)

        static constexpr uint8_t FLAG_CONSTRAINT =
            0x1; ///< this joint or a descendant is constrained

        Joint() = default;

        /// "mAttr", "mParent", "mSymmetry", "mType", "mNo", "mCalcNo" (getter only),
        /// "mChildNum", "mLength", "mOffset", "mShaderAttributes", "mpConstraint", "mQuat",
        /// "mScale", "mTrans", "mDepth".
        void createProperty(ZrPropertyList* list) override;

        void setQuat(const ZrQuaternion* q) { mQuat = *q; }
        void setScale(const ZrVector3* s) { mScale = ZrVector3(s->x, s->y, s->z); }
        void setTrans(const ZrVector3* t) { mTrans = ZrVector3(t->x, t->y, t->z); }
        /// Row 3 of the world matrix, w 1.
        void setWorldPos(const ZrVector3* p) { mWmat.setRow(3, ZrVector4(p->x, p->y, p->z, 1.0f)); }
        /// Sets the constraint; on an owner that is alive, marks the constraint pass and flags
        /// the joint and its ancestors.
        void setConstraint(ZrObject* constraint);

        ZrObject* mpConstraint = nullptr; ///< the joint's constraint object, null none
        float mLength = 0.0f;
        uint32_t mDepth = 0; ///< number of ancestors
        ZrMatrix44 mWmat;    ///< world matrix (row 3 the world position)
        ZrVector3 mOffset;   ///< rest offset from the parent
        ZrQuaternion mQuat;
        ZrVector3 mScale{1, 1, 1};
        ZrVector3 mTrans;
        uint8_t mAttr = 0;
        uint8_t mParent = NO_JOINT; ///< parent index, 0xFF root
        uint8_t mType = 0;          ///< constraint-solver type
        uint8_t mNo = 0;            ///< joint number
        uint8_t mSymmetry = 0;      ///< mirror joint index
        uint8_t mChildNum = 0;
        uint8_t mFlags = 0;
        uModel* mpOwner = nullptr;
        uint32_t mShaderAttributes = 0; ///< per-joint shader colour, bytes r, g, b, a
    };

    /// One motion layer. Only its type record is built here; playing motions is not.
    class Motion : public ZrObject {
        ZR_DTI_DECLARE(Motion)

        Motion() = default;
    };

    uModel();
    ~uModel() override;

    /// uBaseModel's list with the motion, joint and adjustment settings added.
    void createProperty(ZrPropertyList* list) override;
    /// Holds `list` (counted) in bank slot `bank` (0-15), releasing the old one; other slots
    /// are refused.
    void setMotionList(uint32_t bank, rMotionList* list);
    [[nodiscard]] rMotionList* getMotionList(uint32_t bank) const {
        return bank < MOTION_LIST_NUM ? mpMotionList[bank] : nullptr;
    }

    /// The world matrix of joint `joint`, or the unit's own world matrix for a negative
    /// number or one the model lacks.
    const ZrMatrix44* getJointMatrix(int32_t joint) override;
    /// Moves the unit and every joint's world position by `offset` (poses untouched).
    void addPos(const ZrVector3& offset, uint32_t argument) override;
    /// Binds `model`: same skeleton keeps the joints; any other rebuilds them at rest.
    void setModel(rModel* model) override;
    /// The unit's world matrix, then every joint's, then the bounds from the joints.
    void updateWorldMatrix() override;

    /// The joint world update: the dependency when requested, the hierarchy, the bounds.
    /// `flags` 1 skips the bounds.
    void updateJointWorld(uint32_t flags);
    /// Every joint's world matrix from its local pose and its parent's (or the unit's)
    /// world matrix, in calculation order.
    void updateAllJoints();
    /// Depths, constraint flags and the calculation order (parents before children).
    void updateJointDependency();
    /// Every joint back to the rest pose.
    void resetJointPose();
    /// The joint box, the bounds of the visible primitives' envelopes and the light sphere.
    void updateJointBounds();
    [[nodiscard]] bool isNoBindDefault() const {
        return (mMotionCalcFlag & CALC_NO_BIND_DEFAULT) != 0;
    }

    /// Joint by index, or null past the count.
    [[nodiscard]] Joint* getJoint(uint32_t index) const {
        return index < mJointNum ? &mpJoint[index] : nullptr;
    }
    /// Joint by joint number, or null.
    [[nodiscard]] Joint* getJointByNo(uint32_t no) const;
    /// Index of joint `index` in the calculation order; 0xFF when absent.
    [[nodiscard]] uint8_t getCalcNo(uint32_t index) const;
    /// The rotation of a row-vector matrix (trace method; the largest diagonal element when
    /// the trace is not positive).
    [[nodiscard]] static ZrQuaternion quaternionOf(const float m[16]);
    /// Asks the next joint world update to rebuild the dependency.
    void requestJointDependency() { mbDependencyRequest = true; }

    Joint* mpJoint = nullptr; ///< `mJointNum` joints (owned)
    uint32_t mJointNum = 0;
    const uint8_t* mpJointNoMap;    ///< joint number -> index, 0xFF none (the model's or all 0xFF)
    uint8_t* mpCalcOrder = nullptr; ///< `mJointNum` joint indices (owned)
    uint32_t mModelStatus = 0;
    uint32_t mBlendNum = 4;
    uint32_t mMotionCalcFlag = 0;
    uint32_t mInterAttr = 0;
    Motion mMotion[MOTION_NUM];
    float mMotionBlurDist = 2000.0f;
    float mMotionBlurLimite = 100.0f;
    int32_t mJointBlock = -1;
    uModel* mpSelf;
    ZrVector3 mNullTransScale{1, 1, 1};
    ZrVector3 mDeltaPos;
    ZrQuaternion mDeltaQuat;
    rMotionList* mpMotionList[MOTION_LIST_NUM] = {}; ///< counted references
    uint32_t KeyFrameNum = 4;
    bool mShowJointNo = true;
    bool mbDependencyRequest = false;
    bool mUpdateNormal = false;
    float mMorphWeight[4] = {};
    ZrVector4 mBasePlane{0, 1, 0, 0};
    float mWaistOffset = 0.0f;
    float mWaistAdjustFactor = 0.0f;
    float mWaistAdjust = 0.0f;
    float mWaistAdjustCurve[2] = {0.33333f, 0.66666f};
    float mWaistAdjustSpeed = 2.0f;
    float mHeelHeight = 0.0f;
    float mRotInverseWeight = 1.0f;
    uint32_t mFootAdjustType = 0xFFFFFFFFu;
    uint32_t mFootAdjustFilter = 0x3FFFFFFFu;
    uint32_t mFootAdjustGroupBit = 1;
    bool mAnkleAdjust = true;
    bool mFootAdjust = true;
    uint8_t mJointTypePass = 0;
    bool mbResolveZBufferZwrite = false;
    bool mIsRCNEnable = false;
    bool mIsFromTextureCalcTangent = false;

private:
    void freeJoints();

    std::unique_ptr<Joint[]> mJointArray;
    std::unique_ptr<uint8_t[]> mCalcOrder;

public:
    // --- drawing (uModelSkinDraw.cpp) ------------------------------------------------------
    // A model with joints uploads one skinning matrix per joint into the scene's joint
    // block, chooses its skinning variant by joint count and draws its primitives without
    // per-primitive culling or lighting; without joints it draws as a `uBaseModel`.

    /// Skinning variants: up to 32 joints, more within the border, the buffer variant.
    static constexpr uint32_t SKIN_32 = 0;
    static constexpr uint32_t SKIN_LARGE = 1;
    static constexpr uint32_t SKIN_BUFFER = 2;
    /// The variant of `jointNum` joints under the renderer's skinning border.
    [[nodiscard]] static uint32_t getSkinningVariant(uint32_t jointNum, uint32_t border) {
        if (jointNum > border)
            return SKIN_BUFFER;
        return jointNum < 33 ? SKIN_32 : SKIN_LARGE;
    }
    /// Pass 9 is the normal-recalculation pass (nothing drawn here); other passes draw as a
    /// `uBaseModel` with the context's state saved around the draw.
    void draw(cDraw* draw) override;
    void prepareDraw(cDraw& draw) override;
    void drawParts(cDraw& draw, rModel* model, nDraw::Material** materials, const ZrVector4& lodPos,
                   int32_t planeMask, int32_t shadow) override;
    /// With joints the visibility bits stay as they are (skinned primitives are not culled).
    void updatePartVisibility(cDraw& draw, uint8_t* bits, rModel* model, int32_t planeMask,
                              uint32_t lodMask) override;
    /// Writes S_i = B_i x W_i of every joint, the first three columns of each (12 floats a
    /// joint), into `out`; `out` holds 12 x `mJointNum` floats.
    void writeSkinMatrices(float* out) const;
    /// The scene's joint block of the model's joints, reserved on first use and given back
    /// with the model (or when the joint count changes).
    [[nodiscard]] uint32_t acquireJointBlock();

private:
    /// Owns the joint block handle (`mJointBlock` mirrors it) and gives it back.
    struct JointBlockHolder {
        uint32_t mHandle = 0xFFFFFFFFu;
        uint32_t mJointNum = 0;
        JointBlockHolder() = default;
        JointBlockHolder(const JointBlockHolder&) = delete;
        JointBlockHolder& operator=(const JointBlockHolder&) = delete;
        ~JointBlockHolder() { release(); }
        void release();
    };
    JointBlockHolder mJointBlockHolder;
};
