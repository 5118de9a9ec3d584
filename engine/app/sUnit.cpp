#include "engine/app/sUnit.h"

#include "engine/app/sMain.h"
#include "engine/app/sSyncPoint.h"
#include "engine/app/uScheduler.h"
#include "engine/core/ZrCrc32.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/model/uBaseModel.h"
#include "engine/render/sPrimitive.h"

#include <algorithm>
#include <cstdio>

ZR_DTI_DEFINE(sUnit, cSystem, 0)
ZR_DTI_DEFINE(sUnit::MoveLine, ZrObject, 0)
ZR_DTI_DEFINE(sUnit::UnitGroup, ZrObject, 0)

sUnit* sUnit::spInstance = nullptr;

namespace {
using P = ZrProperty;

/// Names "<prefix>N" for N = first .. 63, built once.
struct NameTable {
    char mText[sUnit::MOVE_LINE_MAX][16] = {};
    NameTable(const char* prefix, uint32_t first) {
        for (uint32_t i = first; i < sUnit::MOVE_LINE_MAX; ++i) std::snprintf(mText[i], sizeof(mText[i]), "%s%u", prefix, i);
    }
};

const char* const kSystemGroupNames[6] = {"SystemFilter", "SystemShadow",  "SystemLight",
                                          "SystemFog",    "SystemEffect", "SystemBaseModel"};

// --- move line properties ------------------------------------------------------------------

sUnit::MoveLine* line(void* owner) { return static_cast<sUnit::MoveLine*>(owner); }
template <uint32_t Bit>
uint8_t getLineAttr(void* o) {
    return (line(o)->mAttr & Bit) != 0 ? 1 : 0;
}
template <uint32_t Bit>
void setLineAttr(void* o, uint8_t v) {
    line(o)->setAttr(Bit, v != 0);
}
uint32_t getUnitNum(void* o) { return line(o)->countUnits(); }
void setUnitNum(void*, uint32_t) {}
ZrObject* getUnitAt(void* o, uint32_t index) { return line(o)->getUnitAt(index); }
void setUnitAt(void* o, ZrObject* object, uint32_t) {
    sUnit::MoveLine* l = line(o);
    sUnit* system = sUnit::getInstance();
    if (!object || !system || l->getIndex() >= system->getLineNum()) return;
    if (!object->isKindOf(&cUnit::DTI)) return;
    system->addUnit(l->getIndex(), static_cast<cUnit*>(object), 0);
}
} // namespace

uint32_t sUnit::MoveLine::countUnits() const {
    uint32_t n = 0;
    for (const cUnit* u = mpHead; u; u = u->mpNext) ++n;
    return n;
}

cUnit* sUnit::MoveLine::getUnitAt(uint32_t n) const {
    cUnit* u = mpHead;
    while (u && n > 0) {
        u = u->mpNext;
        --n;
    }
    return u;
}

bool sUnit::isFrameRunning() {
    const sMain* m = sMain::getInstance();
    return !m || m->isRunFrame();
}

void sUnit::MoveLine::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("mName", P::TYPE_CSTRING, P::ATTR_READONLY | P::ATTR_NOSTORE, this, &mName);
    cUnit::addAccessor(list, "mParallel", P::TYPE_BOOL, 0, this, P::fn(&getLineAttr<ATTR_PARALLEL>),
                       P::fn(&setLineAttr<ATTR_PARALLEL>));
    cUnit::addAccessor(list, "mPause", P::TYPE_BOOL, 0, this, P::fn(&getLineAttr<ATTR_PAUSE>),
                       P::fn(&setLineAttr<ATTR_PAUSE>));
    cUnit::addAccessor(list, "mDraw", P::TYPE_BOOL, 0, this, P::fn(&getLineAttr<ATTR_DRAW>),
                       P::fn(&setLineAttr<ATTR_DRAW>));
    list->addField("mDeltaTime", P::TYPE_F32, 0, this, &mDeltaTime);
    cUnit::addAccessor(list, "UnitNum", P::TYPE_U32, P::ATTR_READONLY | P::ATTR_NOSTORE, this, P::fn(&getUnitNum),
                       P::fn(&setUnitNum));
    cUnit::addAccessor(list, "Unit", P::TYPE_CLASSREF, P::ATTR_READONLY | P::ATTR_ARRAY, this, P::fn(&::getUnitAt),
                       P::fn(&setUnitAt), P::fn(&getUnitNum));
}

