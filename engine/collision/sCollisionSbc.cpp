#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/sCollisionSbcBP.h"
#include "engine/core/ZrAllocator.h"

#include <new>

// ---- mesh and part objects ----------------------------------------------------------

sCollision::SbcPart::SbcPart() {
    for (uint32_t t = 0; t < 2; ++t)
        for (uint32_t i = 0; i < 3; ++i) mpMatrix[t][i] = &mMatrixStore[t][i];
}

sCollision::Sbc::~Sbc() {
    releaseResource();
}

void sCollision::Sbc::resetMatrices() {
    for (uint32_t t = 0; t < 2; ++t)
        for (uint32_t i = 0; i < 3; ++i) {
            mMatrixStore[t][i] = ZrMatrix44::identity();
            mpMatrix[t][i] = &mMatrixStore[t][i];
        }
    mbHasMatrix = 0;
    mbMatrixFlag = 1;
}

bool sCollision::Sbc::bind(rCollision* resource) {
    releaseResource();
    if (!resource) return false;
    const uint32_t n = resource->mHeader.mPartsNum;
    if (n) {
        mpParts = new (std::nothrow) SbcPart[n];
        if (!mpParts) return false;
        for (uint32_t i = 0; i < n; ++i) {
            mpParts[i].mIndex = i;
            mpParts[i].mpSbc = this;
        }
    }
    mPartNum = n;
    mpResource = resource;
    mbHasParts = 0;
    return true;
}

void sCollision::Sbc::releaseResource() {
    if (mpResource) mpResource->release();
    mpResource = nullptr;
    delete[] mpParts;
    mpParts = nullptr;
    mPartNum = 0;
    mbHasParts = 0;
    mMovedPartNum = 0;
    resetMatrices();
}

// ---- table --------------------------------------------------------------------------

sCollision::Sbc* sCollision::getSbc(int32_t handle) const {
    if (handle < 0 || static_cast<uint32_t>(handle) >= mSbcNum) return nullptr;
    return mpSbcArray[handle];
}

rCollision* sCollision::getSbcResource(int32_t handle) const {
    const Sbc* s = getSbc(handle);
    return s ? s->mpResource : nullptr;
}

bool sCollision::growTable() {
    ZrAllocator* heap = ZrDTI::getAllocator(&sCollision::DTI);
    const uint32_t capacity = mSbcCapacity + 16;
    auto** data = static_cast<Sbc**>(heap->allocate(capacity * sizeof(Sbc*), 16));
    if (!data) return false;
    for (uint32_t i = 0; i < capacity; ++i) data[i] = i < mSbcNum ? mpSbcArray[i] : nullptr;
    if (mpSbcArray) heap->free(mpSbcArray);
    mpSbcArray = data;
    mSbcCapacity = capacity;
    return true;
}

int32_t sCollision::registSbc(rCollision* resource, uint32_t kindMask, uint32_t group, bool force,
                              uint32_t userValue, bool partsStartMoved) {
    if (!resource) return -1;
    if (!force)
        for (uint32_t i = 0; i < mSbcNum; ++i)
            if (mpSbcArray[i] && mpSbcArray[i]->mpResource == resource) return static_cast<int32_t>(i);
    uint32_t slot = mSbcNum;
    for (uint32_t i = 0; i < mSbcNum; ++i)
        if (!mpSbcArray[i] || !mpSbcArray[i]->mpResource) {
            slot = i;
            break;
        }
    if (slot == mSbcNum) {
        if (mSbcNum == mSbcCapacity && !growTable()) return -1;
        ++mSbcNum;
    }
    Sbc* s = mpSbcArray[slot];
    if (!s) {
        s = new (std::nothrow) Sbc;
        if (!s) {
            if (slot == mSbcNum - 1) --mSbcNum;
            return -1;
        }
        mpSbcArray[slot] = s;
    }
    s->mKindMask = kindMask;
    s->mHandle = static_cast<int32_t>(slot);
    s->mGroup = static_cast<uint8_t>(group & 31);
    if (!s->bind(resource)) return -1;
    resource->addRef();
    ++s->mRefCount;
    s->mbEnable = 1;
    s->mbMoveSwitch = 1;
    s->mbPartsStartMoved = partsStartMoved ? 1 : 0;
    s->mUserValue = userValue;
    mbCleared = 0;
    ZrAABB box;
    if (!s->mpLeaf && cSbcArrayBP::getResourceAABB(*s, &box)) mpSbcBP->insertSbc(*s, -1, box);
    if (partsStartMoved) {
        const ZrMatrix44 identity = ZrMatrix44::identity();
        for (uint32_t p = 0; p < s->mPartNum; ++p) mpSbcBP->applyPartsMove({s, p, identity, 1});
    }
    return static_cast<int32_t>(slot);
}

