#include "engine/collision/sCollision.h"
#include "engine/collision/sCollisionSbcBP.h"

#include "engine/app/sMain.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/physics/nPhysicsSystem.h"

#include <cmath>
#include <thread>

ZR_DTI_DEFINE(sCollision, cSystem, 0)
ZR_DTI_DEFINE(sCollision::cSystemInitializeParam, ZrObject, 0)

sCollision* sCollision::spInstance = nullptr;
const ZrMatrix44 sCollision::sIdentity = ZrMatrix44::identity();

namespace {

constexpr float DEG_TO_RAD = 0.017453292f;
constexpr uint32_t POOL_BUDGET = 0x20000;
constexpr uint32_t POOL_BLOCK_SIZE = 832;

uint8_t getShowModel(void*) { return 0; }
void setShowModel(void*, uint8_t) {}

}  // namespace

// ---- initialisation record ------------------------------------------------------

sCollision::cSystemInitializeParam::cSystemInitializeParam() {
    for (uint32_t g = 0; g < 32; ++g) {
        mGroupValue[0][g] = 3;
        for (uint32_t t = 1; t < 5; ++t) mGroupValue[t][g] = 0;
    }
}

// ---- block pool -------------------------------------------------------------------

bool sCollision::cBlockPool::create(ZrAllocator* allocator, uint32_t budget, uint32_t blockSize) {
    destroy();
    if (!allocator || blockSize == 0 || budget / blockSize == 0) return false;
    const uint32_t count = budget / blockSize;
    const uint32_t size = count * blockSize;
    auto* storage = static_cast<uint8_t*>(allocator->allocate(size, 16));
    if (!storage) return false;
    auto* runs = static_cast<Run*>(allocator->allocate((count + 1) * sizeof(Run), 16));
    if (!runs) {
        allocator->free(storage);
        return false;
    }
    std::memset(storage, 0, size);
    std::memset(runs, 0, (count + 1) * sizeof(Run));
    runs[0].mLength = count;
    mpStorage = storage;
    mSize = size;
    mpRuns = runs;
    mpAllocator = allocator;
    mBlockSize = blockSize;
    mBlockCount = count;
    return true;
}

void sCollision::cBlockPool::destroy() {
    if (mpAllocator) {
        if (mpRuns) mpAllocator->free(mpRuns);
        if (mpStorage) mpAllocator->free(mpStorage);
    }
    mpRuns = nullptr;
    mpStorage = nullptr;
    mSize = mBlockSize = mBlockCount = 0;
    mpAllocator = nullptr;
}

void* sCollision::cBlockPool::allocate(uint32_t blocks) {
    if (!mpRuns || blocks == 0) return nullptr;
    mLock.enter();
    void* result = nullptr;
    for (uint32_t i = 0; i < mBlockCount;) {
        Run& r = mpRuns[i];
        const uint32_t length = r.mLength ? r.mLength : 1;
        if (r.mInUse != 1 && r.mLength >= blocks) {
            if (r.mLength > blocks) {
                Run& rest = mpRuns[i + blocks];
                rest.mLength = r.mLength - blocks;
                rest.mInUse = 0;
                rest.mFreeBytes = static_cast<uint16_t>(rest.mLength * mBlockSize);
            }
            r.mLength = blocks;
            r.mInUse = 1;
            r.mFreeBytes = static_cast<uint16_t>(blocks * mBlockSize);
            result = mpStorage + size_t(i) * mBlockSize;
            break;
        }
        i += length;
    }
    mLock.leave();
    return result;
}

void sCollision::cBlockPool::free(void* address) {
    if (!address || !mpRuns) return;
    auto* p = static_cast<uint8_t*>(address);
    if (p < mpStorage || p >= mpStorage + mSize) return;
    mLock.enter();
    const uint32_t i = static_cast<uint32_t>((p - mpStorage) / mBlockSize);
    Run& r = mpRuns[i];
    r.mInUse = 0;
    const uint64_t next = uint64_t(i) + r.mLength;
    if (r.mLength != 0 && next < mBlockCount && mpRuns[next].mInUse != 1) {
        r.mLength += mpRuns[next].mLength;
        r.mFreeBytes = static_cast<uint16_t>(r.mLength * mBlockSize);
    }
    mLock.leave();
}

sCollision::cBlockHandle::~cBlockHandle() {
    if (sCollision* sys = sCollision::getInstance()) sys->freeBlock(this);
}

void sCollision::freeBlock(cBlockHandle* handle) {
    if (!handle) return;
    mBlockPool.free(handle->mpRun);
    handle->mpRun = nullptr;
    handle->mSize = 0;
}

// ---- reservation lists ------------------------------------------------------------

