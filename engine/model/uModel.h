#pragma once
// The animated model unit: a drawable model with a joint hierarchy built from
// its model resource. Each joint holds its local pose (rotation, translation,
// scale), its rest offset and its world matrix; motions and attachments name
// joints by joint number through the model's 256-entry joint-number map
// (0xFF: no such joint).
//
// Setting a model with byte-identical joint records keeps the joints and their
// pose; any other skeleton rebuilds them at the rest pose. Each frame `move`
// runs the view mask, the motion step (restarts and binding, root motion into
// the unit's position and rotation, the layers' tracks into the joints' local
// poses, then the advance of every layer), the local matrix with the
// cross-fade of the joints, and the world matrices: the unit's, then every
// joint's in calculation order (parents before children), then the bounds
// from the joints.
//
// The first step after `setModel` serves the layers' restart requests, which
// returns the joints to the rest pose when no motion plays; later steps with
// no motion leave the joints as other code poses them.
//
// Motions play on eight layers; the first `mBlendNum` take part. A request
// (`setMotion`) is bound in the next step, so game code reads `isEnd`,
// `mFrame`, the sequence bits and the key-frame values after the step:
//
//   m->setMotionList(0, bank);
//   m->setMotion(0, 0x003, 8.0f, 0.0f, 1.0f, 0);  // bank 0, motion 3, 8-frame fade
//   m->move();
//   if (m->mMotion[0].isEnd()) ...
//
//   uModel* m = ...; m->setModel(model);
//   m->getJoint(3)->setQuat(&q);  // pose a joint, then
//   m->move();                     // world matrices follow
//   const ZrMatrix44* hand = m->getJointMatrix(12);
//
// Threads: everything here runs on the thread that moves the unit.

#include "engine/core/ZrCurve.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uBaseModel.h"

#include <cstdint>
#include <memory>

namespace nDraw {
class Texture;
}

class uModel : public uBaseModel {
    ZR_DTI_DECLARE(uModel)

    static constexpr uint8_t NO_JOINT = 255;
    static constexpr uint32_t JOINT_NO_NUM = 256;
    static constexpr uint32_t JOINT_MAX = 255;
    static constexpr uint32_t MOTION_NUM = 8;
    static constexpr uint32_t MOTION_LIST_NUM = 16;
    /// `mMotionCalcFlag` bit: joints rest at zero translation and identity rotation.
    static constexpr uint32_t CALC_NO_BIND_DEFAULT = 0x10000000u;

    class Joint;

    /// The joint-constraint interface: a joint that carries one (`Joint::mpConstraint`) has it
    /// solved in the joint world update, right after the joint's own world matrix is built.
    class Constraint : public ZrObject {
        ZR_DTI_DECLARE(Constraint)

        /// Rewrites what the constraint drives of `joint` (its world matrix) in `model`.
        virtual void solve(Joint* joint, uModel* model) = 0;
        /// The joints the constraint works on; none in the base.
        virtual uint32_t getJointNum() { return 0; }
    };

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
        void setConstraint(Constraint* constraint);

        Constraint* mpConstraint = nullptr; ///< the joint's constraint object, null none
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

    /// One joint's work record in a layer: the rotation, translation and scale track slots
    /// and the channel flags (JOINT_WORK_*).
    struct JointWork {
        MotionTrackSlot mSlot[3];
        uint32_t mFlags = 0;
    };
    /// One key-frame value state of a layer: the current key, the value (s32 or f32 bits) and
    /// the value of the step before.
    struct KeyFrameState {
        uint32_t mCursor = 0;
        uint32_t mValue = 0;
        uint32_t mPrevValue = 0;
    };
    static_assert(sizeof(KeyFrameState) == 12);
    /// One joint's cross-fade snapshot: the layer that owns it (-1 none), the flags
    /// (INTER_*) and the joint's local pose when the snapshot was taken.
    struct JointInter {
        int32_t mOwner = -1;
        uint32_t mFlags = 0;
        uint32_t mReserved[2] = {};
        ZrQuaternion mQuat;
        ZrVector3 mTrans;
        ZrVector3 mScale;
    };

    /// One motion layer: the motion it plays, its position, speed, loop and end state, the
    /// cross-fade from the previous pose, the root-motion reference values, the sequence bits
    /// and the key-frame values. The model constructs its eight layers in place.
    class Motion : public ZrObject {
        ZR_DTI_DECLARE(Motion)

        static constexpr uint16_t NO_MOTION = 0xFFFF;
        /// `mState` bits.
        static constexpr uint16_t STATE_END = 0x0001;     ///< the end is reached within the next step
        static constexpr uint16_t STATE_RESTART = 0x0002; ///< (re)bind in the next update
        static constexpr uint16_t STATE_AT_END = 0x0004;  ///< held at the end, or wrapped this step
        static constexpr uint16_t STATE_INTER = 0x0100;   ///< cross-fading from the previous pose

        Motion() = default;
        /// Frees the joint work records.
        ~Motion() override;
        Motion(const Motion&) = delete;
        Motion& operator=(const Motion&) = delete;

