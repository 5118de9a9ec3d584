#include "engine/app/uScheduler.h"

#include "engine/app/sMain.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrMath.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrString.h"
#include "engine/model/uBaseModel.h"

#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

ZR_DTI_DEFINE(uScheduler, cUnit, 0)

namespace {

using P = ZrProperty;
using Def = rScheduler::Track;

uScheduler* schedulerSelf(void* owner) { return static_cast<uScheduler*>(owner); }

ZrObject* getSchedule(void* owner) { return schedulerSelf(owner)->getResource(); }
void setSchedule(void* owner, ZrObject* object) {
    // Only a schedule (or nothing) can be played.
    if (object && !object->isKindOf(&rScheduler::DTI)) return;
    schedulerSelf(owner)->setResource(static_cast<rScheduler*>(object));
}
uint32_t getFrameValue(void* owner) { return schedulerSelf(owner)->getFrame(); }
void setFrameValue(void* owner, uint32_t v) { schedulerSelf(owner)->setFrame(v); }
float getFrameFValue(void* owner) { return schedulerSelf(owner)->getFrameF(); }
void setFrameFValue(void* owner, float v) { schedulerSelf(owner)->setFrameF(v); }
uint32_t getMarkerNoValue(void* owner) { return schedulerSelf(owner)->getMarkerNo(); }
void setMarkerNoValue(void* owner, uint32_t v) { schedulerSelf(owner)->setMarkerNo(v); }
float getMarkerFrameValue(void* owner) { return schedulerSelf(owner)->getMarkerFrame(); }
void setMarkerFrameValue(void* owner, float v) { schedulerSelf(owner)->setMarkerFrame(v); }
ZrObject* getUnitListValue(void* owner, uint32_t index) { return schedulerSelf(owner)->getTrackUnit(index); }
void setUnitListValue(void* owner, ZrObject* object, uint32_t index) {
    if (object && !object->isKindOf(&cUnit::DTI)) return;
    schedulerSelf(owner)->setTrackUnit(static_cast<cUnit*>(object), index);
}
uint32_t getUnitListCount(void* owner) { return schedulerSelf(owner)->getUnitTrackCount(); }
void resizeUnitList(void*, uint32_t) {}

// Values of a key, read from wherever they lie in the image.
template <class T>
T value(const Def& def, uint32_t key, uint32_t element = 0) {
    T v;
    std::memcpy(&v, def.mpValues + key * Def::getValueSize(def.mKind) + element * sizeof(T), sizeof(T));
    return v;
}

/// Cubic Hermite through p0 and p1 with tangents m0 and m1.
template <class T>
T hermite(T p0, T p1, T m0, T m1, T t) {
    return (2 * p0 - 2 * p1 + m0 + m1) * t * t * t + (3 * p1 - 3 * p0 - 2 * m0 - m1) * t * t + m0 * t + p0;
}

/// Linear, spline or offset value of float element `e` of key `h`, in the precision of `T`.
template <class T>
T interpolate(const Def& def, uint32_t h, uint32_t mode, T f, uint32_t e) {
    const T v = static_cast<T>(value<std::conditional_t<sizeof(T) == 8, double, float>>(def, h, e));
    const T k = static_cast<T>(def.getKeyFrame(h));
    if (mode == rScheduler::MODE_OFFSET || mode == rScheduler::MODE_OFFSET2) return v + (f - k);
    if ((mode != rScheduler::MODE_LINEAR && mode != rScheduler::MODE_SPLINE) || h + 1 >= def.mKeyNum) return v;
    using V = std::conditional_t<sizeof(T) == 8, double, float>;
    const T next = static_cast<T>(value<V>(def, h + 1, e));
    const T t = (f - k) / (static_cast<T>(def.getKeyFrame(h + 1)) - k);
    if (mode == rScheduler::MODE_LINEAR) return (1 - t) * v + t * next;
    // Tangents: half the difference of the neighbouring keys, the key itself standing in
    // for a missing one.
    const T before = static_cast<T>(value<V>(def, h == 0 ? 0 : h - 1, e));
    const T after = static_cast<T>(value<V>(def, h + 2 < def.mKeyNum ? h + 2 : h + 1, e));
    return hermite<T>(v, next, (next - before) / 2, (after - v) / 2, t);
}

} // namespace