// --- construction ----------------------------------------------------------------------------

sUnit::sUnit() : sUnit(DEFAULT_LINE_NUM, DEFAULT_GROUP_NUM) {}

sUnit::sUnit(uint32_t lineNum, uint32_t groupNum) {
    spInstance = this;
    mLineNum = lineNum < MOVE_LINE_MAX ? lineNum : MOVE_LINE_MAX;
    if (groupNum > UNIT_GROUP_MAX) {
        ZrLog::print("*** Group count is more than maximum. max=%d ***\n", int(UNIT_GROUP_MAX));
        groupNum = UNIT_GROUP_MAX; // the group arrays hold 64
    } else if (groupNum < UNIT_GROUP_MIN) {
        ZrLog::print("*** Group count is less than minimum. min=%d ***\n", int(UNIT_GROUP_MIN));
    }
    mGroupNum = groupNum;
    for (uint32_t i = 0; i < mGroupNum; ++i) mGroups[i].mName = getGroupName(i);
}

sUnit::~sUnit() {
    clear();
    for (UnitGroup& g : mGroups) g.mUnits.clear(true);
    if (spInstance == this) spInstance = nullptr;
}

const char* sUnit::getLineName(uint32_t index) {
    static const NameTable sNames("Line", 0);
    return index < MOVE_LINE_MAX ? sNames.mText[index] : "Undefined";
}

const char* sUnit::getGroupName(uint32_t index) {
    static const NameTable sSystem("SystemGroup", 6);
    static const NameTable sOther("Group", 16);
    if (index < 6) return kSystemGroupNames[index];
    if (index < 16) return sSystem.mText[index];
    return index < UNIT_GROUP_MAX ? sOther.mText[index] : "undefined";
}

// --- properties ------------------------------------------------------------------------------

template <uint32_t Which>
uint8_t sUnit::getProfile(void* owner) {
    return static_cast<sUnit*>(owner)->mProfile[Which] ? 1 : 0;
}

template <uint32_t Which>
void sUnit::setProfile(void* owner, uint8_t value) {
    static_cast<sUnit*>(owner)->setProfileSwitch(Which, value != 0);
}

void sUnit::flushEvent(void* owner) { static_cast<sUnit*>(owner)->flushCommandCache(); }

void sUnit::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    constexpr uint16_t kGroup = P::ATTR_NOSTORE;
    constexpr uint16_t kHeader = P::ATTR_NOSTORE | P::ATTR_HEADER;
    constexpr uint16_t kSwitch = P::ATTR_SELECT;
    list->addField("Command Cache", P::TYPE_GROUP, kGroup, this, nullptr);
    list->addField("Draw Command Cache Enable", P::TYPE_BOOL, 0, this, &mCommandCacheRequest);
    ZrProperty* e = list->addField("Flush Draw Command Cache All Unit", P::TYPE_EVENT, P::ATTR_NOSTORE | P::ATTR_EVENT,
                                   this, nullptr);
    if (e) e->mpGetter = P::fn(&flushEvent);
    list->addField("", P::TYPE_GROUPEND, kGroup, this, nullptr);
    list->addField("MoveLine", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("mMoveLine", P::TYPE_CLASS, P::ATTR_ARRAY, this, mLines, mLineNum);
    list->addField("", P::TYPE_GROUPEND, kGroup, this, nullptr);
    list->addField("Profile", P::TYPE_GROUP, kGroup, this, nullptr);
    cUnit::addAccessor(list, "Profile Move", P::TYPE_BOOL, kSwitch, this, P::fn(&getProfile<PROFILE_MOVE>),
                       P::fn(&setProfile<PROFILE_MOVE>));
    cUnit::addAccessor(list, "Profile Sync", P::TYPE_BOOL, kSwitch, this, P::fn(&getProfile<PROFILE_SYNC>),
                       P::fn(&setProfile<PROFILE_SYNC>));
    cUnit::addAccessor(list, "Profile MoveAfter", P::TYPE_BOOL, kSwitch, this,
                       P::fn(&getProfile<PROFILE_MOVE_AFTER>), P::fn(&setProfile<PROFILE_MOVE_AFTER>));
    cUnit::addAccessor(list, "Profile Draw", P::TYPE_BOOL, kSwitch, this, P::fn(&getProfile<PROFILE_DRAW>),
                       P::fn(&setProfile<PROFILE_DRAW>));
    list->addField("", P::TYPE_GROUPEND, kGroup, this, nullptr);
}