        /// "Param" (motion number, frames, speed, blend, cross-fade, state, attributes), the
        /// cross-fade curve, "Sequence", the key-frame groups and the root values ("Null").
        void createProperty(ZrPropertyList* list) override;

        /// True at the end: bit 0x0001 or 0x0004 of `mState`.
        [[nodiscard]] bool isEnd() const { return (mState & (STATE_END | STATE_AT_END)) != 0; }
        /// The motion-number setter of the property list: asks for a restart, with the
        /// cross-fade of `mInterFrame`.
        void setMotionNo(uint32_t no);
        /// The OR of the bits of list `list`'s entries that overlap frames `from` to `to`
        /// (both included); 0 without the list.
        [[nodiscard]] uint32_t getSequenceBits(uint32_t list, int32_t from, int32_t to) const;
        /// The end frame of the first entry of list `list` carrying bit `bit`; -1 when none.
        [[nodiscard]] int32_t getSequenceFrame(uint32_t list, uint32_t bit) const;
        /// Every key-frame value track of the layer at `frame` into its state.
        void updateKeyFrame(float frame);
        /// The current value of key-frame state `i` (0 past `KeyFrameNum`), as stored bits.
        [[nodiscard]] uint32_t getKeyFrameValue(uint32_t i) const;
        /// Key-frame state `i`'s value as a float (the track stores f32) or integer (s32).
        [[nodiscard]] float getKeyFrameFloat(uint32_t i) const;

        uint16_t mMotionNo = NO_MOTION;
        uint16_t mState = 0;
        uint16_t mPrevState = 0;
        uint32_t mAttr = 0;
        float mStartFrame = 0.0f;
        float mOverFrame = 0.0f;
        float mLastStep = 0.0f;
        ZrQuaternion mRefQuat;
        ZrVector3 mRefTrans;
        float mInterFrame = 0.0f;
        float mInterCount = 0.0f;
        float mBlend = 1.0f;
        float mNextFrame = 0.0f;
        float mFrame = 0.0f;
        float mFrameMax = 0.0f;
        float mLoopFrame = 0.0f;
        float mSpeed = 1.0f;
        float mInterRate = 1.0f;
        float mEvalStart = 0.0f;
        float mEvalEnd = 0.0f;
        ZrEaseCurve mInterCurve;
        ZrQuaternion mPrevQuat, mBaseQuat, mRootQuat;
        ZrVector3 mPrevTrans, mBaseTrans, mRootTrans;
        MotionTrackSlot mRootTransSlot;
        MotionTrackSlot mRootQuatSlot;
        const rMotionList::SequenceList* mSequenceList[rMotionList::SEQUENCE_LIST_NUM] = {};
        uint32_t mSequence[rMotionList::SEQUENCE_LIST_NUM] = {};
        uint32_t mPrevSequence[rMotionList::SEQUENCE_LIST_NUM] = {};
        JointWork* mJointWork = nullptr; ///< one per joint of the model (owned); null when none
        uint32_t KeyFrameNum = 0;        ///< key-frame value tracks in use
        const rMotionList::KeyFrameTrack* mKeyFrameTrack = nullptr;
        KeyFrameState* mKeyFrameState = nullptr; ///< this layer's slice of the model's buffer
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

    // --- Motion layers, binding, pose evaluation and root motion --------------------------

    /// `JointWork::mFlags`: a slot with non-zero weight (rotation, translation, scale), the
    /// joint-type chain flag, and a slot of weight exactly 1.0.
    static constexpr uint32_t JOINT_WORK_ROTATION = 0x1, JOINT_WORK_TRANSLATION = 0x2,
                              JOINT_WORK_SCALE = 0x4, JOINT_WORK_CHAIN = 0x8,
                              JOINT_WORK_FULL_SHIFT = 4;
    /// `JointInter::mFlags`: channels covered by a layer above (0x7), snapshot wanted, taken,
    /// kept across restarts.
    static constexpr uint32_t INTER_COVERED = 0x7, INTER_WANTED = 0x8, INTER_TAKEN = 0x10,
                              INTER_KEEP = 0x20;
    /// `mMotionCalcFlag` bits: a bound track gave a joint a type; some layer has a motion.
    static constexpr uint32_t CALC_JOINT_TYPE = 0x02000000u, CALC_ROOT_MOTION = 0x20000000u;

