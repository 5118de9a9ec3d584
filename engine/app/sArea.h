#pragma once
// The area manager: the game flow as a stack of live areas (cArea.h).
//
// At construction the manager builds the area tree from the classes below the
// `cArea` record, following the parent area each class names. The live areas
// are one path of that tree, level 0 (top) first, at most 8 deep. Each frame
// every live area loads (one step a frame until it reports done), starts once
// and then moves; an area still loading holds back everything below it.
//
// Switching: `requestArea` records a target; the switch happens in the first
// frame in which the deepest live area has started. It keeps the levels the
// old and the new path share, ends (`leave`) and deletes the others from the
// deepest up, and creates the missing ones, which load from the next frame.
// Asking for the deepest live area's own class re-creates only that area.
//
//   sArea::getInstance()->requestArea(ZrDTI::findByName("aRoom02"));
//
// A patrol mode walks through the areas by itself for soak tests, printing
// the heaps' usage after each switch. Threads: the game thread only.

#include "engine/app/cSystem.h"

#include <cstdint>

class cArea;

class sArea : public cSystem {
    ZR_DTI_DECLARE(sArea)

    static constexpr uint32_t NODE_MAX = 512;
    static constexpr uint32_t LEVEL_MAX = 8;
    static constexpr float PATROL_WAIT = 300.0f; ///< frames between two patrol switches

    /// Patrol modes (`mPatrolMode`).
    enum PatrolMode : uint32_t {
        PATROL_OFF = 0,
        PATROL_TREE = 1, ///< every area of the tree, depth first
        PATROL_LIST = 2, ///< the entries of the patrol list
        PATROL_ASK = 3,  ///< the area the deepest live area names
    };

    /// One node of the area tree.
    class AreaInfo : public ZrObject {
        ZR_DTI_DECLARE(AreaInfo)

        const char* mName = "";
        ZrDTI* mpDTI = nullptr;
        AreaInfo* mpParent = nullptr;
        AreaInfo* mpChild = nullptr; ///< first child
        AreaInfo* mpNext = nullptr;  ///< next sibling
        AreaInfo* mpPrev = nullptr;  ///< previous sibling
    };

    /// Builds the area tree; no area is live yet.
    sArea();
    /// Ends and deletes every live area.
    ~sArea() override;

    /// The one instance, or null.
    static sArea* getInstance() { return spInstance; }

    void createProperty(ZrPropertyList* list) override;
    /// Ends and deletes every live area from the deepest up; drops a pending request.
    void clear() override;
    /// Loads, starts and moves the live areas; carries out a pending request; patrols.
    void move() override;
    /// The "AreaJump" page: reload, and the tree with an entry that requests each area.
    void createMenu(ZrPropertyList* menu) override;
    /// Ends and re-creates every live area at its level.
    virtual void reload();
    /// Records the area to switch to; a later request before the switch replaces it.
    virtual void requestArea(ZrDTI* dti);
    /// Switches the live stack to the path of `dti` now. A target whose path is deeper
    /// than 8 levels or that is not in the tree is refused; a level whose class cannot
    /// be created ends the path there.
    virtual void changeArea(ZrDTI* dti);
    /// One step of the patrol (see `PatrolMode`).
    virtual void patrolStep();
    /// True when the deepest live area reports its loading finished (`cArea::isLoadFinished`)
    /// and the shader system, when there is one, has made every shader queued; false
    /// without a live area.
    [[nodiscard]] bool isLoadFinished() const;
    /// True when the deepest live area lets the patrol leave.
    virtual bool isPatrolReady();
    virtual void resetPatrolTimer() { mPatrolTimer = PATROL_WAIT; }

    /// The node of `dti`, appended (unnamed, unlinked) when there is none; null when
    /// the tree is full.
    AreaInfo* findInfo(ZrDTI* dti);
    AreaInfo* getRoot() { return &mNodes[0]; }
    uint32_t getNodeCount() const { return mNodeCount; }
    ZrDTI* getRequest() const { return mpRequest; }

    uint32_t mAreaPt = 0;              ///< number of live areas
    cArea* mpArea[LEVEL_MAX] = {};     ///< the live areas, level 0 first
    uint32_t mPatrolMode = PATROL_OFF;
    float mPatrolTimer = PATROL_WAIT;  ///< frames left before the next patrol step
    uint32_t mPatrolIndex = 0;         ///< next position in the patrol list
    uint32_t mPatrolCount = 0;         ///< entries of the patrol list
    bool mPatrolLoop = true;           ///< start again after the last area
    ZrDTI** mpPatrolList = nullptr;    ///< provided by whoever uses the list mode

private:
    void buildAreaTree(ZrDTI* dti);
    void addAreaMenu(ZrPropertyList* menu, AreaInfo* node);
    /// The area the patrol visits next; the `cArea` record for none.
    ZrDTI* nextPatrolArea();
    /// Ends and deletes the live areas from the deepest down to level `level`.
    void endFrom(uint32_t level);
    /// Creates the area of `dti` at `level`; null when the class gives no area.
    cArea* createAt(uint32_t level, ZrDTI* dti);

    static void reloadEvent(void* owner);
    static void requestEvent(void* owner, uint32_t id);

    AreaInfo mNodes[NODE_MAX];
    uint32_t mNodeCount = 0;
    ZrDTI* mpRequest = nullptr;

    static sArea* spInstance;
};