void sUnit::setProfileSwitch(uint32_t which, bool on) {
    if (mProfile[which] == on) return;
    mProfile[which] = on;
    if (mProfile[PROFILE_MOVE] || mProfile[PROFILE_MOVE_AFTER] || mProfile[PROFILE_SYNC]) return;
    // Only draw profiling asks for records up front; the timed phases make their own.
    if (mProfile[PROFILE_DRAW]) ensureProfileRecords();
    else freeProfileRecords();
}

template <class F>
void sUnit::forEachUnit(F f) {
    for (uint32_t l = 0; l < mLineNum; ++l) {
        for (cUnit* u = mLines[l].mpHead; u;) {
            cUnit* next = u->mpNext;
            f(u);
            u = next;
        }
    }
}

void sUnit::ensureProfileRecords() {
    forEachUnit([](cUnit* u) { u->ensureProfileRecord(); });
}

void sUnit::freeProfileRecords() {
    forEachUnit([](cUnit* u) { u->freeProfileRecord(); });
}

// --- lines and groups ------------------------------------------------------------------------

bool sUnit::insertUnit(uint32_t l, cUnit* unit, uint64_t groups, bool atHead) {
    if (!unit || l >= mLineNum) return false;
    lock();
    MoveLine& line = mLines[l];
    if (atHead) {
        unit->mpPrev = nullptr;
        unit->mpNext = line.mpHead;
        if (line.mpHead) line.mpHead->mpPrev = unit;
        else line.mpTail = unit;
        line.mpHead = unit;
    } else {
        unit->mpNext = nullptr;
        unit->mpPrev = line.mpTail;
        if (line.mpTail) line.mpTail->mpNext = unit;
        else line.mpHead = unit;
        line.mpTail = unit;
    }
    unit->setMoveLine(l);
    setUnitGroup(unit, groups);
    unlock();
    return true;
}

bool sUnit::addUnit(uint32_t line, cUnit* unit, uint64_t groups) { return insertUnit(line, unit, groups, false); }

bool sUnit::addUnitTop(uint32_t line, cUnit* unit, uint64_t groups) { return insertUnit(line, unit, groups, true); }

bool sUnit::addUnitFrom(uint32_t line, cUnit* unit, cUnit* source) {
    return addUnit(line, unit, source ? source->mUnitGroup : 0);
}

bool sUnit::removeUnit(cUnit* unit) {
    if (!unit) return false;
    const uint32_t l = unit->getMoveLine();
    if (l == cUnit::LINE_NONE || l >= mLineNum) return false;
    lock();
    MoveLine& line = mLines[l];
    if (unit->mpPrev) unit->mpPrev->mpNext = unit->mpNext;
    else if (line.mpHead == unit) line.mpHead = unit->mpNext;
    if (unit->mpNext) unit->mpNext->mpPrev = unit->mpPrev;
    else if (line.mpTail == unit) line.mpTail = unit->mpPrev;
    unit->setMoveLine(cUnit::LINE_NONE);
    unit->mpNext = nullptr;
    unit->mpPrev = nullptr;
    removeFromGroups(unit);
    unlock();
    return true;
}

void sUnit::resetUnitGroup(cUnit* unit) {
    if (unit) unit->mUnitGroup = unit->getDefaultUnitGroup();
}

void sUnit::setUnitGroup(cUnit* unit, uint64_t groups) {
    if (!unit || mGroupNum == 0) return;
    lock();
    removeFromGroups(unit);
    if (groups != 0) unit->mUnitGroup = groups;
    else resetUnitGroup(unit);
    unit->mUnitGroup |= unit->getUnitKind();
    for (uint32_t g = 0; g < mGroupNum; ++g) {
        if (unit->mUnitGroup & (1ull << g)) mGroups[g].mUnits.append(unit);
    }
    unlock();
}

void sUnit::removeFromGroups(cUnit* unit) {
    if (!unit) return;
    lock();
    for (uint32_t g = 0; g < mGroupNum; ++g) {
        if (unit->mUnitGroup & (1ull << g)) mGroups[g].mUnits.remove(unit);
    }
    unit->mUnitGroup = 0;
    unlock();
}