    /// Starts motion `motionNo` (bank in bits 8-11, index in bits 0-7) on layer `layer` (0-7)
    /// with a cross-fade of `inter` frames; false (the layer cleared) when no motion is found.
    /// The tracks are bound by the next `updateMotion`.
    virtual bool setMotion(uint32_t layer, uint32_t motionNo, float inter, float start,
                           float speed, uint32_t attr);
    /// `setMotion` on layer 0.
    virtual bool setMainMotion(uint32_t motionNo, float inter, float start, float speed,
                               uint32_t attr) {
        return setMotion(0, motionNo, inter, start, speed, attr);
    }
    /// The number of active layers; above 8 prints an error and uses 8.
    void setBlendNum(uint32_t num);
    /// The motion record of `motionNo`, or null (0xFFFF, empty bank, no such motion).
    [[nodiscard]] const rMotionList::Motion* getMotion(uint32_t motionNo) const;
    /// One step: restarts, the attribute word, evaluation at the layers' positions, advance.
    void updateMotion();
    /// The evaluation windows, the root motion and the joint pose of the step.
    void evaluateMotion();
    /// Every active layer's `mEvalStart` and `mEvalEnd`.
    void updateEvalFrame();
    /// Advances every active layer by one step (cross-fade, frames, ends, loops, sequences).
    void advanceMotion();
    /// Serves the layers' restart requests: cross-fade snapshots, unbinding, binding.
    void restartMotion();
    /// Binds motion `motion` (null: nothing) to layer `layer`'s slots and root references.
    void bindMotion(uint32_t layer, const rMotionList::Motion* motion);
    /// Fades the joints' local poses toward their cross-fade snapshots.
    void applyInterpolation();
    /// The layers' joint tracks into the joints' local poses, with scale, mirroring and typed
    /// joints.
    void evaluatePose();
    /// The layers' rotation and translation tracks into the joints' local poses.
    void evaluatePoseSimple();
    /// Turns the partner's local pose (in `trans` and `rot`, each optional) into `joint`'s own
    /// local pose reflected across the YZ plane.
    void mirrorJointPose(const Joint* joint, ZrVector3* trans, ZrQuaternion* rot) const;
    /// The layers' root tracks into the unit's position and rotation, `mDeltaPos`, `mDeltaQuat`.
    void applyRootMotion();
    /// View mask, motion step, local matrix with the cross-fade, world matrices and bounds.
    void move() override;
    /// The unit's local matrix, then the cross-fade of the joints' poses.
    void updateLocalMatrix() override;

    JointInter* mJointInter = nullptr; ///< one per joint (owned); null without joints

private:
    void freeJoints();
    void freeJointWork();
    bool allocJointWork(Motion& layer);
    void allocKeyFrameStates();
    void unbindMotion(Motion& layer);
    void setupJointChain(Motion& layer, uint32_t index, uint8_t type);
    template <bool FULL>
    void evaluateLayers();
    std::unique_ptr<JointInter[]> mJointInterArray;
    std::unique_ptr<KeyFrameState[]> mKeyFrameStateBuffer;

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

public:
    // ---- per-joint shader colours (uModelJointColor.cpp) -------------------------------------
    static constexpr uint32_t JOINT_COLOR_WIDTH = 256;
    /// With the shader-colour render bit: texel i of this render frame's colour texture (a
    /// 256 x 1 texture of four floats a texel, made on first use) := joint i's
    /// `mShaderAttributes` bytes over 255, for the first 256 joints. Without the bit, that
    /// frame's texture is released. The two render-frame parities keep separate textures,
    /// so the render thread reads last frame's while this frame's is written.
    void updateJointColors();
    /// The colour texture of render-frame parity `parity` (bit 0), or null.
    [[nodiscard]] nDraw::Texture* getJointColorTexture(uint32_t parity) const {
        return mpJointColorTexture[parity & 1];
    }
    /// Releases both colour textures.
    void releaseJointColors();


    // ---- normal recalculation (uModelNormalUpdate.cpp) ---------------------------------------
    /// The draw pass that rewrites the normal-recalculation textures.
    static constexpr uint32_t PASS_NORMAL_UPDATE = 9;
    /// The normal-recalculation textures: skinned positions, second position output,
    /// normals, and the normal pass's scratch target (the renderer's named target "tt1").
    enum NormalUpdateTexture : uint32_t { NU_POSITION = 0, NU_POSITION2 = 1, NU_NORMAL = 2, NU_SCRATCH = 3, NU_NUM = 4 };
    /// Whether the bound model carries normal-recalculation data whose textures can be made
    /// (each side 1 to the device's largest two-dimensional texture); a model whose data
    /// cannot be used skins as one without it.
    [[nodiscard]] bool hasNormalUpdate() const;
    /// Releases the four textures and, for a model with normal-recalculation data, marks the
    /// unit (state bit 0x2000000) and makes them again at the model's normal-update size.
    void resetNormalUpdate();
    /// Pass 9, first step: every vertex writes its skinned position into its own texel of
    /// the two position textures.
    void updatePosition(cDraw& draw);
    /// Pass 9, second step: the normal pass's three point draws into the scratch target,
    /// copied into the normal texture.
    void updateNormal(cDraw& draw);
    [[nodiscard]] nDraw::Texture* getNormalUpdateTexture(uint32_t i) const {
        return i < NU_NUM ? mpNormalUpdateTexture[i] : nullptr;
    }

private:
    /// `setModel` up to the refresh of the normal-recalculation textures.
    void bindModel(rModel* model);
    void releaseNormalUpdate();
    /// Binds the three normal-recalculation textures as vertex textures.
    void bindNormalUpdateTextures(cDraw& draw) const;

    nDraw::Texture* mpJointColorTexture[2] = {};
    nDraw::Texture* mpNormalUpdateTexture[NU_NUM] = {};
};
