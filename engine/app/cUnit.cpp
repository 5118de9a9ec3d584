#include "engine/app/cUnit.h"

#include "engine/app/sMain.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrPerformance.h"
#include "engine/core/ZrPropertyList.h"

#include <algorithm>
#include <cstring>

ZR_DTI_DEFINE_ABSTRACT(cUnit, ZrObject, 0)

namespace {
using P = ZrProperty;

/// The unit system's frame counter; 0 without a unit system.
uint32_t currentFrame() {
    const sUnit* u = sUnit::getInstance();
    return u ? u->getFrameCounter() : 0;
}

/// The caller's job thread number; threads outside the job threads count as the game thread.
uint32_t currentThread() {
    const sMain* m = sMain::getInstance();
    const int32_t n = m ? m->getThreadNo() : 0;
    return n > 0 && uint32_t(n) < cUnit::PROFILE_THREAD_NUM ? uint32_t(n) : 0;
}

cUnit* unitSelf(void* owner) { return static_cast<cUnit*>(owner); }

// --- property accessors ---------------------------------------------------------------

uint8_t getMove(void* o) { return unitSelf(o)->isMoving() ? 1 : 0; }
void setMove(void* o, uint8_t v) { unitSelf(o)->setFlag(cUnit::BE_MOVE, v != 0); }
uint8_t getDraw(void* o) { return unitSelf(o)->hasFlag(cUnit::BE_DRAW) ? 1 : 0; }
void setDraw(void* o, uint8_t v) { unitSelf(o)->setFlag(cUnit::BE_DRAW, v != 0); }
uint8_t getFix(void* o) { return unitSelf(o)->hasFlag(cUnit::BE_FIX) ? 1 : 0; }
void setFix(void* o, uint8_t v) { unitSelf(o)->setFlag(cUnit::BE_FIX, v != 0); }
uint32_t getDrawMode(void* o) { return unitSelf(o)->mDrawMode; }
void setDrawMode(void* o, uint32_t v) { unitSelf(o)->mDrawMode = v; }
uint32_t getDrawView(void* o) { return unitSelf(o)->getDrawView(); }
void setDrawView(void* o, uint32_t v) { unitSelf(o)->setDrawView(v); }
const char* getName(void* o) { return unitSelf(o)->getTypeName(); }
void setName(void*, const ZrString*) {}
uint32_t getMoveLine(void* o) { return unitSelf(o)->getMoveLine(); }
void setMoveLine(void* o, uint32_t v) { unitSelf(o)->setMoveLine(v); }
uint32_t getBeFlag(void* o) { return unitSelf(o)->getState(); }
void setBeFlag(void* o, uint32_t v) { unitSelf(o)->setState(v); }

float msOrZero(const cUnit* u, uint32_t ticks) { return u->getProfileRecord() ? cUnit::ticksToMs(ticks) : 0.0f; }
float getMoveTime(void* o) {
    const cUnit* u = unitSelf(o);
    return u->getProfileRecord() ? cUnit::ticksToMs(u->getProfileRecord()->mMoveTicks) : 0.0f;
}
float getSyncTime(void* o) {
    const cUnit* u = unitSelf(o);
    return u->getProfileRecord() ? cUnit::ticksToMs(u->getProfileRecord()->mSyncTicks) : 0.0f;
}
float getMoveAfterTime(void* o) {
    const cUnit* u = unitSelf(o);
    return u->getProfileRecord() ? cUnit::ticksToMs(u->getProfileRecord()->mMoveAfterTicks) : 0.0f;
}
float getDrawMax(void* o) { return msOrZero(unitSelf(o), unitSelf(o)->getDrawTicksMax()); }
float getDrawTotal(void* o) { return msOrZero(unitSelf(o), unitSelf(o)->getDrawTicksTotal()); }
float getDrawAverage(void* o) {
    const cUnit* u = unitSelf(o);
    const cUnit::ProfileRecord* r = u->getProfileRecord();
    if (!r) return 0.0f;
    const uint32_t total = u->getDrawTicksTotal();
    uint32_t used = 0;
    for (uint32_t t : r->mPrevDrawTicks) used += t != 0 ? 1 : 0;
    // No thread drew (or the frame is not running): 0 rather than a division by zero.
    return used == 0 || total == 0 ? 0.0f : cUnit::ticksToMs(total) / float(used);
}
} // namespace

cUnit::cUnit() {
    mBeFlag &= ~(BE_STATE_MASK | BE_LINE_MASK | 0xFC00u | BE_VIEW_MASK);
    mBeFlag |= STATE_CREATED | (LINE_NONE << BE_LINE_SHIFT) | BE_MOVE | BE_DRAW | BE_DRAW_ENABLE |
               (0xFu << BE_VIEW_SHIFT);
}

