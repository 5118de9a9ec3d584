#include "engine/app/sArea.h"

#include "engine/app/sMain.h"
#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrFixedCount.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/app/cUnit.h"
#include "engine/app/sUnit.h"
#include "engine/render/cArea.h"
#include "engine/render/sShader2.h"

#include <cstring>

ZR_DTI_DEFINE(sArea, cSystem, 0)
ZR_DTI_DEFINE(sArea::AreaInfo, ZrObject, 0)

sArea* sArea::spInstance = nullptr;

namespace {
using P = ZrProperty;

sArea* areaSelf(void* owner) { return static_cast<sArea*>(owner); }
ZrObject* getArea(void* o, uint32_t i) { return i < sArea::LEVEL_MAX ? areaSelf(o)->mpArea[i] : nullptr; }
void setArea(void* o, ZrObject* area, uint32_t i) {
    if (i >= sArea::LEVEL_MAX) return;
    areaSelf(o)->mpArea[i] = area && area->isKindOf(&cArea::DTI) ? static_cast<cArea*>(area) : nullptr;
}
// The level table has the engine's fixed count of eight entries.
static_assert(sArea::LEVEL_MAX == 8);
const char* getPatrolName(void* o, uint32_t i) {
    const sArea* s = areaSelf(o);
    if (!s->mpPatrolList || i >= s->mPatrolCount || !s->mpPatrolList[i]) return "Invalid";
    return s->mpPatrolList[i]->getName();
}
void setPatrolName(void*, const char*, uint32_t) {}
uint32_t getPatrolCount(void* o) { return areaSelf(o)->mPatrolCount; }

/// An event entry: `handler` called with the owner (and, for "event32", `argument`).
void addEvent(ZrPropertyList* list, const char* name, uint16_t type, void* owner, ZrProperty::Function handler,
              uint32_t argument) {
    ZrProperty* e = list->addField(name, type, P::ATTR_NOSTORE | P::ATTR_EVENT, owner, nullptr, argument);
    if (e) e->mpGetter = handler;
}
} // namespace

sArea::sArea() {
    spInstance = this;
    AreaInfo* root = findInfo(&cArea::DTI);
    root->mName = "AreaRoot";
    buildAreaTree(&cArea::DTI);
}

sArea::~sArea() {
    endFrom(0);
    if (spInstance == this) spInstance = nullptr;
}

sArea::AreaInfo* sArea::findInfo(ZrDTI* dti) {
    for (uint32_t i = 0; i < mNodeCount; ++i) {
        if (mNodes[i].mpDTI == dti) return &mNodes[i];
    }
    if (mNodeCount >= NODE_MAX) return nullptr;
    AreaInfo& n = mNodes[mNodeCount++];
    n.mpDTI = dti;
    return &n;
}

void sArea::buildAreaTree(ZrDTI* dti) {
    for (ZrDTI* child = dti->getChild(); child; child = child->getNext()) {
        if (!child->isAbstract()) {
            AreaInfo* node = findInfo(child);
            ZrObject* object = child->newInstance();
            if (node && object && object->isKindOf(&cArea::DTI)) {
                cArea* area = static_cast<cArea*>(object);
                node->mName = area->getName();
                AreaInfo* parent = findInfo(area->getParentDTI());
                // A class naming itself (or a full tree) hangs nowhere rather than in a loop.
                if (parent && parent != node && !node->mpParent) {
                    node->mpParent = parent;
                    if (!parent->mpChild) {
                        parent->mpChild = node;
                    } else {
                        AreaInfo* last = parent->mpChild;
                        while (last->mpNext) last = last->mpNext;
                        last->mpNext = node;
                        node->mpPrev = last;
                    }
                }
            }
            delete object;
        }
        buildAreaTree(child);
    }
}

// --- live stack ------------------------------------------------------------------------------

void sArea::endFrom(uint32_t level) {
    for (uint32_t i = LEVEL_MAX; i-- > level;) {
        if (!mpArea[i]) continue;
        mpArea[i]->leave();
        delete mpArea[i];
        mpArea[i] = nullptr;
    }
}

cArea* sArea::createAt(uint32_t level, ZrDTI* dti) {
    ZrObject* object = dti ? dti->newInstance() : nullptr;
    if (object && !object->isKindOf(&cArea::DTI)) {
        delete object;
        object = nullptr;
    }
    cArea* area = static_cast<cArea*>(object);
    if (area) area->mAreaPt = static_cast<int32_t>(level);
    mpArea[level] = area;
    return area;
}