void sUnit::killLine(uint32_t l) {
    if (l >= mLineNum) return;
    lock();
    for (cUnit* u = mLines[l].mpHead; u; u = u->mpNext) {
        const uint32_t s = u->getState();
        if (s != cUnit::STATE_DYING && s != cUnit::STATE_DEAD) u->die();
    }
    unlock();
}

void sUnit::killAll() {
    lock();
    for (uint32_t l = 0; l < mLineNum; ++l) killLine(l);
    unlock();
}

uint32_t sUnit::countLineUnits(uint32_t l) {
    if (l >= mLineNum) return 0;
    lock();
    const uint32_t n = mLines[l].countUnits();
    unlock();
    return n;
}

bool sUnit::isOnLine(const cUnit* unit) {
    if (!unit) return false;
    bool found = false;
    lock();
    for (uint32_t l = 0; l < mLineNum && !found; ++l) {
        for (const cUnit* u = mLines[l].mpHead; u; u = u->mpNext) {
            if (u == unit) {
                found = true;
                break;
            }
        }
    }
    unlock();
    return found;
}

bool sUnit::isShown(const cUnit* u) {
    return u->getState() == cUnit::STATE_ACTIVE && u->hasFlag(cUnit::BE_DRAW) && u->hasFlag(cUnit::BE_DRAW_ENABLE);
}

bool sUnit::checkMoveGroup(const cUnit* unit) const { return unit && (unit->mUnitGroup & ~mMoveGroupMask) == 0; }

bool sUnit::checkDrawGroup(const cUnit* unit) const { return unit && (unit->mUnitGroup & ~mDrawGroupMask) == 0; }

bool sUnit::isDrawable(const cUnit* unit) const {
    if (!unit || !isShown(unit)) return false;
    const uint32_t l = unit->getMoveLine();
    if (l >= mLineNum || !mLines[l].isDrawn()) return false;
    return checkDrawGroup(unit);
}

// --- passes ------------------------------------------------------------------------------------

void sUnit::move() {
    sSyncPoint::Scope scope(1);
    if (mLineNameChecksum == 0) {
        uint32_t c = 0xFFFFFFFFu;
        for (uint32_t l = 0; l < mLineNum; ++l) {
            MoveLine& line = mLines[l];
            line.mAttr = (line.mAttr & ~MoveLine::INDEX_MASK) | (l << MoveLine::INDEX_SHIFT);
            line.mName = getLineName(l);
            c = calcCrc32String(line.mName, c);
        }
        mLineNameChecksum = c;
    }
    if (!isFrameRunning()) return;
    ++mFrameCounter;
    for (uint32_t l = 0; l < mLineNum; ++l) moveLine(l);
}

void sUnit::moveAfter() {
    sSyncPoint::Scope scope(3);
    if (!isFrameRunning()) return;
    for (uint32_t l = 0; l < mLineNum; ++l) moveAfterLine(l);
}

void sUnit::sync() {
    sSyncPoint::Scope scope(2);
    if (!isFrameRunning()) return;
    for (uint32_t l = 0; l < mLineNum; ++l) syncLine(l);
}

void sUnit::moveFinal() {
    sSyncPoint::Scope scope(3);
    if (!isFrameRunning()) return;
    for (uint32_t l = 0; l < mLineNum; ++l) moveFinalLine(l);
}

void sUnit::moveLine(uint32_t line) { runLine(line, PASS_MOVE); }
void sUnit::moveAfterLine(uint32_t line) { runLine(line, PASS_MOVE_AFTER); }
void sUnit::syncLine(uint32_t line) { runLine(line, PASS_SYNC); }
void sUnit::moveFinalLine(uint32_t line) { runLine(line, PASS_MOVE_FINAL); }

void sUnit::queueJob(void* unit, void (*function)()) {
    sMain* m = sMain::getInstance();
    if (!m) {
        reinterpret_cast<void (*)(void*)>(function)(unit);
        return;
    }
    // A full job table runs what it holds and starts a new batch.
    if (m->addJob(unit, function) < 0) {
        m->executeJob(sMain::JOB_CALL);
        if (m->addJob(unit, function) < 0) reinterpret_cast<void (*)(void*)>(function)(unit);
    }
}