void sCollision::dropSbcLeaves(Sbc& sbc) {
    mpSbcBP->removeSbc(sbc);
    for (uint32_t p = 0; p < sbc.mPartNum; ++p) mpSbcBP->removePart(sbc.mpParts[p]);
    sbc.mMovedPartNum = 0;
}

void sCollision::releaseSbc(int32_t handle) {
    Sbc* s = getSbc(handle);
    if (!s || !s->mpResource) return;
    if (s->mRefCount > 1) {
        --s->mRefCount;
        return;
    }
    s->mRefCount = 0;
    dropSbcLeaves(*s);
    s->releaseResource();
}

bool sCollision::reserveRegistSbc(rCollision* resource, uint32_t* handleOut, uint32_t typeValue, uint8_t group) {
    if (!resource) return false;
    return appendReserve(mRegistList, RESERVE_REGIST, cSbcRegistReserveInfo(resource, handleOut, typeValue, group));
}

void sCollision::applyRegist(const cSbcRegistReserveInfo& r) {
    const int32_t h = registSbc(r.mpResource, r.mKind, r.mGroup, false, 0, false);
    if (r.mpHandleOut) *r.mpHandleOut = static_cast<uint32_t>(h);
}

void sCollision::setSbcMoveSwitch(int32_t handle, bool value) {
    if (Sbc* s = getSbc(handle)) s->mbMoveSwitch = value ? 1 : 0;
}

void sCollision::setSbcGroupMask(int32_t handle, uint32_t mask) {
    Sbc* s = getSbc(handle);
    if (!s) return;
    uint32_t index = 0;
    while (index < 31 && mask && !((mask >> index) & 1)) ++index;
    const uint8_t old = s->mGroup;
    s->mGroup = static_cast<uint8_t>(mask ? index : 0);
    // The leaves still lie in the old group's trees: moved by the old index.
    const uint8_t now = s->mGroup;
    s->mGroup = old;
    mpSbcBP->changeGroup(*s, old, now);
    s->mGroup = now;
}

void sCollision::setSbcEnable(int32_t handle, bool value) {
    if (Sbc* s = getSbc(handle)) s->mbEnable = value ? 1 : 0;
}
uint8_t sCollision::isSbcEnable(int32_t handle) const {
    const Sbc* s = getSbc(handle);
    return s ? s->mbEnable : 0;
}
void sCollision::setSbcKind(int32_t handle, uint32_t kind) {
    if (Sbc* s = getSbc(handle)) s->mKindMask = kind;
}
uint32_t sCollision::getSbcKind(int32_t handle) const {
    const Sbc* s = getSbc(handle);
    return s ? s->mKindMask : 0;
}
uint32_t sCollision::getSbcValue(int32_t handle) const {
    const Sbc* s = getSbc(handle);
    return s ? s->mGroupBits : 0;
}
uint8_t sCollision::getSbcGroup(int32_t handle) const {
    const Sbc* s = getSbc(handle);
    return s ? s->mGroup : 0;
}
void sCollision::setSbcOwner(void* owner, int32_t handle) {
    if (Sbc* s = getSbc(handle)) s->mpOwner = owner;
}
void sCollision::setSbcParam(uint32_t value, int32_t handle) {
    if (Sbc* s = getSbc(handle)) s->mParam = value;
}
void sCollision::setPartFlag(int32_t handle, uint32_t part, uint32_t value) {
    Sbc* s = getSbc(handle);
    if (s && part < s->mPartNum) {
        s->mpParts[part].mFlag = value;
        s->mpParts[part].mbMovable = value ? 1 : 0;
    }
}

