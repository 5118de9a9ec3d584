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
};

class uSimpleEffect : public uBaseEffect {
    ZR_DTI_DECLARE(uSimpleEffect)
};

class uGUIEffect : public uEffect {
    ZR_DTI_DECLARE(uGUIEffect)
};