cUnit::~cUnit() { freeProfileRecord(); }

bool cUnit::isAlive() {
    const uint32_t s = getState();
    return s == STATE_CREATED || s == STATE_ACTIVE;
}

void cUnit::die() {
    if (hasFlag(BE_FIX)) return;
    const uint32_t s = getState();
    if (s == STATE_CREATED || s == STATE_ACTIVE) setState(STATE_DYING);
}

ZrProperty* cUnit::addAccessor(ZrPropertyList* list, const char* name, uint16_t type, uint16_t attr, void* owner,
                               ZrProperty::Function getter, ZrProperty::Function setter,
                               ZrProperty::Function count) {
    ZrProperty e;
    e.mName = name;
    e.mType = type;
    e.mAttr = attr | P::ATTR_ACCESSOR;
    e.mpOwner = owner;
    e.mpGetter = getter;
    e.mpSetter = setter;
    e.mpCountFunction = count;
    return list->addCopy(e);
}

void cUnit::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    constexpr uint16_t kGroup = P::ATTR_NOSTORE;
    constexpr uint16_t kInfo = P::ATTR_READONLY | P::ATTR_NOSTORE;
    list->addField("Unit", P::TYPE_GROUP, kGroup, this, nullptr);
    addAccessor(list, "Move", P::TYPE_BOOL, 0, this, P::fn(&getMove), P::fn(&setMove));
    addAccessor(list, "Draw", P::TYPE_BOOL, 0, this, P::fn(&getDraw), P::fn(&setDraw));
    addAccessor(list, "Fix", P::TYPE_BOOL, 0, this, P::fn(&getFix), P::fn(&setFix));
    addAccessor(list, "mDrawMode", P::TYPE_U32, 0, this, P::fn(&getDrawMode), P::fn(&setDrawMode));
    addAccessor(list, "mDrawView", P::TYPE_U32, 0, this, P::fn(&::getDrawView), P::fn(&::setDrawView));
    addAccessor(list, "Name", P::TYPE_STRING, kInfo, this, P::fn(&getName), P::fn(&setName));
    addAccessor(list, "mMoveLine", P::TYPE_U32, P::ATTR_READONLY, this, P::fn(&::getMoveLine),
                P::fn(&::setMoveLine));
    addAccessor(list, "mBeFlag", P::TYPE_U32, kInfo, this, P::fn(&getBeFlag), P::fn(&setBeFlag));
    list->addField("mRno", P::TYPE_U32, P::ATTR_READONLY, this, &mRno);
    list->addField("mUnitParam", P::TYPE_U32, P::ATTR_READONLY, this, &mUnitParam);
    list->addField("mDeltaTime", P::TYPE_F32, P::ATTR_READONLY, this, &mDeltaTime);
    list->addField("", P::TYPE_GROUPEND, kGroup, this, nullptr);

    list->addField("UnitGroup", P::TYPE_GROUP, kGroup, this, nullptr);
    list->addField("mUnitGroup", P::TYPE_U64, kInfo, this, &mUnitGroup);
    list->addField("", P::TYPE_GROUPEND, kGroup, this, nullptr);

    list->addField("UnitProfile", P::TYPE_GROUP, kGroup, this, nullptr);
    addAccessor(list, "MoveTime(ms)", P::TYPE_F32, kInfo, this, P::fn(&getMoveTime), nullptr);
    addAccessor(list, "SyncTime(ms)", P::TYPE_F32, kInfo, this, P::fn(&getSyncTime), nullptr);
    addAccessor(list, "MoveAfterTime(ms)", P::TYPE_F32, kInfo, this, P::fn(&getMoveAfterTime), nullptr);
    addAccessor(list, "CpuDraw(ms)[Max]", P::TYPE_F32, kInfo, this, P::fn(&getDrawMax), nullptr);
    addAccessor(list, "CpuDraw(ms)[Total]", P::TYPE_F32, kInfo, this, P::fn(&getDrawTotal), nullptr);
    addAccessor(list, "CpuDraw(ms)[Average]", P::TYPE_F32, kInfo, this, P::fn(&getDrawAverage), nullptr);
    list->addField("", P::TYPE_GROUPEND, kGroup, this, nullptr);

    // Older names of the draw settings, kept for files that use them.
    addAccessor(list, "Trans", P::TYPE_BOOL, kInfo, this, P::fn(&getDraw), P::fn(&setDraw));
    addAccessor(list, "mTransMode", P::TYPE_U32, kInfo, this, P::fn(&getDrawMode), P::fn(&setDrawMode));
    addAccessor(list, "mTransView", P::TYPE_U32, kInfo, this, P::fn(&::getDrawView), P::fn(&::setDrawView));
}