void sArea::clear() {
    endFrom(0);
    mpRequest = nullptr;
    mAreaPt = 0;
}

void sArea::requestArea(ZrDTI* dti) { mpRequest = dti; }

void sArea::changeArea(ZrDTI* dti) {
    AreaInfo* target = findInfo(dti);
    if (!target) return;
    // The path from the topmost node below the root down to the target.
    AreaInfo* chain[LEVEL_MAX];
    uint32_t n = 0;
    for (AreaInfo* a = target; a->mpParent; a = a->mpParent) {
        if (n == LEVEL_MAX) return; // deeper than the stack: refused
        chain[n++] = a;
    }
    for (uint32_t i = 0; i < n / 2; ++i) std::swap(chain[i], chain[n - 1 - i]);

    uint32_t k = 0;
    while (k < mAreaPt && k < n && mpArea[k] && mpArea[k]->isKindOf(chain[k]->mpDTI)) ++k;
    // Asking for the area that is already live re-creates the deepest one.
    if (k > 0 && n == mAreaPt && k == mAreaPt) --k;

    endFrom(k);
    uint32_t live = k;
    while (live < n && createAt(live, chain[live]->mpDTI)) ++live;
    mAreaPt = live;
}

void sArea::reload() {
    ZrDTI* records[LEVEL_MAX] = {};
    for (uint32_t i = 0; i < mAreaPt; ++i) records[i] = mpArea[i] ? mpArea[i]->getDTI() : nullptr;
    endFrom(0);
    for (uint32_t i = 0; i < mAreaPt; ++i) createAt(i, records[i]);
}

void sArea::move() {
    for (uint32_t i = 0; i < LEVEL_MAX && mpArea[i]; ++i) {
        cArea* area = mpArea[i];
        if (!area->mInit) {
            // Until an area has loaded, nothing below it loads or moves.
            if (!area->load()) break;
            // The deepest area also waits for what it loads in the background (its
            // shaders among them) before it starts.
            if (i + 1 == mAreaPt && !isLoadFinished()) break;
            area->start();
            area->mInit = true;
        }
        area->move();
    }
    if (mpRequest) {
        if (mAreaPt == 0 || (mpArea[mAreaPt - 1] && mpArea[mAreaPt - 1]->mInit)) {
            ZrDTI* target = mpRequest;
            mpRequest = nullptr;
            changeArea(target);
        }
    } else if (sUnit::isFrameRunning()) {
        patrolStep();
    }
}

bool sArea::isLoadFinished() const {
    if (mAreaPt == 0 || !mpArea[mAreaPt - 1]) return false;
    if (!mpArea[mAreaPt - 1]->isLoadFinished()) return false;
    const sShader2* shaders = sShader2::getInstance();
    return !shaders || shaders->getProcessedNum() == shaders->getQueuedNum();
}

// --- patrol ------------------------------------------------------------------------------------

bool sArea::isPatrolReady() {
    if (!(mAreaPt > 0 && mpArea[mAreaPt - 1] && mpArea[mAreaPt - 1]->isPatrolReady())) return false;
    // Shaders still being created would be timed into the next area.
    const sShader2* shaders = sShader2::getInstance();
    return !shaders || shaders->getProcessedNum() == shaders->getQueuedNum();
}

ZrDTI* sArea::nextPatrolArea() {
    switch (mPatrolMode) {
    case PATROL_TREE: {
        AreaInfo* node = findInfo(mpArea[mAreaPt - 1]->getDTI());
        AreaInfo* next = nullptr;
        if (node) {
            if (node->mpChild) {
                next = node->mpChild;
            } else {
                for (AreaInfo* a = node; a && !next; a = a->mpParent) next = a->mpNext;
            }
        }
        if (next) return next->mpDTI;
        if (mPatrolLoop && getRoot()->mpChild) return getRoot()->mpChild->mpDTI;
        return &cArea::DTI;
    }
    case PATROL_LIST: {
        if (!mpPatrolList || mPatrolIndex >= mPatrolCount) return &cArea::DTI;
        ZrDTI* dti = mpPatrolList[mPatrolIndex];
        if (mPatrolIndex < mPatrolCount) ++mPatrolIndex;
        if (mPatrolIndex >= mPatrolCount && mPatrolLoop) mPatrolIndex = 0;
        return dti ? dti : &cArea::DTI;
    }
    case PATROL_ASK: {
        ZrDTI* dti = mpArea[mAreaPt - 1]->getNextPatrolDTI();
        return dti ? dti : &cArea::DTI;
    }
    default:
        return &cArea::DTI;
    }
}