int32_t sCollision::findPart(const Sbc* sbc, int32_t partsId, uint32_t from) const {
    if (!sbc || !sbc->mpResource) return -1;
    const uint32_t n = sbc->mPartNum < sbc->mpResource->mHeader.mPartsNum ? sbc->mPartNum
                                                                           : sbc->mpResource->mHeader.mPartsNum;
    for (uint32_t i = from; i < n; ++i)
        if (sbc->mpResource->mpParts[i].mPartsId == partsId) return static_cast<int32_t>(i);
    return -1;
}

void sCollision::setSbcPartsFlag(int32_t handle, int32_t partsId, uint32_t value) {
    Sbc* s = getSbc(handle);
    for (int32_t p = findPart(s, partsId, 0); p >= 0; p = findPart(s, partsId, static_cast<uint32_t>(p) + 1))
        setPartFlag(handle, static_cast<uint32_t>(p), value);
}

bool sCollision::getPartMatrix(int32_t handle, int32_t partsId, ZrMatrix44* out) const {
    const Sbc* s = getSbc(handle);
    const int32_t p = findPart(s, partsId, 0);
    if (p < 0) return false;
    *out = *s->mpParts[p].mpMatrix[0][0];
    return true;
}

bool sCollision::getPartWorldMatrix(int32_t handle, int32_t partsId, ZrMatrix44* out) const {
    const Sbc* s = getSbc(handle);
    const int32_t p = findPart(s, partsId, 0);
    if (p < 0) return false;
    *out = *s->mpParts[p].mpMatrix[1][2] * *s->mpParts[p].mpMatrix[0][0];
    return true;
}

// ---- request records -------------------------------------------------------------------

bool sCollision::cSbcMoveReserveInfo::setup(Sbc* sbc, uint32_t part, const ZrMatrix44& matrix, uint32_t stillHint) {
    ZrAABB box;
    if (!sbc || !sbc->mpResource || !sbc->mbMoveSwitch || part >= sbc->mPartNum ||
        !sbc->mpParts[part].mbMovable || !sbc->mpParts[part].getLocalAABB(&box))
        return false;
    mpSbc = sbc;
    mPart = part;
    mMatrix = matrix;
    mFlag = stillHint;
    return true;
}

bool sCollision::cSbcMoveResetReserveInfo::setup(Sbc* sbc, uint32_t part) {
    if (!sbc || part >= sbc->mPartNum || !sbc->mpParts[part].mbHasMatrix) return false;
    mpSbc = sbc;
    mPart = part;
    return true;
}

bool sCollision::cSbcMoveReserveInfoAll::setup(Sbc* sbc, const ZrMatrix44& matrix, uint32_t stillHint) {
    if (!sbc || !sbc->mpResource || !sbc->mbMoveSwitch) return false;
    mpSbc = sbc;
    mMatrix = matrix;
    mFlag = stillHint;
    return true;
}

sCollision::cSbcRegistReserveInfo::cSbcRegistReserveInfo(rCollision* resource, uint32_t* handleOut,
                                                         uint32_t typeValue, uint8_t group)
    : mpResource(resource), mpHandleOut(handleOut), mKind(typeValue), mGroup(group) {
    if (mpResource) mpResource->addRef();
}

sCollision::cSbcRegistReserveInfo::cSbcRegistReserveInfo(const cSbcRegistReserveInfo& o)
    : mpResource(o.mpResource), mpHandleOut(o.mpHandleOut), mKind(o.mKind), mGroup(o.mGroup) {
    if (mpResource) mpResource->addRef();
}