// --- profiling ----------------------------------------------------------------------------

void cUnit::ensureProfileRecord() {
    if (mpProfile) return;
    void* p = ZrDTI::allocateClass(DTI, sizeof(ProfileRecord), 16);
    if (!p) return;
    std::memset(p, 0, sizeof(ProfileRecord));
    mpProfile = static_cast<ProfileRecord*>(p);
}

void cUnit::freeProfileRecord() {
    if (!mpProfile) return;
    ZrDTI::freeClass(DTI, mpProfile);
    mpProfile = nullptr;
}

void cUnit::rollOver() {
    const uint32_t frame = currentFrame();
    if (mpProfile->mFrameStamp == frame) return;
    mpProfile->mFrameStamp = frame;
    std::memcpy(mpProfile->mPrevDrawTicks, mpProfile->mDrawTicks, sizeof(mpProfile->mDrawTicks));
    std::memset(mpProfile->mDrawTicks, 0, sizeof(mpProfile->mDrawTicks));
    std::fill(std::begin(mpProfile->mDrawStamp), std::end(mpProfile->mDrawStamp), frame);
}

void cUnit::runProfiled(void (cUnit::*phase)(), uint32_t ProfileRecord::*ticks, uint32_t ProfileRecord::*thread) {
    ensureProfileRecord();
    if (!mpProfile) {
        (this->*phase)();
        return;
    }
    rollOver();
    mpProfile->*thread = currentThread();
    const uint64_t start = ZrPerformance::getCounter();
    (this->*phase)();
    mpProfile->*ticks = static_cast<uint32_t>(ZrPerformance::getCounter() - start);
}

void cUnit::moveProfiled() { runProfiled(&cUnit::move, &ProfileRecord::mMoveTicks, &ProfileRecord::mMoveThread); }
void cUnit::moveAfterProfiled() {
    runProfiled(&cUnit::moveAfter, &ProfileRecord::mMoveAfterTicks, &ProfileRecord::mMoveAfterThread);
}
void cUnit::moveFinalProfiled() {
    runProfiled(&cUnit::moveFinal, &ProfileRecord::mMoveAfterTicks, &ProfileRecord::mMoveAfterThread);
}
void cUnit::syncProfiled() { runProfiled(&cUnit::sync, &ProfileRecord::mSyncTicks, &ProfileRecord::mSyncThread); }

void cUnit::drawProfiled(cDraw* context) {
    if (!mpProfile) {
        draw(context);
        return;
    }
    const uint32_t t = currentThread();
    const uint32_t frame = currentFrame();
    if (mpProfile->mDrawStamp[t] != frame) {
        mpProfile->mDrawStamp[t] = frame;
        mpProfile->mPrevDrawTicks[t] = mpProfile->mDrawTicks[t];
        mpProfile->mDrawTicks[t] = 0;
    }
    const uint64_t start = ZrPerformance::getCounter();
    draw(context);
    mpProfile->mDrawTicks[t] += static_cast<uint32_t>(ZrPerformance::getCounter() - start);
}

bool cUnit::hasRunningRecord() const { return mpProfile && sUnit::isFrameRunning(); }

uint32_t cUnit::getMoveTicks() const { return hasRunningRecord() ? mpProfile->mMoveTicks : 0; }
uint32_t cUnit::getMoveAfterTicks() const { return hasRunningRecord() ? mpProfile->mMoveAfterTicks : 0; }
uint32_t cUnit::getSyncTicks() const { return hasRunningRecord() ? mpProfile->mSyncTicks : 0; }

uint32_t cUnit::getDrawTicksTotal() const {
    if (!hasRunningRecord()) return 0;
    uint32_t total = 0;
    for (uint32_t t : mpProfile->mPrevDrawTicks) total += t;
    return total;
}

uint32_t cUnit::getDrawTicksMax() const {
    if (!hasRunningRecord()) return 0;
    return *std::max_element(std::begin(mpProfile->mPrevDrawTicks), std::end(mpProfile->mPrevDrawTicks));
}

float cUnit::ticksToMs(uint32_t ticks) {
    const uint64_t freq = ZrPerformance::getFrequency();
    if (freq == 0) return 0.0f;
    const uint64_t ns = uint64_t(ticks) * 1000000000ull / freq;
    return float(ns) * 0.000001f;
}
