#pragma once
// The facial animation unit: each frame it resets the face joints of a model to
// a base pose, adds weighted joint offsets (one weight curve per expression)
// from a pattern resource, turns the two eye joints by angle curves, lets the
// model recompute its joint world matrices and advances its own frame. The
// curves come from an `rFacialAnimation`; it draws nothing.
//
//   uFacial* face = ...;
//   face->setModel(model);
//   face->setPattern(pattern);      // counted
//   face->setAnimation(animation);  // counted
//   ... every frame: face->move();
//
// Missing resources or joints the model does not map skip the step silently. A
// model that dies is dropped and no longer touched.
//
// Threads: the thread that moves the unit.

#include "engine/app/cUnit.h"
#include "engine/core/ZrVector.h"
#include "engine/io/cResource.h"

#include <cstdint>
#include <memory>
#include <vector>

class rFacialAnimation;
class uModel;

/// The expression targets of a face: one entry per posed joint channel. Value 0 of an
/// entry is its base pose; value k (k >= 1) its target for weight track k + 3. Built by
/// code (its file form is not fixed).
class rFacialPattern : public cResource {
    ZR_DTI_DECLARE(rFacialPattern)

    enum Kind : uint8_t { KIND_ROTATION = 0, KIND_TRANSLATION = 1, KIND_SCALE = 2 };
    struct Entry {
        uint8_t mLayout = 0; ///< rotations: 3 one value per track; others: 1 one value per track
        uint8_t mKind = KIND_ROTATION;
        uint8_t mJointNo = 0;
        std::vector<ZrVector4> mValue; ///< value 0 the base; quaternions, or x, y, z
        /// Whether the entry holds one value per weight track (else one shared target).
        [[nodiscard]] bool isPerTrack() const { return mKind == KIND_ROTATION ? mLayout == 3 : mLayout == 1; }
    };

    rFacialPattern() = default;
    ~rFacialPattern() override = default;

    std::vector<Entry> mEntry;
};

class uFacial : public cUnit {
    ZR_DTI_DECLARE(uFacial)

    /// One base-pose record: the base values applied this frame.
    struct BasePose {
        ZrQuaternion mRot;
        ZrVector4 mTrans;
        ZrVector4 mScale;
    };

    uFacial();
    ~uFacial() override;

    /// cUnit's list, then "mpModel", "mpPattern", "mpAnimation", "mEyeJointNumRight",
    /// "mEyeJointNumLeft", "mFrame", "mSpeed", "mLoop", "mPause".
    void createProperty(ZrPropertyList* list) override;
    /// Base pose, expressions, eyes, the model's joint update, then the frame advance.
    void move() override;
    /// The animation's file name after its last "\", or the class name without one.
    const char* getTypeName() override;

    void setModel(uModel* model) { mpModel = model; }
    [[nodiscard]] uModel* getModel() const { return mpModel; }
    /// Holds `pattern` (counted) and rebuilds the buffers; nothing when unchanged.
    void setPattern(rFacialPattern* pattern);
    /// Holds `animation` (counted) and rebuilds the buffers; nothing when unchanged.
    void setAnimation(rFacialAnimation* animation);
    [[nodiscard]] rFacialPattern* getPattern() const { return mpPattern; }
    [[nodiscard]] rFacialAnimation* getAnimation() const { return mpAnimation; }
    /// Stores the frame and re-seeks every track from key 0.
    void setFrame(float frame);
    [[nodiscard]] float getFrame() const { return mFrame; }
    /// The base-pose buffer (null when there is none) and its record count.
    [[nodiscard]] const BasePose* getBasePose() const { return mpBasePose.get(); }
    [[nodiscard]] uint16_t getBasePoseNum() const { return mBasePoseNum; }
    [[nodiscard]] uint32_t getCursor(uint32_t track) const {
        return mpCursor && track < mCursorNum ? mpCursor[track] : 0;
    }

    float mSpeed = 1.0f;
    bool mLoop = true;
    bool mPause = false;

private:
    void rebuild();
    void applyEyes(uint32_t jointNo, uint32_t trackX);

    uModel* mpModel = nullptr;
    rFacialPattern* mpPattern = nullptr;
    rFacialAnimation* mpAnimation = nullptr;
    std::unique_ptr<BasePose[]> mpBasePose;
    uint16_t mBasePoseNum = 0;
    float mFrame = 0.0f;
    std::unique_ptr<uint32_t[]> mpCursor;
    uint32_t mCursorNum = 0;
};
