#pragma once
// The abstract area: one step of the game flow (the game's root area, the
// title, the game, a mission, a room). Each area class names the class of its
// parent area, so the classes form the area tree that the area manager
// (engine/app/sArea.h) keeps one live path of. Areas are created through their
// type record and deleted through their virtual destructor, always after
// `leave`.
//
//   class aTitle : public cArea {
//       ZR_DTI_DECLARE(aTitle)
//       bool load() override;                      // true once loaded
//       void move() override;                      // every frame after start
//       ZrDTI* getParentDTI() override { return &aGameRoot::DTI; }
//       const char* getName() override { return "Title"; }
//   };

#include "engine/core/ZrObject.h"

#include <cstdint>

class cArea : public ZrObject {
    ZR_DTI_DECLARE(cArea)

    cArea() = default;
    ~cArea() override = default;
    cArea(const cArea&) = delete;
    cArea& operator=(const cArea&) = delete;

    /// One loading step a frame; true once loading has finished. True in the base.
    virtual bool load() { return true; }
    /// Called once, after loading.
    virtual void start() {}
    /// The per-frame step once started.
    virtual void move() {}
    /// Called before the area is deleted.
    virtual void leave() {}
    /// The record of the parent area's class; the `cArea` record for an area at the top.
    virtual ZrDTI* getParentDTI() { return &cArea::DTI; }
    /// The area's name, with static storage; its class's name in the base.
    virtual const char* getName() { return getDTI()->getName(); }
    /// True when the patrol may leave this area. True in the base.
    virtual bool isPatrolReady() { return true; }
    /// The area the patrol visits next in its mode 3; the `cArea` record (none) in the base.
    virtual ZrDTI* getNextPatrolDTI() { return &cArea::DTI; }

    bool mInit = false;   ///< set once the area has started
    int32_t mAreaPt = 0;  ///< the area's level in the live stack
};