sCollision::cSbcRegistReserveInfo& sCollision::cSbcRegistReserveInfo::operator=(const cSbcRegistReserveInfo& o) {
    if (this == &o) return *this;
    if (o.mpResource) o.mpResource->addRef();
    if (mpResource) mpResource->release();
    mpResource = o.mpResource;
    mpHandleOut = o.mpHandleOut;
    mKind = o.mKind;
    mGroup = o.mGroup;
    return *this;
}

sCollision::cSbcRegistReserveInfo::~cSbcRegistReserveInfo() {
    if (mpResource) mpResource->release();
}

// ---- applying moves -------------------------------------------------------------------

void sCollision::applyPartMove(const cSbcMoveReserveInfo& r) {
    mpSbcBP->applyPartsMove(r);
}

void sCollision::applyPartMoveReset(const cSbcMoveResetReserveInfo& r) {
    mpSbcBP->applyPartsMoveReset(r);
}

void sCollision::applySbcMove(const cSbcMoveReserveInfoAll& r) {
    mpSbcBP->applyMove(r);
}

void sCollision::applySbcMoveReset(const cSbcMoveResetReserveInfoAll& r) {
    mpSbcBP->applyMoveReset(r);
}

bool sCollision::movePartNow(int32_t handle, uint32_t part, const ZrMatrix44* matrix, uint32_t flag) {
    Sbc* s = getSbc(handle);
    if (matrix) {
        cSbcMoveReserveInfo rec;
        if (!rec.setup(s, part, *matrix, flag)) return false;
        applyPartMove(rec);
    } else {
        cSbcMoveResetReserveInfo rec;
        if (!rec.setup(s, part)) return false;
        applyPartMoveReset(rec);
    }
    return true;
}

bool sCollision::movePartsNow(int32_t handle, int32_t partsId, const ZrMatrix44* matrix, uint32_t flag) {
    Sbc* s = getSbc(handle);
    bool ok = true;
    for (int32_t p = findPart(s, partsId, 0); p >= 0; p = findPart(s, partsId, static_cast<uint32_t>(p) + 1))
        ok = movePartNow(handle, static_cast<uint32_t>(p), matrix, flag) && ok;
    return ok;
}

bool sCollision::moveSbcNow(int32_t handle, const ZrMatrix44* matrix, uint32_t flag) {
    Sbc* s = getSbc(handle);
    if (!s || !s->mpResource) return false;
    if (matrix) {
        cSbcMoveReserveInfoAll rec;
        if (!rec.setup(s, *matrix, flag)) return false;
        applySbcMove(rec);
    } else {
        applySbcMoveReset({s});
    }
    return true;
}

// ---- reservations -------------------------------------------------------------------

template <typename T>
bool sCollision::appendReserve(cReserveList<T> (&lists)[THREAD_MAX], ReserveKind kind, const T& rec) {
    const uint32_t t = getThreadIndex();
    const bool shared = t == SHARED_SLOT;
    if (shared) mSharedSlotLock.enter();
    const bool ok = lists[t].push(rec);
    if (shared) mSharedSlotLock.leave();
    if (ok) mPending[kind].fetch_add(1);
    return ok;
}

ZrMatrix44 sCollision::makeMatrix(const ZrVector3& pos, const ZrQuaternion& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return ZrMatrix44({1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0},
                      {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0},
                      {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0},
                      {pos.x, pos.y, pos.z, 1});
}

bool sCollision::reservePartMove(int32_t handle, uint32_t part, const ZrMatrix44& matrix, uint32_t flag) {
    cSbcMoveReserveInfo rec;
    if (!rec.setup(getSbc(handle), part, matrix, flag)) return false;
    return appendReserve(mPartMoveList, RESERVE_PART_MOVE, rec);
}

bool sCollision::reservePartMove(int32_t handle, uint32_t part, const ZrVector3& position,
                                 const ZrQuaternion& rotation, uint32_t flag) {
    return reservePartMove(handle, part, makeMatrix(position, rotation), flag);
}