void sArea::patrolStep() {
    if (mPatrolMode == PATROL_OFF || !mpArea[0] || mAreaPt == 0) return;
    for (uint32_t i = 0; i < mAreaPt; ++i) {
        if (!mpArea[i] || !mpArea[i]->mInit) return;
    }
    if (!isPatrolReady()) return;
    if (mPatrolTimer > 0) {
        const sMain* m = sMain::getInstance();
        mPatrolTimer -= m ? m->mDeltaTime : 1.0f;
        return;
    }
    ZrDTI* next = nextPatrolArea();
    // "cArea" means none: tried again next frame.
    if (std::strcmp(next->getName(), "cArea") == 0) return;
    requestArea(next);
    ZrAllocator::printMemoryReport();
    resetPatrolTimer();
}

// --- properties and menu -------------------------------------------------------------------------

void sArea::reloadEvent(void* owner) { areaSelf(owner)->reload(); }

void sArea::requestEvent(void* owner, uint32_t id) { areaSelf(owner)->requestArea(ZrDTI::from(id)); }

void sArea::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    constexpr uint16_t kHeader = P::ATTR_NOSTORE | P::ATTR_HEADER;
    cUnit::addAccessor(list, "mpArea", P::TYPE_CLASSREF, P::ATTR_ARRAY, this, P::fn(&getArea),
                       P::fn(&setArea), P::fn(&getFixedCount8));
    list->addField("mAreaPt", P::TYPE_U32, P::ATTR_READONLY, this, &mAreaPt);
    list->addField("PatrolArea(Debug)", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("mPatrolTimer", P::TYPE_F32, P::ATTR_READONLY, this, &mPatrolTimer);
    list->addField("mPatrolMode", P::TYPE_U32, 0, this, &mPatrolMode);
    list->addField("mPatrolLoop", P::TYPE_BOOL, 0, this, &mPatrolLoop);
    list->addField("mPatrolCount", P::TYPE_U32, P::ATTR_READONLY, this, &mPatrolCount);
    list->addField("mPatrolIndex", P::TYPE_U32, 0, this, &mPatrolIndex);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    if (mPatrolCount > 0) {
        list->addField("AreaList", P::TYPE_GROUP, kHeader, this, nullptr);
        cUnit::addAccessor(list, "PatrolList", P::TYPE_CSTRING, P::ATTR_ARRAY | P::ATTR_READONLY | P::ATTR_NOSTORE,
                           this, P::fn(&getPatrolName), P::fn(&setPatrolName), P::fn(&getPatrolCount));
        list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    }
}

void sArea::createMenu(ZrPropertyList* menu) {
    cSystem::createMenu(menu);
    constexpr uint16_t kHeader = P::ATTR_NOSTORE | P::ATTR_HEADER;
    menu->addField("AreaJump", P::TYPE_PAGEBEGIN, kHeader, this, nullptr);
    addEvent(menu, "Reload", P::TYPE_EVENT, this, P::fn(&reloadEvent), 0);
    menu->addField("", P::TYPE_GROUP, kHeader, this, nullptr);
    addAreaMenu(menu, getRoot());
    menu->addField("", P::TYPE_PAGEEND, P::ATTR_NOSTORE, this, nullptr);
}

void sArea::addAreaMenu(ZrPropertyList* menu, AreaInfo* node) {
    for (AreaInfo* child = node->mpChild; child; child = child->mpNext) {
        if (child->mpDTI->isHidden()) continue;
        if (child->mpChild) {
            menu->addField(child->mName, P::TYPE_PAGEBEGIN, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
            addAreaMenu(menu, child);
            menu->addField("", P::TYPE_PAGEEND, P::ATTR_NOSTORE, this, nullptr);
        } else {
            // The entry's argument is 32 bits wide: it carries the record's id, not its address.
            addEvent(menu, child->mName, P::TYPE_EVENT32, this, P::fn(&requestEvent), child->mpDTI->getId());
        }
    }
}