template <typename T> bool sCollision::cReserveList<T>::reserve(uint32_t capacity) {
    if (capacity <= mCapacity) return true;
    ZrAllocator* heap = ZrDTI::getAllocator(&sCollision::DTI);
    auto* data = static_cast<T*>(heap->allocate(static_cast<uint32_t>(capacity * sizeof(T)), 16));
    if (!data) return false;
    for (uint32_t i = 0; i < mCount; ++i) {
        new (&data[i]) T(mpData[i]);
        mpData[i].~T();
    }
    if (mpData) heap->free(mpData);
    mpData = data;
    mCapacity = capacity;
    return true;
}

template <typename T> void sCollision::cReserveList<T>::release() {
    clear();
    if (mpData) ZrDTI::getAllocator(&sCollision::DTI)->free(mpData);
    mpData = nullptr;
    mCount = mCapacity = 0;
}

// Every list the system keeps, so that the other files of the system link against these.
template class sCollision::cReserveList<uint32_t>;
template class sCollision::cReserveList<sCollision::cSbcMoveReserveInfo>;
template class sCollision::cReserveList<sCollision::cSbcMoveReserveInfoAll>;
template class sCollision::cReserveList<sCollision::cSbcMoveResetReserveInfo>;
template class sCollision::cReserveList<sCollision::cSbcMoveResetReserveInfoAll>;
template class sCollision::cReserveList<sCollision::cSbcRegistReserveInfo>;

// ---- the system -------------------------------------------------------------------

sCollision::sCollision(const cSystemInitializeParam* param) {
    spInstance = this;
    const cSystemInitializeParam defaults;
    if (!param) param = &defaults;
    mbOwnLock = true;
    for (auto& p : mPending) p.store(0);
    setFloorAngle(45.0f);
    setWallAngle(80.0f);
    setCeilingAngle(-10.0f);
    cBVHCollision::initTraversalStacks();
    createCollider(param->mColliderCapacity);
    mpSbcBP = new cSbcArrayBP;
    mpSbcBP->setupTrees(*param);
    for (uint32_t t = 0; t < THREAD_MAX; ++t) {
        mThreadWork[0][t] = 0;
        mThreadWork[1][t] = 2;
        mThreadWork[2][t] = 0;
    }
    mTableSize = param->mTableSize;
    for (uint32_t t = 0; t < THREAD_MAX; ++t) {
        const uint32_t* cap = param->mReserveCapacity;
        mPartMoveList[t].reserve(cap[0]);
        mPartMoveResetList[t].reserve(cap[1]);
        mRegistList[t].reserve(cap[2]);
        mReleaseList[t].reserve(cap[3]);
        mSbcMoveList[t].reserve(cap[4]);
        mSbcMoveResetList[t].reserve(cap[5]);
    }
    if (!mBlockPool.create(ZrDTI::getAllocator(&sCollision::DTI), POOL_BUDGET, POOL_BLOCK_SIZE))
        ZrLog::print("sCollision: the query block pool could not be made\n");
    createScrollParts();
}

sCollision::~sCollision() {
    destroyScrollParts();
    releaseAll();
    destroyCollider();
    if (spInstance == this) spInstance = nullptr;
    for (uint32_t i = 0; i < mSbcNum; ++i) delete mpSbcArray[i];
    if (mpSbcArray) ZrDTI::getAllocator(&sCollision::DTI)->free(mpSbcArray);
    mpSbcArray = nullptr;
    mSbcNum = mSbcCapacity = 0;
    delete mpSbcBP;
    mpSbcBP = nullptr;
}

uint32_t sCollision::getThreadIndex() {
    if (sMain* m = sMain::getInstance()) {
        const int32_t job = m->getThreadNo();
        if (job >= 0 && job < 16) return static_cast<uint32_t>(job);
        const int32_t delay = m->getDelayThreadNo();
        if (delay >= 0 && delay < 8) return 16 + static_cast<uint32_t>(delay);
    }
    const int32_t worker = nPhysics::System::getWorkerIndex(std::this_thread::get_id());
    if (worker >= 0 && worker < 16) return 24 + static_cast<uint32_t>(worker);
    return SHARED_SLOT;
}

void sCollision::createProperty(ZrPropertyList* list) {
    using P = ZrProperty;
    list->addAccessor("Show Model", P::TYPE_BOOL, 0, this, &getShowModel, &setShowModel);
    list->addAccessor("Show Model Triangle", P::TYPE_BOOL, 0, this, &getShowModel, &setShowModel);
}

void sCollision::clear() {
    releaseAll();
    clearScrollParts();
    clearCollider();
}