bool sCollision::reservePartsMove(int32_t handle, int32_t partsId, const ZrMatrix44& matrix, uint32_t flag) {
    Sbc* s = getSbc(handle);
    bool ok = true;
    for (int32_t p = findPart(s, partsId, 0); p >= 0; p = findPart(s, partsId, static_cast<uint32_t>(p) + 1))
        ok = reservePartMove(handle, static_cast<uint32_t>(p), matrix, flag) && ok;
    return ok;
}

bool sCollision::reservePartMoveReset(int32_t handle, uint32_t part) {
    cSbcMoveResetReserveInfo rec;
    if (!rec.setup(getSbc(handle), part)) return false;
    return appendReserve(mPartMoveResetList, RESERVE_PART_MOVE_RESET, rec);
}

bool sCollision::reserveSbcMove(int32_t handle, const ZrMatrix44& matrix, uint32_t flag) {
    cSbcMoveReserveInfoAll rec;
    if (!rec.setup(getSbc(handle), matrix, flag)) return false;
    return appendReserve(mSbcMoveList, RESERVE_SBC_MOVE, rec);
}

bool sCollision::reserveSbcMove(int32_t handle, const ZrVector3& position, const ZrQuaternion& rotation,
                                uint32_t flag) {
    return reserveSbcMove(handle, makeMatrix(position, rotation), flag);
}

bool sCollision::reserveSbcMoveReset(int32_t handle) {
    Sbc* s = getSbc(handle);
    if (!s || !s->mpResource) return false;
    return appendReserve(mSbcMoveResetList, RESERVE_SBC_MOVE_RESET, cSbcMoveResetReserveInfoAll{s});
}

void sCollision::reserveReleaseSbc(int32_t handle) {
    Sbc* s = getSbc(handle);
    if (!s) return;
    s->mbEnable = 0;
    appendReserve(mReleaseList, RESERVE_RELEASE, static_cast<uint32_t>(handle));
}

uint32_t sCollision::getReserveCapacity(ReserveKind kind, uint32_t slot) const {
    if (slot >= THREAD_MAX) return 0;
    switch (kind) {
    case RESERVE_PART_MOVE: return mPartMoveList[slot].mCapacity;
    case RESERVE_PART_MOVE_RESET: return mPartMoveResetList[slot].mCapacity;
    case RESERVE_REGIST: return mRegistList[slot].mCapacity;
    case RESERVE_RELEASE: return mReleaseList[slot].mCapacity;
    case RESERVE_SBC_MOVE: return mSbcMoveList[slot].mCapacity;
    case RESERVE_SBC_MOVE_RESET: return mSbcMoveResetList[slot].mCapacity;
    default: return 0;
    }
}

void sCollision::applyReservations() {
    auto run = [this](auto& lists, ReserveKind kind, auto apply) {
        if (mPending[kind].load() == 0) return;
        for (uint32_t t = 0; t < THREAD_MAX; ++t) {
            for (uint32_t i = 0; i < lists[t].mCount; ++i) apply(lists[t].mpData[i]);
            lists[t].clear();
        }
        mPending[kind].store(0);
    };
    run(mPartMoveList, RESERVE_PART_MOVE, [this](const cSbcMoveReserveInfo& r) { applyPartMove(r); });
    run(mSbcMoveList, RESERVE_SBC_MOVE, [this](const cSbcMoveReserveInfoAll& r) { applySbcMove(r); });
    run(mPartMoveResetList, RESERVE_PART_MOVE_RESET,
        [this](const cSbcMoveResetReserveInfo& r) { applyPartMoveReset(r); });
    run(mSbcMoveResetList, RESERVE_SBC_MOVE_RESET,
        [this](const cSbcMoveResetReserveInfoAll& r) { applySbcMoveReset(r); });
    run(mReleaseList, RESERVE_RELEASE, [this](uint32_t h) { releaseSbc(static_cast<int32_t>(h)); });
    run(mRegistList, RESERVE_REGIST, [this](const cSbcRegistReserveInfo& r) { applyRegist(r); });
}
