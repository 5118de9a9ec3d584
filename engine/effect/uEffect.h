#pragma once
// The effect units: the abstract base `uBaseEffect`, the full effect unit
// `uEffect`, the lightweight `uSimpleEffect` and the GUI's effect unit
// `uGUIEffect`. So far their classes and type records and the effect-list
// binding with its property entry "mpEffectList"; generators, joints, the
// frame step and drawing come with the effects.
//
//   uEffect* e = ...;
//   e->setEffectList(list);   // takes a reference of `list`, gives back the old one
//
// Threads: the game thread.

#include "engine/app/uCoord.h"

class rEffectList;

class uBaseEffect : public uCoord {
    ZR_DTI_DECLARE(uBaseEffect)

    /// Gives back the reference of the bound list.
    ~uBaseEffect() override;

    /// The unit's entries, then "mpEffectList" (custom "resource", accessor form): the
    /// getter answers the bound list, the setter is `setEffectList` (a resource of
    /// another class is refused).
    void createProperty(ZrPropertyList* list) override;

    /// Binds `list` (null unbinds). In the base only `bindEffectList`.
    virtual void setEffectList(rEffectList* list) { bindEffectList(list); }
    /// Holds one reference of `list` and gives back the old list's; nothing for the list
    /// already bound.
    void bindEffectList(rEffectList* list);
    [[nodiscard]] rEffectList* getEffectList() const { return mpEffectList; }

protected:
    uBaseEffect() = default;

private:
    rEffectList* mpEffectList = nullptr;
};

class uEffect : public uBaseEffect {
    ZR_DTI_DECLARE(uEffect)

    /// Relations to the parent (`getRelationType`): 2 places the effect at `mOfs` and
    /// `mQuat` in the parent joint's frame.
    static constexpr uint32_t RELATION_JOINT_OFFSET = 2;

    /// Replaces the top 4 bits of the mode word with `type`; the other 28 stay.
    void setRelationType(uint32_t type) { mMode = (mMode & 0x0FFFFFFFu) | ((type & 0xFu) << 28); }
    [[nodiscard]] uint32_t getRelationType() const { return mMode >> 28; }
    /// The offset from the parent: x, y and z copied, w 0.
    void setOfs(const ZrVector3& ofs) { mOfs = ZrVector3(ofs.x, ofs.y, ofs.z, 0); }

    uint32_t mMode = 0;       ///< mode word; the relation to the parent in the top 4 bits
    ZrVector3 mOfs;           ///< offset from the parent (w 0)
    int32_t mGroupFlag = -1;  ///< group selection; -1 leaves it open
    int32_t mMaterialFlag = -1; ///< material selection; -1 leaves it open

    /// Holds (`pause`) or releases the effect; the frame step comes with the effects.
    void setPause(bool pause) { mPause = pause; }
    bool mPause = false;
};

class uSimpleEffect : public uBaseEffect {
    ZR_DTI_DECLARE(uSimpleEffect)
};

class uGUIEffect : public uEffect {
    ZR_DTI_DECLARE(uGUIEffect)
};