void sCollision::beginFrame() {
    mbInFrame = 1;
    mbMoved = 0;
    beginColliderFrame();
    applyScrollReleases();
}

void sCollision::move() {
    const bool locked = mbStepLock != 0;
    if (locked) lock();
    updateScrollGeometry();
    applyReservations();
    updateSkinMeshes();
    runCollider();
    if (mbCountFrames) {
        ++mFrameCount;
        if (mFrameCount == ~uint64_t(0)) mFrameCount = 0;
    }
    mbInFrame = 0;
    mbMoved = 1;
    if (locked) unlock();
}

bool sCollision::isAttributeMatch(uint32_t mask, const uint32_t* attribute) const {
    const uint32_t a = *attribute;
    const uint32_t common = mask & a & 0x3FFFFFFFu;
    const bool sameInvert = ((mask ^ a) & 0x40000000u) == 0;
    return sameInvert ? common != 0 : common == 0;
}

void sCollision::releaseAll() {
    const bool locked = mbStepLock != 0;
    if (locked) lock();
    for (uint32_t i = 0; i < mSbcNum; ++i) {
        Sbc* s = mpSbcArray[i];
        if (!s) continue;
        if (s->mRefCount > 1) {
            --s->mRefCount;
            continue;
        }
        s->mRefCount = 0;
        dropSbcLeaves(*s);
        s->releaseResource();
    }
    mpSbcBP->clearTrees();
    for (uint32_t i = 0; i < mSbcNum; ++i) delete mpSbcArray[i];
    if (mpSbcArray) ZrDTI::getAllocator(&sCollision::DTI)->free(mpSbcArray);
    mpSbcArray = nullptr;
    mSbcNum = mSbcCapacity = 0;
    clearHeightFields();
    mFarDistanceSq = 3000.0f * 3000.0f;
    for (uint32_t t = 0; t < THREAD_MAX; ++t) {
        mPartMoveList[t].release();
        mPartMoveResetList[t].release();
        mRegistList[t].release();
        mReleaseList[t].release();
        mSbcMoveList[t].release();
        mSbcMoveResetList[t].release();
    }
    for (auto& p : mPending) p.store(0);
    mbCleared = 1;
    mWorldOrigin = ZrVector3();
    if (locked) unlock();
}

// ---- classification ---------------------------------------------------------------

void sCollision::setFloorAngle(float d) {
    mFloorAngle = d;
    mFloorCos = std::sin((90.0f - d) * DEG_TO_RAD);
    if (d > mWallAngle) setWallAngle(d);
}

void sCollision::setWallAngle(float d) {
    mWallAngle = d;
    mWallCos = std::sin((90.0f - d) * DEG_TO_RAD);
    if (mFloorAngle > d) {
        mFloorAngle = d;
        mFloorCos = mWallCos;
    }
}

void sCollision::setCeilingAngle(float d) {
    mCeilingAngle = d;
    mCeilingSin = std::sin(d * DEG_TO_RAD);
}

uint32_t sCollision::classifySurface(uint32_t mode, float up) const {
    const bool floor = up > mFloorCos;
    const bool slope = up > mWallCos;
    const bool vertical = up > 0 ? up <= mWallCos : up >= mCeilingSin;
    switch (mode & 0xFFFF) {
    case 0: return floor ? CLASS_FLOOR : slope ? CLASS_SLOPE : vertical ? CLASS_WALL : CLASS_CEILING;
    case 1: return floor || slope ? CLASS_FLOOR : vertical ? CLASS_WALL : CLASS_CEILING;
    case 2: return floor || slope ? CLASS_SLOPE : vertical ? CLASS_WALL : CLASS_CEILING;
    case 3: return floor || slope || vertical ? CLASS_WALL : CLASS_CEILING;
    case 4: return CLASS_OTHER;
    case 5: return floor ? CLASS_FLOOR : slope || vertical ? CLASS_WALL : CLASS_CEILING;
    default: return CLASS_SLOPE;
    }
}

uint32_t sCollision::classifyPolygon(uint32_t mode, const ZrVector3& normal, uint32_t attribute) const {
    if (attribute & mForceFloorMask) return 0x81;
    if (attribute & mForceSlopeMask) return 0x102;
    if (attribute & mForceWallMask) return 0x204;
    return classifySurface(mode, normal.y);
}

// ---- height fields -----------------------------------------------------------------