void sUnit::runLine(uint32_t l, Pass pass) {
    if (l >= mLineNum || !isFrameRunning()) return;
    MoveLine& line = mLines[l];
    if (line.isPaused()) return;

    struct PassInfo {
        void (*mPlain)();
        void (*mProfiled)();
        uint32_t mSwitch;
    };
    static const PassInfo kPasses[4] = {
        {sMain::method<&cUnit::move>(), sMain::method<&cUnit::moveProfiled>(), PROFILE_MOVE},
        {sMain::method<&cUnit::moveAfter>(), sMain::method<&cUnit::moveAfterProfiled>(), PROFILE_MOVE_AFTER},
        {sMain::method<&cUnit::sync>(), sMain::method<&cUnit::syncProfiled>(), PROFILE_SYNC},
        {sMain::method<&cUnit::moveFinal>(), sMain::method<&cUnit::moveFinalProfiled>(), PROFILE_MOVE_AFTER},
    };
    const PassInfo& info = kPasses[pass];
    void (*const function)() = mProfile[info.mSwitch] ? info.mProfiled : info.mPlain;

    sMain* m = sMain::getInstance();
    const bool parallel = line.isParallel() && pass != PASS_SYNC && m;
    const float dt = line.mDeltaTime * (m ? m->mDeltaTime : 1.0f);

    for (cUnit* u = line.mpHead; u;) {
        // Read ahead: the unit may take itself off the line in its call.
        cUnit* next = u->mpNext;
        if (!checkMoveGroup(u)) {
            u = next;
            continue;
        }
        if (pass == PASS_MOVE) u->mDeltaTime = dt;
        if (u->getState() == cUnit::STATE_CREATED) {
            u->setState(cUnit::STATE_ACTIVE);
            u->startup();
            // A unit met late catches up on this frame's earlier phases.
            if (u->isMoving() && pass != PASS_MOVE) {
                u->move();
                if (pass == PASS_MOVE_FINAL) {
                    u->moveAfter();
                    u->sync();
                }
            }
        }
        if (pass == PASS_MOVE) {
            const uint32_t s = u->getState();
            if (s == cUnit::STATE_DYING) {
                u->setState(cUnit::STATE_DEAD);
                u = next;
                continue;
            }
            if (s == cUnit::STATE_DEAD) {
                u->setState(cUnit::STATE_NONE);
                removeUnit(u);
                delete u;
                u = next;
                continue;
            }
        }
        if (u->isMoving()) {
            if (parallel) queueJob(u, function);
            else reinterpret_cast<void (*)(void*)>(function)(u);
        }
        u = next;
    }
    if (parallel) m->executeJob(sMain::JOB_CALL);
}

void sUnit::addPosAll(const ZrVector3& offset, uint32_t argument) {
    for (uint32_t l = 0; l < mLineNum; ++l) addPosLine(l, offset, argument);
}

void sUnit::addPosLine(uint32_t l, const ZrVector3& offset, uint32_t argument) {
    if (l >= mLineNum) return;
    for (cUnit* u = mLines[l].mpHead; u; u = u->mpNext) u->addPos(offset, argument);
}

// --- drawing -----------------------------------------------------------------------------------

bool sUnit::isDrawTarget(const cUnit* u, const cDraw* context) const {
    if (!isShown(u)) return false;
    if (!context->isDrawMode(static_cast<uint16_t>(u->mDrawMode))) return false;
    if (context->mViewportNo >= 10 || !(u->getDrawView() & (1u << context->mViewportNo))) return false;
    return checkDrawGroup(u);
}

void sUnit::drawJob(void* unit, uintptr_t context) {
    static_cast<cUnit*>(unit)->draw(reinterpret_cast<cDraw*>(context));
}

void sUnit::drawProfiledJob(void* unit, uintptr_t context) {
    static_cast<cUnit*>(unit)->drawProfiled(reinterpret_cast<cDraw*>(context));
}