uScheduler::uScheduler() = default;

uScheduler::~uScheduler() {
    clearTracks(false);
    if (mpScheduler) mpScheduler->release();
    mpScheduler = nullptr;
}

void uScheduler::createProperty(ZrPropertyList* list) {
    cUnit::createProperty(list);
    ZrProperty resource;
    resource.initCustomAccessor(this, "mpScheduler", "resource", P::fn(&getSchedule), P::fn(&setSchedule),
                                P::ATTR_ACCESSOR, nullptr, nullptr);
    list->addCopy(resource);
    addAccessor(list, "Frame", P::TYPE_U32, 0, this, P::fn(&getFrameValue), P::fn(&setFrameValue));
    addAccessor(list, "FrameF", P::TYPE_F32, 0, this, P::fn(&getFrameFValue), P::fn(&setFrameFValue));
    list->addField("mSpeed", P::TYPE_F32, 0, this, &mSpeed);
    list->addField("mPause", P::TYPE_BOOL, 0, this, &mPause);
    list->addField("mLoop", P::TYPE_BOOL, 0, this, &mLoop);
    list->addField("mFloorFrame", P::TYPE_BOOL, P::ATTR_READONLY, this, &mFloorFrame);
    list->addField("Marker Control", P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
    addAccessor(list, "mMarkerNo", P::TYPE_U32, 0, this, P::fn(&getMarkerNoValue), P::fn(&setMarkerNoValue));
    addAccessor(list, "mMarkerFrame", P::TYPE_F32, 0, this, P::fn(&getMarkerFrameValue),
                P::fn(&setMarkerFrameValue));
    list->addField("mMarkerAdjust", P::TYPE_BOOL, 0, this, &mMarkerAdjust);
    list->addField("UnitList", P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
    ZrProperty* units = addAccessor(list, "mpUnitList", P::TYPE_CLASSREF,
                                    P::ATTR_READONLY | P::ATTR_REFERENCE | P::ATTR_ARRAY, this,
                                    P::fn(&getUnitListValue), P::fn(&setUnitListValue), P::fn(&getUnitListCount));
    if (units) units->mpResize = P::fn(&resizeUnitList);
    constexpr uint16_t kInfo = P::ATTR_READONLY | P::ATTR_NOSTORE;
    list->addField("mbDemoScheduler", P::TYPE_BOOL, kInfo, this, &mbDemoScheduler);
    list->addField("mbDemoParent", P::TYPE_BOOL, kInfo, this, &mbDemoParent);
    list->addField("mbScrScheduler", P::TYPE_BOOL, kInfo, this, &mbScrScheduler);
    list->addField("mbScrParent", P::TYPE_BOOL, kInfo, this, &mbScrParent);
}

// --- the schedule and its tracks -----------------------------------------------------------

void uScheduler::setResource(rScheduler* schedule) {
    if (schedule != mpScheduler) {
        if (schedule) schedule->addRef();
        if (mpScheduler) mpScheduler->release();
        mpScheduler = schedule;
    }
    if (mpScheduler) {
        if (mbDemoParent) {
            mbDemoScheduler = true;
        } else if (mbScrParent) {
            mbScrScheduler = true;
        } else {
            mbDemoScheduler = std::strstr(mpScheduler->getPath(), "demo\\") != nullptr;
            mbScrScheduler = std::strstr(mpScheduler->getPath(), "scr\\st") != nullptr;
        }
    }
    mFrame = 0.0f;
    mPrevFrame = -1.0f;
    rebuildTracks();
}

void uScheduler::rebuildTracks() {
    clearTracks(true);
    if (!mpScheduler) return;
    const uint32_t n = mpScheduler->getTrackCount();
    if (n == 0) return;
    mpTracks = static_cast<Track*>(ZrDTI::allocateClass(DTI, sizeof(Track) * n, 16));
    if (!mpTracks) return;
    uint32_t units = 0;
    for (uint32_t i = 0; i < n; ++i) {
        Track* t = ::new (&mpTracks[i]) Track();
        t->mpDef = mpScheduler->getTrack(i);
        t->mCursor = t->mpDef->mKind & 0xFF;
        if (t->mpDef->mKind == rScheduler::KIND_UNIT) ++units;
    }
    mTrackNum = n;
    if (units == 0) return;
    mpUnitTracks = static_cast<UnitTrack*>(ZrDTI::allocateClass(DTI, sizeof(UnitTrack) * units, 16));
    if (!mpUnitTracks) {
        // Without their weak pointers the unit tracks cannot hold units.
        for (uint32_t i = 0; i < n; ++i) {
            if (mpTracks[i].mpDef->mKind == rScheduler::KIND_UNIT) mpTracks[i].mpDef = nullptr;
        }
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        if (mpTracks[i].mpDef->mKind != rScheduler::KIND_UNIT) continue;
        UnitTrack* u = ::new (&mpUnitTracks[mUnitTrackNum++]) UnitTrack{&mpTracks[i], {}};
        mpTracks[i].mpUnit = &u->mWatch;
    }
}

void uScheduler::clearTracks(bool force) {
    if (mpTracks) {
        if (mbKillUnits || force) {
            for (uint32_t i = 0; i < mUnitTrackNum; ++i) {
                const Track* t = mpUnitTracks[i].mpTrack;
                if (t->mpDef && t->mpUnit->mpUnit) t->mpUnit->mpUnit->die();
            }
        }
        for (uint32_t i = 0; i < mTrackNum; ++i) mpTracks[i].~Track();
        ZrDTI::freeClass(DTI, mpTracks);
        mpTracks = nullptr;
    }
    mTrackNum = 0;
    if (mpUnitTracks) {
        for (uint32_t i = 0; i < mUnitTrackNum; ++i) mpUnitTracks[i].~UnitTrack();
        ZrDTI::freeClass(DTI, mpUnitTracks);
        mpUnitTracks = nullptr;
    }
    mUnitTrackNum = 0;
}

ZrObject* uScheduler::getTrackObject(uint32_t index) const {
    if (index >= mTrackNum) return nullptr;
    const Track& t = mpTracks[index];
    return t.mpUnit ? t.mpUnit->mpUnit : t.mpObject;
}

cUnit* uScheduler::getTrackUnit(uint32_t index) const {
    return index < mUnitTrackNum ? mpUnitTracks[index].mWatch.mpUnit : nullptr;
}

void uScheduler::setTrackUnit(cUnit* unit, uint32_t index) {
    if (index < mUnitTrackNum) mpUnitTracks[index].mWatch.mpUnit = unit;
}

int32_t uScheduler::findTrack(const ZrDTI* dti, const char* name) const {
    for (uint32_t i = 0; i < mUnitTrackNum; ++i) {
        const Def* def = mpUnitTracks[i].mpTrack->mpDef;
        if (!def || !def->mpClass || !def->mpClass->isKindOf(dti)) continue;
        if (std::strcmp(def->mpName ? def->mpName : "", name ? name : "") == 0) return int32_t(i);
    }
    return -1;
}

// --- frames -------------------------------------------------------------------------------

bool uScheduler::setPause(bool pause) {
    if (pause != mPause) {
        mPause = pause;
        mPrevFrame = mFrame - 1.0f;
    }
    return pause;
}

uint32_t uScheduler::getFrame() const { return static_cast<uint32_t>(ZrMath::truncToInt64(mFrame)); }

void uScheduler::setFrame(uint32_t frame) {
    if (mpScheduler) mFrame = static_cast<float>(frame);
}

uint32_t uScheduler::getNextFrame() const {
    return static_cast<uint32_t>(ZrMath::truncToInt64(mFrame + mSpeed * mDeltaTime));
}

// --- markers ------------------------------------------------------------------------------

const rScheduler::Track* uScheduler::getMarkers() const {
    const Def* markers = mpScheduler ? mpScheduler->getMarkerTrack() : nullptr;
    return markers && markers->mKeyNum > 0 ? markers : nullptr;
}

uint32_t uScheduler::getMarkerNo() const {
    const Def* markers = mpScheduler ? mpScheduler->getMarkerTrack() : nullptr;
    if (!markers) return 0;
    if (markers->mKeyNum == 0) return 0xFFFFFFFF;
    const int64_t frame = ZrMath::truncToInt64(mFrame);
    uint32_t no = 0;
    for (uint32_t i = 0; i < markers->mKeyNum && markers->getKeyFrame(i) <= frame; ++i) no = i;
    return no;
}

void uScheduler::setMarkerNo(uint32_t no) {
    if (const Def* markers = getMarkers())
        mFrame = static_cast<float>(markers->getKeyFrame(no < markers->mKeyNum ? no : markers->mKeyNum - 1));
}

float uScheduler::getMarkerFrame() const {
    if (!mpScheduler) return 0.0f;
    const Def* markers = getMarkers();
    if (!markers) return mFrame;
    return mFrame - static_cast<float>(markers->getKeyFrame(getMarkerNo()));
}

void uScheduler::setMarkerFrame(float frame) {
    const Def* markers = getMarkers();
    if (!markers) return;
    const uint32_t no = getMarkerNo();
    const float a = static_cast<float>(markers->getKeyFrame(no));
    const float b = static_cast<float>(no + 1 < markers->mKeyNum ? markers->getKeyFrame(no + 1) : getLength());
    float f = a + frame;
    if (f > b - 1.0f) f = b - 1.0f;
    if (f < a) f = a;
    mFrame = f;
}

// --- playing ------------------------------------------------------------------------------

void uScheduler::die() {
    cUnit::die();
    if (!hasFlag(BE_FIX)) clearTracks(false);
}

void uScheduler::move() {
    if (!mpScheduler) return;
    mFloorFrame = mpScheduler->isFloorFrame();
    if (mPrevFrame == mFrame) {
        runTracks(false);
    } else {
        runTracks(true);
        mPrevFrame = mFrame;
    }
    if (!mPause) mFrame += mSpeed * mDeltaTime;

    const float length = static_cast<float>(getLength());
    if (mSpeed < 0.0f && mFrame < 0.0f) {
        mFrame = mLoop ? length : 0.0f;
    } else if (mFrame >= length) {
        if (mLoop) {
            mFrame = 0.0f;
            mPrevFrame = -1.0f;
        } else {
            mFrame = length;
        }
    }
}

void uScheduler::runTracks(bool advanced) {
    if (!mpScheduler || !mpTracks) return;
    float f = mFrame;
    float p = mPrevFrame;
    if (mFloorFrame) {
        f = std::floor(f);
        p = std::floor(p);
    }
    if (mMarkerAdjust) {
        // A frame just before a marker is held at its whole frame, so that the marker's own
        // frame is not evaluated early.
        if (const Def* markers = getMarkers()) {
            const float next = std::floor(f) + 1.0f;
            for (uint32_t i = 0; i < markers->mKeyNum; ++i) {
                const float m = static_cast<float>(markers->getKeyFrame(i));
                if (m > next) break;
                if (m == next) {
                    f = std::floor(f);
                    break;
                }
            }
        }
    }
    const int32_t n = ZrMath::truncToInt(f);

    for (uint32_t i = 0; i < mTrackNum; ++i) {
        Track& t = mpTracks[i];
        const Def* def = t.mpDef;
        if (!def) continue;
        const uint32_t kind = def->mKind;
        if (kind == rScheduler::KIND_UNIT) {
            runUnitTrack(t);
            continue;
        }
        if (kind == rScheduler::KIND_SYSTEM) {
            runSystemTrack(t);
            continue;
        }
        if (kind < rScheduler::KIND_OBJECT || kind > rScheduler::KIND_MATRIX44) continue;
        ZrObject* target = getTrackObject(def->mLine);
        if (kind == rScheduler::KIND_OBJECT) {
            if (target && target != t.mEntry.mpOwner && !bindEntry(t, target)) {
                t.mpDef = nullptr;
                continue;
            }
            // Without a target the stored entry's owner may be gone: it is not read.
            t.mpObject = target ? t.mEntry.getObject() : nullptr;
            continue;
        }
        if (!target) continue;
        if (target != t.mpObject) {
            if (!bindEntry(t, target)) {
                t.mpDef = nullptr;
                continue;
            }
            t.mpObject = target;
        }
        if (advanced) evaluateTrack(t, n, f, p);
    }
}

bool uScheduler::bindEntry(Track& t, ZrObject* target) {
    ZrPropertyList list;
    target->createProperty(&list);
    const char* name = t.mpDef->mpName ? t.mpDef->mpName : "";
    ZrProperty* entry = list.findTyped(t.mpDef->mPropertyType, name);
    if (!entry) entry = list.find(name);
    if (!entry) return false;
    t.mEntry = *entry;
    t.mEntry.mpNewer = t.mEntry.mpOlder = nullptr;
    if (t.mEntry.isArray()) t.mEntry.mIndex = t.mpDef->mElement;
    return true;
}

void uScheduler::markNewUnit(cUnit* unit) const {
    const ZrDTI* model = uBaseModel::findRecord();
    if (mbDemoScheduler && model && unit->isKindOf(model)) {
        static_cast<uBaseModel*>(unit)->setMaxLightNum(8);
    } else if (mbScrScheduler && std::strcmp(unit->getDTI()->getName(), "uKaldoModel") == 0) {
        // The game's model class is a model unit; the test by name keeps the game out of here.
        if (model && unit->isKindOf(model)) static_cast<uBaseModel*>(unit)->mIgnoreMotionBlur = true;
    } else if (unit->isKindOf(&uScheduler::DTI)) {
        uScheduler* child = static_cast<uScheduler*>(unit);
        child->mbDemoParent = mbDemoScheduler;
        child->mbScrParent = mbScrScheduler;
    }
}

void uScheduler::runUnitTrack(Track& t) {
    const Def* def = t.mpDef;
    if (!def->mpClass) return;
    sUnit* units = sUnit::getInstance();
    cUnit* unit = t.mpUnit->mpUnit;
    if (!unit || !unit->isAlive()) {
        unit = static_cast<cUnit*>(def->mpClass->newInstance());
        if (!unit) {
            t.mpDef = nullptr;
            return;
        }
        markNewUnit(unit);
        // A unit that reaches no line would never be deleted by the unit system.
        if (!units || !units->addUnit(def->mLine, unit, 0)) {
            delete unit;
            t.mpDef = nullptr;
            return;
        }
        if (def->mGroupMask != 0) units->setUnitGroup(unit, def->mGroupMask);
        t.mpUnit->mpUnit = unit;
    }
    unit->setFlag(BE_DRAW_ENABLE, hasFlag(BE_DRAW_ENABLE));
    if (units && unit->getMoveLine() != def->mLine) {
        units->removeUnit(unit);
        units->addUnit(def->mLine, unit, 0);
    }
    if (units && def->mGroupMask != 0) units->setUnitGroup(unit, def->mGroupMask);
}

void uScheduler::runSystemTrack(Track& t) {
    if (!t.mpDef->mpClass || t.mpObject) return;
    sMain* main = sMain::getInstance();
    if (main) {
        ZrPropertyList list;
        main->createProperty(&list);
        for (ZrProperty* e = list.getTail(); e; e = e->mpNewer) {
            if (e->mType != P::TYPE_CLASSREF) continue;
            ZrObject* object = e->getObject();
            if (object && object->isKindOf(t.mpDef->mpClass)) {
                t.mpObject = object;
                return;
            }
        }
    }
    t.mpDef = nullptr;
}

void uScheduler::evaluateTrack(Track& t, int32_t n, float f, float p) {
    const Def& def = *t.mpDef;
    if (def.mKeyNum == 0) return;
    // Resume the key search where the last one ended, unless time went backwards.
    uint32_t h = t.getKey();
    if (h >= def.mKeyNum || int64_t(def.getKeyFrame(h)) > n) h = 0;
    while (h + 1 < def.mKeyNum && int64_t(def.getKeyFrame(h + 1)) <= n) ++h;
    t.mCursor = (t.mCursor & 0xFF) | (h << 8);

    const uint32_t mode = def.getKeyMode(h);
    const uint32_t k = def.getKeyFrame(h);
    const float kf = static_cast<float>(k);
    if (mode == rScheduler::MODE_TRIGGER && !((p < kf && kf <= f) || kf == f)) return;
    if (kf > mFrame) return;

    ZrProperty& e = t.mEntry;
    // An element the indexed member does not have is not written.
    if (e.isArray() && e.mIndex >= e.getCount()) return;
    const bool linear = mode == rScheduler::MODE_LINEAR || mode == rScheduler::MODE_SPLINE;
    const bool offset = mode == rScheduler::MODE_OFFSET || mode == rScheduler::MODE_OFFSET2;
    const bool next = h + 1 < def.mKeyNum;
    switch (def.mKind) {
    case rScheduler::KIND_S32: {
        const int32_t v = value<int32_t>(def, h);
        if (mode > rScheduler::MODE_SPLINE) return;
        if (offset) {
            e.setInteger(static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(n - int32_t(k))));
        } else if (linear && next) {
            const float t1 = (f - kf) / (static_cast<float>(def.getKeyFrame(h + 1)) - kf);
            const float x = (1.0f - t1) * static_cast<float>(v) + t1 * static_cast<float>(value<int32_t>(def, h + 1));
            e.setInteger(ZrMath::truncToInt(x));
        } else {
            e.setInteger(v);
        }
        break;
    }
    case rScheduler::KIND_S64: {
        const int64_t v = value<int64_t>(def, h);
        if (mode > rScheduler::MODE_SPLINE) return;
        if (offset) {
            e.setU64(static_cast<uint64_t>(v) + static_cast<uint64_t>(int64_t(n) - int64_t(k)));
        } else if (linear && next) {
            const double t1 = (double(f) - k) / (double(def.getKeyFrame(h + 1)) - k);
            const double x = (1.0 - t1) * double(v) + t1 * double(value<int64_t>(def, h + 1));
            e.setU64(static_cast<uint64_t>(ZrMath::truncToInt64(x)));
        } else {
            e.setU64(static_cast<uint64_t>(v));
        }
        break;
    }
    case rScheduler::KIND_VECTOR4: {
        ZrVector4 v;
        for (uint32_t i = 0; i < 4; ++i) v[int(i)] = interpolate<float>(def, h, mode, f, i);
        e.setVector4(v);
        break;
    }
    case rScheduler::KIND_F32: e.setFloat(interpolate<float>(def, h, mode, f, 0)); break;
    case rScheduler::KIND_F64: e.setF64(interpolate<double>(def, h, mode, double(f), 0)); break;
    case rScheduler::KIND_MATRIX44: {
        ZrMatrix44 m;
        // Offsets and splines hold the key's matrix; only linear keys blend.
        const uint32_t matrixMode = mode == rScheduler::MODE_LINEAR ? mode : rScheduler::MODE_STEP;
        for (uint32_t i = 0; i < 16; ++i) m.m[i / 4][i % 4] = interpolate<float>(def, h, matrixMode, f, i);
        e.setMatrix44(m);
        break;
    }
    case rScheduler::KIND_BOOL: e.setU8(value<uint8_t>(def, h) & 1); break;
    case rScheduler::KIND_OBJECT_REF: {
        const uint32_t index = value<uint32_t>(def, h);
        e.setObject(index == 0 ? nullptr : getTrackObject(index));
        break;
    }
    case rScheduler::KIND_RESOURCE: {
        cResource* r = def.mppRefs ? static_cast<cResource*>(const_cast<void*>(def.mppRefs[h])) : nullptr;
        ZrObject* current = e.getObject();
        if (current == r) break;
        if (e.isAccessor()) {
            e.setObject(r);
            break;
        }
        // A field holds a reference of its own.
        if (current && current->isKindOf(&cResource::DTI)) static_cast<cResource*>(current)->release();
        if (r) r->addRef();
        e.setObject(r);
        break;
    }
    case rScheduler::KIND_STRING: {
        const char* text = def.mppRefs ? static_cast<const char*>(def.mppRefs[h]) : nullptr;
        const ZrString s(text ? text : "");
        e.setString(s);
        break;
    }
    case rScheduler::KIND_EVENT:
        e.setCount(value<uint32_t>(def, h));
        e.invokeEvent();
        break;
    default: break;
    }
}