int32_t sCollision::addHeightField(rCollisionHeightField* field) {
    if (!field) return -1;
    if (mHeightFieldNum == mHeightFieldCapacity) {
        ZrAllocator* heap = ZrDTI::getAllocator(&sCollision::DTI);
        const uint32_t capacity = mHeightFieldCapacity + 4;
        auto** data = static_cast<rCollisionHeightField**>(heap->allocate(capacity * sizeof(void*), 16));
        if (!data) return -1;
        for (uint32_t i = 0; i < mHeightFieldNum; ++i) data[i] = mpHeightFields[i];
        if (mpHeightFields) heap->free(mpHeightFields);
        mpHeightFields = data;
        mHeightFieldCapacity = capacity;
    }
    field->addRef();
    mpHeightFields[mHeightFieldNum] = field;
    return static_cast<int32_t>(mHeightFieldNum++);
}

void sCollision::clearHeightFields() {
    for (uint32_t i = 0; i < mHeightFieldNum; ++i) mpHeightFields[i]->release();
    if (mpHeightFields) ZrDTI::getAllocator(&sCollision::DTI)->free(mpHeightFields);
    mpHeightFields = nullptr;
    mHeightFieldNum = mHeightFieldCapacity = 0;
}

uint32_t sCollision::checkFloorTransition(float travelDifference, const ZrVector3& vector, uint32_t attribute,
                                          const CastContact& cast) const {
    if (travelDifference > 0.001f) return 0;
    const uint32_t mode = cast.mpParam ? cast.mpParam->mHitFlags & 0xFFFF : 0;
    const uint32_t first = classifyPolygon(mode, ZrVector3(0, -vector.y, 0), attribute);
    const uint32_t second = classifyPolygon(mode, cast.mNormal, cast.mAttribute);
    const bool firstFloor = first & CLASS_FLOOR, secondFloor = second & CLASS_FLOOR;
    if (!firstFloor && secondFloor) return 1;
    if (firstFloor && !secondFloor) return 2;
    return 0;
}

bool sCollision::acceptCastHit(float travel, const ZrVector3& vector, uint32_t attribute, const CastContact& cast,
                               const ZrVector3& normal, float tolerance) const {
    if (travel == 0) return false;
    if (cast.mGuardDistance != 3.4028235e38f) return false;
    if (travel > cast.mTravel) {
        const float difference = travel - cast.mTravel;
        const uint32_t t = checkFloorTransition(difference, vector, attribute, cast);
        if (t == 1) return false;
        if (t == 2) return true;
        if (!cast.mbSlide) return false;
        return vector.x == -normal.x && vector.y == -normal.y && vector.z == -normal.z && difference <= tolerance;
    }
    return checkFloorTransition(cast.mTravel - travel, vector, attribute, cast) != 1;
}

// ---- world origin --------------------------------------------------------------------

void sCollision::setWorldOrigin(const ZrVector3& delta, const ZrVector3& position) {
    if (position.x == 0 && position.y == 0 && position.z == 0)
        mWorldOrigin = mWorldOrigin + delta;
    else
        mWorldOrigin = ZrVector3(position.x, position.y, position.z);
    const auto withTranslation = [](ZrMatrix44 m, const ZrVector3& t) {
        m.m[3][0] = t.x;
        m.m[3][1] = t.y;
        m.m[3][2] = t.z;
        return m;
    };
    for (uint32_t h = 0; h < mSbcNum; ++h) {
        Sbc* s = mpSbcArray[h];
        if (!s || !s->mpResource) continue;
        const int32_t handle = static_cast<int32_t>(h);
        // The mesh is placed again without cancelling its parts' own placements.
        const auto place = [this, s](const ZrMatrix44& m) { mpSbcBP->applyMove({s, m, 1}, false); };
        if (!s->mbHasMatrix) {
            place(withTranslation(ZrMatrix44::identity(), mWorldOrigin));
        } else {
            const ZrMatrix44 current = *s->mpMatrix[0][0];
            if (s->mbMatrixFlag == 0) {
                const ZrMatrix44& kept = *s->mpMatrix[0][2];
                place(withTranslation(kept, kept.translation() - current.translation() + mWorldOrigin));
            }
            place(withTranslation(current, mWorldOrigin));
        }
        if (!s->mbHasParts) continue;
        for (uint32_t p = 0; p < s->mPartNum; ++p) {
            const SbcPart& part = s->mpParts[p];
            if (!part.mbHasMatrix) continue;
            const ZrMatrix44 current = *part.mpMatrix[0][0];
            const ZrMatrix44 first = withTranslation(current, mWorldOrigin);
            if (part.mbMatrixFlag == 0) {
                const ZrMatrix44& kept = *part.mpMatrix[0][2];
                const ZrMatrix44 second =
                    withTranslation(kept, kept.translation() - current.translation() + mWorldOrigin);
                movePartNow(handle, p, &second, 1);
            }
            movePartNow(handle, p, &first, 1);
        }
    }
}