void sUnit::draw(cDraw* context) {
    sSyncPoint::Scope scope(4);
    if (!context) return;
    const bool profiled = mProfile[PROFILE_DRAW];
    sMain* m = sMain::getInstance();
    const uint32_t n = m ? std::min(m->getJobThreadNum(), SUB_DRAW_NUM) : 1;
    sPrimitive* prim = sPrimitive::getInstance();
    if (cSystem::isJobMode() || n <= 1) {
        if (prim) prim->beginDraw(context, nullptr, 0);
        for (uint32_t l = 0; l < mLineNum; ++l) {
            if (!mLines[l].isDrawn()) continue;
            for (cUnit* u = mLines[l].mpHead; u; u = u->mpNext) {
                if (!isDrawTarget(u, context)) continue;
                if (profiled) u->drawProfiled(context);
                else u->draw(context);
            }
        }
        if (prim) prim->endDraw(context, nullptr, 0);
        return;
    }
    // Each job thread records into a sub-recorder of its own (state, calls and command
    // pages), so the jobs need no lock; the context takes their calls back in thread order.
    context->beginParallel(mSubDraw, n);
    if (prim) prim->beginDraw(context, mSubDraw, n);
    for (uint32_t i = 0; i < SUB_DRAW_NUM; ++i) m->setJobContext(i, reinterpret_cast<sMain::Word>(&mSubDraw[i]));
    const sMain::JobFunction job = reinterpret_cast<sMain::JobFunction>(profiled ? &drawProfiledJob : &drawJob);
    for (uint32_t l = 0; l < mLineNum; ++l) {
        if (!mLines[l].isDrawn()) continue;
        for (cUnit* u = mLines[l].mpHead; u; u = u->mpNext) {
            if (!isDrawTarget(u, context)) continue;
            if (m->addJob(u, job) < 0) {
                m->executeJob(sMain::JOB_CALL_CONTEXT);
                m->addJob(u, job);
            }
        }
    }
    m->executeJob(sMain::JOB_CALL_CONTEXT);
    for (uint32_t i = 0; i < SUB_DRAW_NUM; ++i) m->setJobContext(i, 0);
    if (prim) prim->endDraw(context, mSubDraw, n);
    context->endParallel(mSubDraw, n);
}

// --- clearing ----------------------------------------------------------------------------------

void sUnit::clear() {
    // Schedulers go first: they may still refer to the units they created, other schedulers
    // among them. They all let go of their tracks before any of them is deleted.
    forEachUnit([&](cUnit* u) {
        if (u->isKindOf(&uScheduler::DTI)) static_cast<uScheduler*>(u)->clearTracks(false);
    });
    forEachUnit([&](cUnit* u) {
        if (u->isKindOf(&uScheduler::DTI)) {
            removeUnit(u);
            delete u;
        }
    });
    for (uint32_t l = 0; l < mLineNum; ++l) {
        MoveLine& line = mLines[l];
        for (cUnit* u = line.mpHead; u;) {
            cUnit* next = u->mpNext;
            // Unlinked by hand: the whole line goes, so no neighbour needs fixing.
            u->setMoveLine(cUnit::LINE_NONE);
            u->mpNext = u->mpPrev = nullptr;
            u->mUnitGroup = 0;
            delete u;
            u = next;
        }
        line.mpHead = line.mpTail = nullptr;
    }
    for (uint32_t g = 0; g < mGroupNum; ++g) mGroups[g].mUnits.mLength = 0;
}

// --- draw-command cache --------------------------------------------------------------------------

void sUnit::refreshCommandCache() {
    if (mGroupNum <= GROUP_BASE_MODEL) return;
    const ZrArray& models = mGroups[GROUP_BASE_MODEL].mUnits;
    bool queued = false;
    for (uint32_t i = 0; i < models.mLength; ++i) {
        cUnit* u = static_cast<cUnit*>(models.getAt(i));
        if (!u || !(u->getUnitKind() & uBaseModel::KIND_MODEL) || !u->isKindOf(uBaseModel::findRecord()))
            continue;
        queueJob(static_cast<uBaseModel*>(u), sMain::method<&uBaseModel::updateCommandCache>());
        queued = true;
    }
    if (queued && sMain::getInstance()) sMain::getInstance()->executeJob(sMain::JOB_CALL);
}

void sUnit::flushCommandCache() {
    const ZrDTI* model = uBaseModel::findRecord();
    if (!model) return;
    forEachUnit([model](cUnit* u) {
        if (u->isKindOf(model)) static_cast<uBaseModel*>(u)->flushCommandCache();
    });
}

void sUnit::updateCommandCache() {
    if (mCommandCacheActive) refreshCommandCache();
    if (mCommandCacheRequest == mCommandCacheActive) return;
    mCommandCacheActive = mCommandCacheRequest;
    if (mCommandCacheActive) refreshCommandCache();
    else flushCommandCache();
}
