#pragma once
// The scene collision system: one instance, reached through `getInstance`; the
// game's own is `sKaldoCollision`.
//
// It owns what the scene queries run against (the table of registered
// background meshes, the height fields) and what the queries need beside it:
// per-thread scratch shapes, per-thread reservation lists through which any
// thread moves or releases background meshes while queries run, a block pool
// for query results, and the surface classification.
//
//   sCollision::Param param(0x7F, 0x3FFFFFFF, 0, 0, 10, 0, 1, 1, 0, 1);
//   const uint32_t cls = sys->classifyPolygon(0, normal, attribute);
//
// Threads. Every thread works in its own slot (`getThreadIndex`, 0 to 40):
// slot-indexed scratch shapes, stamps and reservation lists need no lock. Slot 40
// is shared by every thread that is neither a job worker nor a registered
// physics worker; its lists are guarded by a lock of their own. The frame steps,
// the table and `releaseAll` belong to the game thread.

#include "engine/app/cSystem.h"
#include "engine/core/ZrCriticalSection.h"
#include "engine/core/ZrVector.h"
#include "engine/geometry/cDynamicBVHCollision.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/geometry/object/ZrGeomLineSegment.h"
#include "engine/geometry/object/ZrGeomOBB.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "engine/geometry/object/ZrGeomTriangle.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

class ZrAllocator;
class ZrGeometry;
class rCollision;
class cGridCollision;
class rCollisionHeightField;

class sCollision : public cSystem {
    ZR_DTI_DECLARE(sCollision)

    /// Thread slots: 0 the game thread, 1-15 job workers, 16-23 delayed-job workers,
    /// 24-39 physics workers, 40 any other thread.
    static constexpr uint32_t THREAD_MAX = 41;
    static constexpr uint32_t SHARED_SLOT = 40;
    /// Scratch shapes of one kind per thread slot.
    static constexpr uint32_t SCRATCH_PER_SLOT = 6;
    static constexpr uint32_t SCRATCH_NUM = SCRATCH_PER_SLOT * THREAD_MAX;
    /// Surface classes.
    enum : uint32_t { CLASS_FLOOR = 1, CLASS_SLOPE = 2, CLASS_WALL = 4, CLASS_CEILING = 8, CLASS_OTHER = 16 };
    /// Reservation kinds, in the order they are applied.
    enum ReserveKind : uint32_t {
        RESERVE_PART_MOVE = 0,
        RESERVE_PART_MOVE_RESET = 1,
        RESERVE_REGIST = 2,
        RESERVE_RELEASE = 3,
        RESERVE_SBC_MOVE = 4,
        RESERVE_SBC_MOVE_RESET = 5,
        RESERVE_KIND_NUM = 6,
    };

    // ---- records ----------------------------------------------------------------

    /// What the constructor reads.
    class cSystemInitializeParam : public ZrObject {
        ZR_DTI_DECLARE(cSystemInitializeParam)
        cSystemInitializeParam();
        /// The group tables' entry for `group`; 0 for a group of 32 or above.
        int32_t getGroupValue0(uint32_t group) const { return group < 32 ? mGroupValue[0][group] : 0; }
        int32_t getGroupValue1(uint32_t group) const { return group < 32 ? mGroupValue[1][group] : 0; }
        int32_t getGroupValue2(uint32_t group) const { return group < 32 ? mGroupValue[2][group] : 0; }
        int32_t getGroupValue3(uint32_t group) const { return group < 32 ? mGroupValue[3][group] : 0; }
        int32_t getGroupValue4(uint32_t group) const { return group < 32 ? mGroupValue[4][group] : 0; }

        uint32_t mTableSize = 256;
        int32_t mGroupValue[5][32];
        uint32_t mReserveCapacity[RESERVE_KIND_NUM] = {};
        uint32_t mColliderCapacity = 8;
    };

    /// A fixed pool of query-result blocks; a handle holds one run of blocks.
    class cBlockPool {
    public:
        struct Run {
            uint32_t mLength;  ///< run length in blocks
            uint16_t mInUse;
            uint16_t mFreeBytes;
        };
        cBlockPool() = default;
        ~cBlockPool() { destroy(); }
        cBlockPool(const cBlockPool&) = delete;
        cBlockPool& operator=(const cBlockPool&) = delete;
        /// budget / blockSize blocks, zeroed, as one free run. False (no storage) when an
        /// allocation fails or the budget holds no block.
        bool create(ZrAllocator* allocator, uint32_t budget, uint32_t blockSize);
        void destroy();
        /// Takes the first free run of at least `blocks` blocks (split when longer); null
        /// when none.
        void* allocate(uint32_t blocks);
        /// Returns the run starting at `address`; merges it with a free run right after it.
        /// Null, or an address outside the storage, does nothing.
        void free(void* address);
        uint32_t getBlockCount() const { return mBlockCount; }
        uint32_t getBlockSize() const { return mBlockSize; }
        const Run* getRun(uint32_t i) const { return i <= mBlockCount && mpRuns ? &mpRuns[i] : nullptr; }
        const uint8_t* getStorage() const { return mpStorage; }

    private:
        ZrCriticalSection mLock;
        uint8_t* mpStorage = nullptr;
        uint32_t mSize = 0;
        Run* mpRuns = nullptr;
        ZrAllocator* mpAllocator = nullptr;
        uint32_t mBlockSize = 0;
        uint32_t mBlockCount = 0;
    };

    /// A unit's hold on a run of the block pool.
    class cBlockHandle {
    public:
        cBlockHandle() = default;
        /// Returns the run to the live system's pool; nothing without a system.
        ~cBlockHandle();
        cBlockHandle(const cBlockHandle&) = delete;
        cBlockHandle& operator=(const cBlockHandle&) = delete;
        void* mpRun = nullptr;
        uint32_t mSize = 0;
        uint32_t mSpare = 0;
    };

    /// One reservation kind's list for one thread slot; grows by one entry when full.
    template <typename T> class cReserveList {
    public:
        cReserveList() = default;
        ~cReserveList() { release(); }
        cReserveList(const cReserveList&) = delete;
        cReserveList& operator=(const cReserveList&) = delete;
        /// Storage for exactly `capacity` entries when it has fewer; false on failure.
        bool reserve(uint32_t capacity);
        /// Appends a copy; false (list unchanged) when the storage cannot grow.
        bool push(const T& value) {
            if (mCount == mCapacity && !reserve(mCapacity + 1)) return false;
            new (&mpData[mCount]) T(value);
            ++mCount;
            return true;
        }
        /// Destroys the entries; the storage stays.
        void clear() {
            for (uint32_t i = 0; i < mCount; ++i) mpData[i].~T();
            mCount = 0;
        }
        void release();
        uint32_t mCount = 0;
        uint32_t mCapacity = 0;
        T* mpData = nullptr;
    };

    class Sbc;
    /// Query parameters; built on the caller's stack.
    class Param : public ZrObject {
        ZR_DTI_DECLARE(Param)
        using NotifyFunc = void (*)(void* context, void* hit, uint32_t arg);
        using Notify2Func = void (*)(void* context, void* info, void* hit, uint32_t arg);
        using FilterFunc = bool (*)(void* context, void* hit, uint32_t arg);

        /// Arguments 3, 4, 6 and 7 are not read.
        Param(uint32_t kindMask = 0x7FFFFFFF, uint32_t attributeMask = 0x3FFFFFFF, uint32_t = 0, uint32_t = 0,
              uint32_t passLimit = 10, uint32_t = 0, uint32_t = 1, uint32_t groupMask = 1, uint32_t hitFlags = 0,
              uint8_t castByte = 1);
        /// Copies every field, the reserved words aside.
        Param(const Param& o);
        /// As the copy, but the target keeps its excluded owner, second notification and
        /// second cast byte.
        Param& operator=(const Param& o);
        ~Param() override = default;

        /// Sets the three masks and allows the node pass; the fourth argument is not read.
        void setFilter(uint32_t kindMask, uint32_t attributeMask, uint32_t groupMask, uint32_t);
        void setNotify(void* context, NotifyFunc func, uint32_t arg) {
            mpNotifyData = context;
            mpNotify = func;
            mNotifyArg = arg;
        }
        /// The first notification when set, else the second; nothing without a context.
        void notifyHit(void* info, void* hit) const;
        /// Keeps bit 31 of the current flags when asked and set.
        void setHitFlags(uint32_t flags, bool keepTopBit) {
            mHitFlags = keepTopBit && (mHitFlags & 0x80000000u) ? flags | 0x80000000u : flags;
        }
        void setCastMode(uint32_t flags, uint32_t passLimit, uint8_t castByte, uint8_t castByte2) {
            mHitFlags = flags;
            mPassLimit = passLimit;
            mCastByte = castByte;
            mCastByte2 = castByte2;
        }
        void setSlideMode() {
            mHitFlags = 4;
            mClearance = 0.1f;
        }
        ZrVector3* getProbeSegment() { return mProbeSegment; }
        ZrVector4* getProbeSphere() { return &mProbeSphere; }
        bool isProbeSegment() const { return mProbeMode == 1; }
        bool isProbeSphere() const { return mProbeMode == 2; }

        uint32_t mKindMask;
        uint32_t mGroupMask;
        uint32_t mAttributeMask;
        void* mpExcludeOwner = nullptr;
        uint32_t mKindFlags = 15;
        void* mpNotifyData = nullptr;
        NotifyFunc mpNotify = nullptr;
        Notify2Func mpNotify2 = nullptr;
        uint32_t mNotifyArg = 0;
        void* mpFilterData = nullptr;
        FilterFunc mpFilter = nullptr;
        uint32_t mFilterArg = 0;
        uint32_t mExcludeKind = 0;
        void* mpExclude = nullptr;
        void* mpExcludePart = nullptr;
        uint8_t mNodeTriangleVariant = 0;
        uint32_t mHitFlags;
        uint32_t mPassLimit;
        uint32_t mPushRetry = 3;
        float mClearance = 0.1f;
        float mCastValue[2] = {0, 0};
        float mCastTolerance[2] = {0.001f, 5.0f};
        float mRefuseCos = 0.1f;
        float mRefuseDistSq = 0.25f;
        float mClimbCos = 0;
        uint32_t mProbeMode = 0;
        uint32_t mReserved[3] = {};
        ZrVector3 mProbeSegment[2];
        ZrVector4 mProbeSphere{};
        ZrVector3 mProbeMove;
        uint8_t mbSlide = 0;
        uint8_t mbProbeKind = 0;
        uint8_t mbSnapAfterSlide = 0;
        uint8_t mCastByte;
        uint8_t mbWallStop = 0;
        uint8_t mbWallAttribute = 0;
        uint8_t mCastByte2 = 0;
        uint8_t mUnnamedByte = 1;
        uint8_t mbNodes = 1;
        uint8_t mbSkinMeshes = 1;
        uint8_t mbNoInfoFlag = 0;
        uint8_t mbSnapRecast = 1;
        /// The candidate tests skip overlaps with the shape's centre behind the triangle.
        uint8_t mbRejectBackSide = 0;
        /// The position adjustment lands a falling body that stopped above its goal.
        uint8_t mbLandingFix = 0;

    private:
        void copyShared(const Param& o);
    };

    /// What a query hit: a mesh polygon, a node triangle or a height-field cell.
    class SbcInfoBase : public ZrObject {
        ZR_DTI_DECLARE(SbcInfoBase)
        SbcInfoBase() = default;
        ~SbcInfoBase() override = default;
        /// The no-hit values of this record's own fields.
        virtual void reset();

        int32_t mSbcNo = -1;
        int32_t mSbcDataNo = -1;
        int32_t mPartNo = 0;
        int32_t mPolygonNo = 0;
        int32_t mTriangleNo = 0;
        void* mpNode = nullptr;
        int32_t mHeightFieldNo = -1;
        int32_t mCellX = 0;
        int32_t mCellZ = 0;
        int32_t mCellTriangle = 0;
        void* mpNodeOwner = nullptr;
        uint16_t mNodeMeshNo = 0;
        uint8_t mbNodeHit = 0;
    };

    class SbcInfo : public SbcInfoBase {
        ZR_DTI_DECLARE(SbcInfo)
        SbcInfo() { reset(); }
        /// Leaves the record reading as no hit.
        ~SbcInfo() override { reset(); }
        SbcInfo(const SbcInfo&) = default;
        SbcInfo& operator=(const SbcInfo&) = default;
        void reset() override;

        /// A hit on a whole mesh: its handles and matrix entries i and j.
        void setMeshHit(int32_t handle, uint32_t i, uint32_t j);
        /// A hit on a part of a mesh: as the mesh form, with the part's record, vertices
        /// and matrices.
        void setPartHit(int32_t handle, int32_t part, uint32_t i, uint32_t j);
        /// The part's record and vertices from the mesh of `mSbcDataNo`.
        void setPart(int32_t part);
        void setNodeHit(void* owner, int32_t part, uint16_t nodeMeshNo, int32_t triangle);
        void setHeightFieldHit(int32_t heightField, int32_t triangle, int32_t x, int32_t z);
        void setNodeGeometry(uint32_t index) { mNodeGeometryNo = index; }
        /// The base fields into `out`, and the pointers and matrices from the mesh while it
        /// still exists.
        void copyTo(SbcInfo* out) const;
        void assign(const SbcInfo& o) { *this = o; }
        /// The hit triangle's primary attribute word; 0x3FFFFFFF without a hit.
        uint32_t getAttribute() const;
        /// Word index + 1 of the hit polygon's attribute record; 0x3FFFFFFF without a hit.
        uint32_t getAttributeAt(uint32_t index) const;
        /// A hit on a node whose owner unit is still alive (state 2 or lower).
        bool isHitUnitAlive() const;
        /// The hit entry's shape in `mpNode` (an `nCollision::cCollisionNode`), or null.
        ZrGeometry* getGeometry() const;
        /// The hit entry's attribute word; 0x3FFFFFFF when the entry has none.
        uint32_t getGeometryAttribute() const;
        /// The hit triangle's corners, as stored; outputs unchanged without a hit.
        bool getTriangle(ZrVector3* a, ZrVector3* b, ZrVector3* c) const;
        /// As `getTriangle`, placed in the world by the part's or the mesh's matrix.
        bool getTriangleWorld(ZrVector3* a, ZrVector3* b, ZrVector3* c) const;

        /// A hit on entry `index` of a collision node: the node, its owner (a unit, or
        /// null) and, when the node is placed by a movement matrix, its current and
        /// previous placements with their inverses (matrix entries 0 and 2).
        void setNodeFrame(const void* node, uint32_t index, ZrObject* owner, const ZrMatrix44* const (*tables)[3],
                          uint8_t still);
        /// The unit normal of the hit node's triangle entry as stored: (third - first) x
        /// (second - first), unnormalised when shorter than 1.1920929e-7; zero without one.
        ZrVector3 getNodeTriangleNormal() const;
        /// The unit normal of the hit polygon as stored: the height-field cell's, the mesh
        /// triangle's, the live node's triangle's, else zero.
        ZrVector3* getFaceNormal(ZrVector3* out) const;
        /// As `getFaceNormal`, turned into the world by the hit part's (or mesh's, or node's)
        /// matrix when it has one: rotation rows only.
        ZrVector3* getFaceNormalWorld(ZrVector3* out) const;
        /// The stored mesh triangle's normal turned by the hit part's matrix (else the mesh's)
        /// when `mbHasMatrix` is set; false without a stored triangle.
        bool getStoredNormalWorld(ZrVector3* out) const;
        /// The world corners of `hit`'s triangle into `out`; false (out unchanged) without one.
        static bool getTriangleWorldInto(ZrTriangle* out, const SbcInfo& hit);

        const void* mpPartData = nullptr;
        const void* mpTriangleData = nullptr;
        const void* mpVertexData = nullptr;
        const void* mpAttributeData = nullptr;
        uint32_t mNodeGeometryNo = 0;
        uint8_t mbHasMatrix = 0;
        uint8_t mbMatrixFlag = 1;
        const ZrMatrix44* mpMatrix[4];

    private:
        /// The node triangle entry's corners as stored, while its owner (if a unit) lives.
        bool getNodeTriangle(ZrVector3* a, ZrVector3* b, ZrVector3* c) const;
        /// The height-field cell a hit names (and its field), or null.
        const void* getHitCell(const rCollisionHeightField** field) const;
        void resetOwn();
        void setMatrices(uint8_t hasMatrix, uint8_t flag, const ZrMatrix44* const (*tables)[3], uint32_t i,
                         uint32_t j);
    };

    /// A closest hit with its geometry.
    class TriangleInfo : public SbcInfo {
        ZR_DTI_DECLARE(TriangleInfo)
        TriangleInfo() = default;
        ~TriangleInfo() override = default;
        ZrVector4 mPlane{};
        ZrVector3 mHitPos;
        ZrVector3 mDir;
        float mT = 0;
        uint32_t mExtra = 0;
    };

    class SbcLockInfo : public SbcInfo {
        ZR_DTI_DECLARE(SbcLockInfo)
        SbcLockInfo() = default;
        ~SbcLockInfo() override = default;
        ZrVector3 mLockVector[3];
    };

    /// One part of a registered mesh, as the table moves it.
    struct SbcPart {
        uint32_t mFlag = 0;
        uint8_t mbHasMatrix = 0;
        uint8_t mbMatrixFlag = 1;  ///< the newest placement is still
        ZrMatrix44 mMatrixStore[2][3];
        const ZrMatrix44* mpMatrix[2][3];
        SbcPart();
        /// The part's box from the resource part table (fourth words 0); false without a
        /// resource.
        bool getLocalAABB(ZrAABB* out) const;
        /// The parts id of the resource part table; -1 without a resource.
        int32_t getPartsId() const;
        /// A new placement (null: the own placement is dropped): a movement code of
        /// `nCollision::cScrCollisionMoveMatrix`, 7 when the part is not movable and a
        /// matrix is given. A placement equal to the current one counts as still.
        uint32_t setMatrix(const ZrMatrix44* matrix, uint32_t stillHint);
        /// The local box placed by the part's own matrix (and the previous one while
        /// moving), 1.0 larger on each side; the local box while unplaced. False without a
        /// resource.
        bool getWorldAABB(ZrAABB* out) const;

        uint32_t mIndex = 0;
        Sbc* mpSbc = nullptr;
        uint8_t mbMovable = 1;  ///< 0 refuses moves (resets pass)
        int32_t mLeafKind = -1; ///< -1 no own leaf, 0 still part trees, 1 moving part trees
        cDynamicBVHCollision::Node* mpLeaf = nullptr;
    };

    /// A registered background mesh.
    class Sbc {
    public:
        Sbc() { resetMatrices(); }
        ~Sbc();
        Sbc(const Sbc&) = delete;
        Sbc& operator=(const Sbc&) = delete;
        /// Holds `resource` (one reference) and makes one part record per resource part;
        /// false (nothing held) when the part records cannot be made.
        bool bind(rCollision* resource);
        /// Drops the resource and the part records; the matrices return to identity.
        void releaseResource();
        void resetMatrices();
        uint32_t getPartNum() const { return mPartNum; }

        uint8_t mbEnable = 0;
        uint32_t mKindMask = 0;
        uint32_t mGroupBits = 1;
        uint8_t mGroup = 0;
        void* mpOwner = nullptr;
        uint32_t mRefCount = 0;
        uint8_t mbHasMatrix = 0;
        uint8_t mbMatrixFlag = 1;
        ZrMatrix44 mMatrixStore[2][3];
        const ZrMatrix44* mpMatrix[2][3];
        rCollision* mpResource = nullptr;
        SbcPart* mpParts = nullptr;
        uint32_t mPartNum = 0;
        uint32_t mbHasParts = 0;  ///< non-zero once a part has moved by itself
        uint32_t mUserValue = 0;
        uint32_t mParam = 0;
        int32_t mHandle = -1;

        /// The resource's overall box placed by the mesh matrix (with the previous one while
        /// moving); false, with the unplaced overall box, while the mesh was never moved;
        /// false, box untouched, without a resource.
        bool getWorldAABB(ZrAABB* out) const;
        uint8_t mbMoveSwitch = 1;       ///< 0: mesh moves are not applied, parts do not move
        uint32_t mbPartsStartMoved = 0; ///< parts get an identity move once made
        int32_t mLeafKind = -1;         ///< set of the whole-mesh leaf: -1 static, 1 moving, 0 placed
        cDynamicBVHCollision::Node* mpLeaf = nullptr;
        uint32_t mMovedPartNum = 0;     ///< parts holding a leaf of their own
    };

    // Requests to change the mesh table, made on any thread, applied at the frame's safe
    // point (or at once by the immediate calls). Each `setup` answers whether the request
    // is valid; an invalid one is dropped.
    struct cSbcMoveReserveInfo {
        Sbc* mpSbc;
        uint32_t mPart;
        ZrMatrix44 mMatrix;
        uint32_t mFlag;  ///< still hint
        /// False for a mesh without resource or with its move switch off, a part that is
        /// not movable or whose local box cannot be read.
        bool setup(Sbc* sbc, uint32_t part, const ZrMatrix44& matrix, uint32_t stillHint);
    };
    struct cSbcMoveResetReserveInfo {
        Sbc* mpSbc;
        uint32_t mPart;
        /// False when the part was never moved by itself.
        bool setup(Sbc* sbc, uint32_t part);
    };
    /// A registration: holds one reference of its resource while it lives.
    struct cSbcRegistReserveInfo {
        cSbcRegistReserveInfo() = default;
        cSbcRegistReserveInfo(rCollision* resource, uint32_t* handleOut, uint32_t typeValue, uint8_t group);
        cSbcRegistReserveInfo(const cSbcRegistReserveInfo& o);
        cSbcRegistReserveInfo& operator=(const cSbcRegistReserveInfo& o);
        ~cSbcRegistReserveInfo();
        rCollision* mpResource = nullptr;
        uint32_t* mpHandleOut = nullptr;
        uint32_t mKind = 0xFFFFFFFFu;  ///< type value
        uint8_t mGroup = 0;
    };
    struct cSbcMoveReserveInfoAll {
        Sbc* mpSbc;
        ZrMatrix44 mMatrix;
        uint32_t mFlag;  ///< still hint
        /// False for a mesh without resource or with its move switch off.
        bool setup(Sbc* sbc, const ZrMatrix44& matrix, uint32_t stillHint);
    };
    struct cSbcMoveResetReserveInfoAll {
        Sbc* mpSbc;
    };

    // ---- the system -------------------------------------------------------------

    /// Publishes the instance first; `param` or the defaults.
    explicit sCollision(const cSystemInitializeParam* param = nullptr);
    ~sCollision() override;

    [[nodiscard]] static sCollision* getInstance() { return spInstance; }

    /// The calling thread's slot, 0 to 40.
    static uint32_t getThreadIndex();

    void createProperty(ZrPropertyList* list) override;
    /// `releaseAll`.
    void clear() override;
    /// The start of a frame, before any unit moves.
    virtual void beginFrame();
    /// The per-frame step after the units' move phase: applies the reservations.
    void move() override;
    /// The step after the units' late phases: no colliders yet.
    virtual void afterUnits() {}
    void createMenu(ZrPropertyList*) override {}
    /// Moves the world origin: by `delta` when `position` is zero, else to `position`;
    /// every registered mesh and self-moving part is placed again around it at once.
    /// Game thread, outside the query window.
    virtual void setWorldOrigin(const ZrVector3& delta, const ZrVector3& position);
    /// The attribute filter: bit 30 of the mask inverts the test, bit 31 takes no part.
    virtual bool isAttributeMatch(uint32_t mask, const uint32_t* attribute) const;
    /// Drops every mesh, height field and pending reservation.
    void releaseAll();

    void setStepLock(bool on) { mbStepLock = on ? 1 : 0; }
    bool isStepLock() const { return mbStepLock != 0; }

    void setFloorAngle(float degrees);
    void setWallAngle(float degrees);
    void setCeilingAngle(float degrees);
    float getFloorAngle() const { return mFloorAngle; }
    float getWallAngle() const { return mWallAngle; }
    float getCeilingAngle() const { return mCeilingAngle; }
    float getFloorCos() const { return mFloorCos; }
    float getWallCos() const { return mWallCos; }
    float getCeilingSin() const { return mCeilingSin; }

    /// The class of a unit normal's up component in a mode (low 16 bits).
    uint32_t classifySurface(uint32_t mode, float up) const;
    /// As `classifySurface`, with the forced-class masks tested first (0x81, 0x102, 0x204).
    uint32_t classifyPolygon(uint32_t mode, const ZrVector3& normal, uint32_t attribute) const;

    /// Scratch shape `s` (0-5) of thread slot `t`; null outside the pools.
    ZrGeomOBB* getScratchOBB(uint32_t s, uint32_t t) { return scratch(mScratchOBB, s, t); }
    ZrGeomSphere* getScratchSphere(uint32_t s, uint32_t t) { return scratch(mScratchSphere, s, t); }
    ZrGeomCapsule* getScratchCapsule(uint32_t s, uint32_t t) { return scratch(mScratchCapsule, s, t); }
    ZrGeomTriangle* getScratchTriangle(uint32_t s, uint32_t t) { return scratch(mScratchTriangle, s, t); }
    ZrGeomLineSegment* getScratchLineSegment(uint32_t s, uint32_t t) { return scratch(mScratchSegment, s, t); }
    ZrGeomAABB* getScratchAABB(uint32_t s, uint32_t t) { return scratch(mScratchAABB, s, t); }

    /// Returns a handle's run to the pool and zeroes its size word.
    void freeBlock(cBlockHandle* handle);
    cBlockPool& getBlockPool() { return mBlockPool; }

    // ---- height fields ------------------------------------------------------------------

    /// Adds a loaded height field (one reference held until `releaseAll`); its index, or
    /// -1 for null or when the list cannot grow.
    int32_t addHeightField(rCollisionHeightField* field);
    uint32_t getHeightFieldNum() const { return mHeightFieldNum; }
    /// The height field at `index`, or null past the count.
    rCollisionHeightField* getHeightField(uint32_t index) const {
        return index < mHeightFieldNum ? mpHeightFields[index] : nullptr;
    }

    // ---- background-mesh table ----------------------------------------------------

    /// Registers a loaded mesh; without `force` a mesh already holding it answers its
    /// handle. -1 when the entry cannot be made.
    int32_t registSbc(rCollision* resource, uint32_t kindMask, uint32_t group, bool force, uint32_t userValue,
                      bool partsStartMoved = false);
    /// One reference less; the last one releases the resource.
    void releaseSbc(int32_t handle);
    /// Hides the mesh now and releases it at the frame's safe point.
    void reserveReleaseSbc(int32_t handle);
    uint32_t getSbcNum() const { return mSbcNum; }
    /// The entry of a valid, occupied handle, else null.
    Sbc* getSbc(int32_t handle) const;
    rCollision* getSbcResource(int32_t handle) const;
    void setSbcEnable(int32_t handle, bool value);
    void setSbcEnable(bool value, int32_t handle) { setSbcEnable(handle, value); }
    uint8_t isSbcEnable(int32_t handle) const;
    void setSbcKind(int32_t handle, uint32_t kind);
    uint32_t getSbcKind(int32_t handle) const;
    uint32_t getSbcValue(int32_t handle) const;
    uint8_t getSbcGroup(int32_t handle) const;
    void setSbcOwner(void* owner, int32_t handle);
    void setSbcParam(uint32_t value, int32_t handle);
    void setPartFlag(int32_t handle, uint32_t part, uint32_t value);
    void setSbcPartsFlag(int32_t handle, int32_t partsId, uint32_t value);
    bool getPartMatrix(int32_t handle, int32_t partsId, ZrMatrix44* out) const;
    bool getPartWorldMatrix(int32_t handle, int32_t partsId, ZrMatrix44* out) const;

    bool movePartNow(int32_t handle, uint32_t part, const ZrMatrix44* matrix, uint32_t flag);
    bool movePartsNow(int32_t handle, int32_t partsId, const ZrMatrix44* matrix, uint32_t flag);
    bool moveSbcNow(int32_t handle, const ZrMatrix44* matrix, uint32_t flag);

    bool reservePartMove(int32_t handle, uint32_t part, const ZrMatrix44& matrix, uint32_t flag);
    bool reservePartMove(int32_t handle, uint32_t part, const ZrVector3& position, const ZrQuaternion& rotation,
                         uint32_t flag);
    bool reservePartsMove(int32_t handle, int32_t partsId, const ZrMatrix44& matrix, uint32_t flag);
    bool moveSbcParts(int32_t handle, int32_t partsId, const ZrMatrix44& matrix, uint32_t flag) {
        return reservePartsMove(handle, partsId, matrix, flag);
    }
    bool reservePartMoveReset(int32_t handle, uint32_t part);
    bool reserveSbcMove(int32_t handle, const ZrMatrix44& matrix, uint32_t flag);
    bool reserveSbcMove(int32_t handle, const ZrVector3& position, const ZrQuaternion& rotation, uint32_t flag);
    bool reserveSbcMoveReset(int32_t handle);
    /// The reservations pending for a kind.
    uint32_t getPendingCount(ReserveKind kind) const { return mPending[kind].load(); }
    /// Storage of a kind's list for a thread slot (tests and tools).
    uint32_t getReserveCapacity(ReserveKind kind, uint32_t slot) const;

    /// A cast's current contact, as the contact choice reads it.
    struct CastContact {
        const Param* mpParam = nullptr;
        float mTravel = 3.4028235e38f;        ///< travel before the current contact
        float mGuardDistance = 3.4028235e38f;  ///< the largest float while unset
        uint8_t mbSlide = 0;
        uint32_t mAttribute = 0;  ///< attribute of the current contact's polygon
        ZrVector3 mNormal;        ///< face normal of the current contact
    };
    /// 1 when a contact of class `attribute` / -vector.y leaves a non-floor for the
    /// current floor contact, 2 for the reverse, 0 otherwise or when the travels differ
    /// by more than 0.001.
    uint32_t checkFloorTransition(float travelDifference, const ZrVector3& vector, uint32_t attribute,
                                  const CastContact& cast) const;
    /// Whether a contact at `travel` replaces the cast's current contact.
    bool acceptCastHit(float travel, const ZrVector3& vector, uint32_t attribute, const CastContact& cast,
                       const ZrVector3& normal, float tolerance) const;

    /// The rotation of `q` with `position` as row 3.
    static ZrMatrix44 makeMatrix(const ZrVector3& position, const ZrQuaternion& q);
    static const ZrMatrix44& getIdentity() { return sIdentity; }

    uint64_t getFrameCount() const { return mFrameCount; }
    void setFrameCount(uint64_t n) { mFrameCount = n; }
    const ZrVector3& getWorldOrigin() const { return mWorldOrigin; }

    uint32_t mAttributeMask = 0x3FFFFFFF;
    uint8_t mbInFrame = 0;
    uint8_t mbMoved = 0;
    uint8_t mbCleared = 1;
    uint8_t mbStepLock = 0;
    uint32_t mForceFloorMask = 0;
    uint32_t mForceSlopeMask = 0x80000000u;
    uint32_t mForceWallMask = 0;
    float mTuning[3] = {0.0625f, 0.001f, 0.75f};
    uint32_t mThreadWork[3][THREAD_MAX];
    float mCastSpeedLimit = 15.0f;
    float mCastValue = 5.0f;
    float mSlowTolerance = 0.001f;
    float mFastTolerance = 1e-5f;
    uint32_t mCastSwitch = 1;
    uint32_t mTableSize = 256;
    uint8_t mbCountFrames = 1;
    float mFarDistanceSq = 9000000.0f;

private:
    template <typename T> static T* scratch(std::array<T, SCRATCH_NUM>& pool, uint32_t s, uint32_t t) {
        return s < SCRATCH_PER_SLOT && t < THREAD_MAX ? &pool[s * THREAD_MAX + t] : nullptr;
    }
    /// Appends to the calling thread's list of a kind; slot 40 appends under its lock.
    template <typename T> bool appendReserve(cReserveList<T> (&lists)[THREAD_MAX], ReserveKind kind, const T& rec);
    void applyReservations();
    bool growTable();
    void applyPartMove(const cSbcMoveReserveInfo& r);
    void applyPartMoveReset(const cSbcMoveResetReserveInfo& r);
    void applySbcMove(const cSbcMoveReserveInfoAll& r);
    void applySbcMoveReset(const cSbcMoveResetReserveInfoAll& r);
    /// The first part of a mesh whose parts id matches, or -1.
    int32_t findPart(const Sbc* sbc, int32_t partsId, uint32_t from) const;

    static sCollision* spInstance;
    static const ZrMatrix44 sIdentity;

    float mFloorAngle = 45.0f;
    float mWallAngle = 80.0f;
    float mCeilingAngle = -10.0f;
    float mFloorCos = 0;
    float mWallCos = 0;
    float mCeilingSin = 0;

    void clearHeightFields();

    rCollisionHeightField** mpHeightFields = nullptr;
    uint32_t mHeightFieldNum = 0;
    uint32_t mHeightFieldCapacity = 0;

    Sbc** mpSbcArray = nullptr;
    uint32_t mSbcNum = 0;
    uint32_t mSbcCapacity = 0;

    std::array<ZrGeomOBB, SCRATCH_NUM> mScratchOBB;
    std::array<ZrGeomSphere, SCRATCH_NUM> mScratchSphere;
    std::array<ZrGeomCapsule, SCRATCH_NUM> mScratchCapsule;
    std::array<ZrGeomTriangle, SCRATCH_NUM> mScratchTriangle;
    std::array<ZrGeomLineSegment, SCRATCH_NUM> mScratchSegment;
    std::array<ZrGeomAABB, SCRATCH_NUM> mScratchAABB;

    cReserveList<cSbcMoveReserveInfo> mPartMoveList[THREAD_MAX];
    cReserveList<cSbcMoveResetReserveInfo> mPartMoveResetList[THREAD_MAX];
    cReserveList<cSbcRegistReserveInfo> mRegistList[THREAD_MAX];
    cReserveList<uint32_t> mReleaseList[THREAD_MAX];
    cReserveList<cSbcMoveReserveInfoAll> mSbcMoveList[THREAD_MAX];
    cReserveList<cSbcMoveResetReserveInfoAll> mSbcMoveResetList[THREAD_MAX];
    std::atomic<uint32_t> mPending[RESERVE_KIND_NUM];
    /// Serialises the shared slot's lists between the threads that use it.
    ZrCriticalSection mSharedSlotLock;

    cBlockPool mBlockPool;
    uint64_t mFrameCount = 0;
    ZrVector3 mWorldOrigin;

    // ---- node collider (sCollisionCollider.h) -------------------------------------------
public:
    class Node;
    class ActiveNodeInfo;
    class ColliderActiveNodeInfo;
    class ColliderPassiveNodeInfo;
    class NodeList;
    class Collider;
    /// The node collider (made with the system, `mColliderCapacity` layers).
    Collider* getCollider() const { return mpCollider; }
    /// The pass counter the collider stamps registrations with (the frame counter).
    uint64_t getPassCounter() const { return mFrameCount; }
    uint8_t mbColliderSwitch = 1; ///< the move runs a collider pass while set

private:
    // sCollisionCollider.cpp: made and destroyed with the system, its frame steps.
    void createCollider(uint32_t layerCount);
    void destroyCollider();
    void beginColliderFrame();
    void runCollider();
    void clearCollider();
    Collider* mpCollider = nullptr;
    // ---- scene queries (sCollisionQuery.h holds the records they build) ------------------
public:
    class QueryContext;
    class ScrCollisionInfo;
    class ScrCollisionInfoAdjustPosition;
    struct Candidate;
    /// A query's hold on the calling thread's slot.
    class QuerySlot;
    /// A cast's list of the only records it tests; with `mbFallback` the whole scene.
    struct CandidateList {
        const SbcInfoBase* mpRecords = nullptr;
        uint32_t mCount = 0;
        uint8_t mbFallback = 0;
    };
    /// The walk a query runs over the scene for one broadphase box or segment.
    using Broadphase = int32_t (*)(sCollision* system, const ZrGeometry& shape, QueryContext& context);

    /// The closest hit along a segment: a hit code (0 for none), the hit into `result`.
    int32_t checkLineSegment(const ZrLineSegment& segment, uint8_t twoSided, TriangleInfo* result,
                             const Param& param);
    /// Whether anything the parameters select lies on the segment (front faces only).
    bool isHitLineSegment(const ZrLineSegment& segment, const Param& param);
    bool isHitSphere(const ZrSphere& sphere, const Param& param);
    bool isHitCapsule(const ZrCapsule& capsule, const Param& param);

    /// Moves a sphere or capsule (relative to the position) from `start` towards `goal`,
    /// sliding along what it meets; `goal` receives the reached position. The hit kinds
    /// in bits 0-19, the first contact's class in 20-23, the second's from 24.
    int32_t castSphere(ZrVector3& goal, const ZrVector3& start, const ZrSphere& sphere, const Param& param);
    int32_t castCapsule(ZrVector3& goal, const ZrVector3& start, const ZrCapsule& capsule, const Param& param);
    int32_t castSphereAmong(ZrVector3& goal, const ZrVector3& start, const ZrSphere& sphere,
                            const CandidateList& candidates, const Param& param);
    int32_t castCapsuleAmong(ZrVector3& goal, const ZrVector3& start, const ZrCapsule& capsule,
                             const CandidateList& candidates, const Param& param);
    /// Two casts, the first to `fraction` of the move; the second limited to the larger of
    /// `count` and the first's passes when the first hit.
    int32_t castSphereSplit(ZrVector3& goal, const ZrVector3& start, const ZrSphere& sphere, const Param& param,
                            uint32_t count, float fraction);
    int32_t castSphereInTwo(ZrVector3& goal, const ZrVector3& start, const ZrSphere& sphere, const Param& param);
    /// Solver passes of the last cast on the calling thread.
    uint32_t getCastPassCount() const;
    /// The capsule cast that is carried by the moving part it stands on.
    int32_t castCapsuleRiding(ZrVector3& goal, const ZrVector3& start, const ZrCapsule& capsule,
                              const Param& param);
    /// Non-zero when the capsule's box at start and goal touches moving collision.
    int32_t isCapsuleNearMoving(const ZrVector3& goal, const ZrVector3& start, const ZrCapsule& capsule,
                                const Param& param);
    /// Whether a registered mesh of the groups has a part (or itself) moving each frame.
    bool hasMovingInGroups(uint32_t groupMask) const;
    /// 1 when the box touches a moving mesh or part of the parameters' groups.
    int32_t isBoxNearMoving(const ZrAABB& box, const Param& param) const;

    /// A sweep without slide of a sphere (5), capsule (6) or box (7) geometry placed at the
    /// position; non-zero on a hit, with `to` left unchanged. Other kinds give 0.
    int32_t checkShapeMove(const ZrVector3& from, const ZrVector3& to, const ZrGeometry& shape,
                           TriangleInfo* result, const Param& param);
    int32_t checkSphereMove(const ZrVector3& to, const ZrVector3& from, const ZrSphere& sphere,
                            TriangleInfo* result, const Param& param);
    /// Moves `position` along `direction` to 0.01 before the first contact; 1 when moved.
    int32_t pushSphereOut(ZrVector3& position, const ZrSphere& sphere, const ZrVector3& direction,
                          const Param& param);
    int32_t pushCapsuleOut(ZrVector3& position, const ZrCapsule& capsule, const ZrVector3& direction,
                           const Param& param);

    /// The move-and-slide solver behind every cast.
    int32_t moveAndSlide(ZrVector3& goal, const ZrVector3& start, QueryContext& context, Broadphase broadphase,
                         ScrCollisionInfoAdjustPosition& info);

    /// The scene walks: closest hit, first hit, the context's candidate list.
    static int32_t traverseClosest(sCollision* system, const ZrGeometry& shape, QueryContext& context);
    static int32_t traverseAny(sCollision* system, const ZrGeometry& shape, QueryContext& context);
    static int32_t traverseCandidates(sCollision* system, const ZrGeometry& shape, QueryContext& context);

    virtual uint32_t* getDefaultColor(uint32_t* out, uint32_t, uint32_t, uint32_t) const;
    virtual uint32_t* getDefaultAttribute(uint32_t* out, uint32_t, uint32_t, uint32_t) const;

    /// Passes a solver run may take, whatever its limit: far above what a real move needs.
    static constexpr uint32_t SOLVER_PASS_CAP = 256;

private:
    int32_t castShape(ZrVector3& goal, const ZrVector3& start, ZrGeometry& shape, ZrGeometry& work,
                      const CandidateList* candidates, const Param& param);
    int32_t walkScene(const ZrGeometry& shape, QueryContext& context);
    /// A fresh visit stamp of a thread slot for the height-field cells.
    uint32_t nextQueryStamp(uint32_t slot);
    /// Slot 40 is shared by every thread outside the pools: its queries take turns.
    ZrCriticalSection mSharedQueryLock;
    /// One cache line per slot: every walk writes its slot's stamp.
    struct alignas(64) QueryStamp {
        uint32_t mValue = 0;
    };
    QueryStamp mQueryStamp[THREAD_MAX];
    friend class QuerySlot;

    // ---- registered-mesh broad phase (sCollisionSbcBP.h) ---------------------------------
public:
    class cSbcArrayBP;
    /// The trees of the registered meshes and their separately moved parts.
    cSbcArrayBP& getSbcBP() const { return *mpSbcBP; }
    /// A registration applied at the frame's safe point; the handle is written to
    /// `handleOut` (when given) then. False for no resource or when the list cannot grow.
    bool reserveRegistSbc(rCollision* resource, uint32_t* handleOut, uint32_t typeValue, uint8_t group);
    /// The mesh's move switch: while off its moves are dropped and its parts do not move.
    void setSbcMoveSwitch(int32_t handle, bool value);
    /// The mesh's scroll group by mask (the lowest set bit); its leaves follow.
    void setSbcGroupMask(int32_t handle, uint32_t mask);

private:
    void applyRegist(const cSbcRegistReserveInfo& r);
    /// A registered mesh's leaves out of the trees (before its resource goes).
    void dropSbcLeaves(Sbc& sbc);
    cSbcArrayBP* mpSbcBP = nullptr;

    // ---- sweeps without slide (sCollisionCast.cpp) ----------------------------------------
public:
    /// One sweep of a sphere, capsule or box (relative to the position) from `start`
    /// towards `end`. On a hit `end` becomes where the shape can stand (0.1 off the
    /// surface, pushed out of an overlap) and the surface's class is returned (0x20 added
    /// for a collision node); nothing hit: 0, `end` unchanged.
    int32_t sweepSphere(ZrVector3& end, const ZrVector3& start, const ZrSphere& sphere, TriangleInfo* result,
                        const Param& param);
    int32_t sweepCapsule(ZrVector3& end, const ZrVector3& start, const ZrCapsule& capsule, TriangleInfo* result,
                         const Param& param);
    int32_t sweepBox(ZrVector3& end, const ZrVector3& start, const ZrAABB& box, TriangleInfo* result,
                     const Param& param);
    /// By the geometry's kind (sphere, capsule, box); any other kind gives 0.
    int32_t sweepShape(ZrVector3& end, const ZrVector3& start, const ZrGeometry& shape, TriangleInfo* result,
                       const Param& param);
    int32_t sweepCapsuleNoResult(ZrVector3& end, const ZrVector3& start, const ZrCapsule& capsule,
                                 const Param& param) {
        return sweepCapsule(end, start, capsule, nullptr, param);
    }
    /// Pushes `pos` out of the deepest overlap of the shape with a surface not facing
    /// along `direction`, 0.01 clear of it; 1 when moved.
    int32_t pushOutSphere(ZrVector3& pos, const ZrSphere& sphere, const ZrVector3& direction, const Param& param);
    int32_t pushOutCapsule(ZrVector3& pos, const ZrCapsule& capsule, const ZrVector3& direction, const Param& param);


    // ---- scratch copies of query shapes (sCollisionScratch.cpp) ----------------------------
public:
    /// A copy of `geom` moved by `offset`, in the calling thread's scratch shape of the
    /// same kind in `bank` (0-5): segment, sphere, capsule, box, oriented box or triangle.
    /// Null for any other kind or bank.
    ZrGeometry* getScratchGeometry(const ZrGeometry& geom, uint32_t bank, const ZrVector3& offset);
public:
    /// The scroll geometry broad phase (sCollisionSbcObject.h) and the skinned collision
    /// meshes (sCollisionSkinMesh.h).
    class SbcObject;
    class cSbcSkinMesh;

    /// The system's own scroll geometry broad phase and skinned meshes (null when they
    /// could not be made). Registration goes through them from any thread.
    SbcObject* getSbcObject() const { return mpSbcObject; }
    cSbcSkinMesh* getSkinMesh() const { return mpSkinMesh; }
    /// A new scroll position: a non-zero `position` replaces it, else `delta` is added;
    /// the scroll geometry units are moved to it.
    virtual void setScrollPosition(const ZrVector3& delta, const ZrVector3& position);
    const ZrVector3& getScrollPosition() const { return mScrollPosition; }

private:
    /// Made by the constructor, destroyed by the destructor (sCollisionScroll.cpp).
    void createScrollParts();
    void destroyScrollParts();
    /// Start of frame: pending releases of both.
    void applyScrollReleases();
    /// In `move`: the scroll geometry before the reserve lists, the skinned meshes after.
    void updateScrollGeometry();
    void updateSkinMeshes();
    /// Part of `clear`: free-nodes switch and clear mark set, releases applied, pending
    /// requests dropped, spare nodes deleted.
    void clearScrollParts();
    SbcObject* mpSbcObject = nullptr;
    cSbcSkinMesh* mpSkinMesh = nullptr;
    ZrVector3 mScrollPosition{};

    // ---- collision nodes in the scene walks; riding's restricted walks ----------------------
    // (sCollisionTraverse.cpp, sCollisionRide.cpp)
public:
    /// Broadphases that walk only what the context's filter fields name: the one node
    /// `mpFilterNode` (nothing while the parameters' kinds lack bit 8), or part
    /// `mFilterPart` of mesh `mFilterSbc` (nothing when the mesh is filtered out).
    static int32_t testNodeOnly(sCollision* system, const ZrGeometry& shape, QueryContext& context);
    static int32_t testSbcPartOnly(sCollision* system, const ZrGeometry& shape, QueryContext& context);
    /// One part of a registered mesh for a query, searched in the part's own space when it
    /// is placed by a matrix; 0 for a handle or part that does not exist.
    int32_t traversePart(const ZrGeometry& shape, int32_t handle, uint32_t part, QueryContext& context);
    /// Whether a capsule at `start` is pressed between collision nodes and background
    /// meshes: 1 when a node overlaps it deeper than 0.0625 and pushing it out of the node
    /// runs into a background mesh, 2 for the reverse (a mesh deeper than 0.01171875 and
    /// the push runs into a node), else 0. Nothing is moved.
    int32_t probeSqueeze(const ZrVector3& start, const ZrCapsule& capsule, const Param& param);

private:
    /// The scroll-collision units' and skinned meshes' nodes of one scene walk.
    int32_t walkNodes(const ZrGeometry& shape, QueryContext& context);
    /// The ride itself, once moving collision is near.
    int32_t rideMovingCollision(ZrVector3& goal, const ZrVector3& start, const ZrCapsule& capsule,
                                const Param& param);
    // ---- scene query objects, candidate preparation and tests (sCollisionQuery.h) ------------
public:
    class ScrCollisionInfoBase;
    class ScrCollisionInfoFind;
    class ScrCollisionInfoCastConvex;
    class ScrCollisionInfoGetAreaPoly;
    class ScrCollisionInfoOriginal;
    class ScrCollisionInfoPreTraverse;
    class ScrCollisionInfoFind4;

    /// A sphere query's bounds: its box relative to the start widened by 0.01, and the
    /// radius as half size (sCollisionPrepare.cpp).
    static void setSphereQueryBounds(const ZrSphere& sphere, ScrCollisionInfo& query);
    /// Candidate frame preparation: points the query's current-frame members at the world
    /// members, or carries start, move and shape into the candidate's frame by its
    /// world-to-local matrix `m` (the moving form places the start and the shape by `m2`
    /// and the end by `m`); the query's box in that frame into `box` when given. 0.
    static int32_t prepareSphereWorld(const ZrMatrix44* m, const ZrMatrix44* m2, ScrCollisionInfo& q, ZrAABB* box);
    static int32_t prepareSphereLocal(const ZrMatrix44* m, const ZrMatrix44* m2, ScrCollisionInfo& q, ZrAABB* box);
    static int32_t prepareCapsuleWorld(const ZrMatrix44* m, const ZrMatrix44* m2, ScrCollisionInfo& q, ZrAABB* box);
    static int32_t prepareCapsuleLocal(const ZrMatrix44* m, const ZrMatrix44* m2, ScrCollisionInfo& q, ZrAABB* box);
    static int32_t prepareCapsuleMoving(const ZrMatrix44* m, const ZrMatrix44* m2, ScrCollisionInfo& q,
                                        ZrAABB* box);
    static int32_t prepareBoxWorld(const ZrMatrix44* m, const ZrMatrix44* m2, ScrCollisionInfo& q, ZrAABB* box);
    static int32_t prepareBoxLocal(const ZrMatrix44* m, const ZrMatrix44* m2, ScrCollisionInfo& q, ZrAABB* box);

    /// Whether a sweep hit at normalised time `t` with contact normal `contactNormal`
    /// (from the shape towards the surface) on a surface of `attribute` replaces the
    /// query's kept hit (sCollisionCandidateTests.cpp).
    bool isBetterSweepHit(float t, const ZrVector3& contactNormal, uint32_t attribute,
                          const ScrCollisionInfoCastConvex& query, const ZrVector3& triangleNormal, float skin) const;
    /// The candidate tests of the swept-shape queries: 1 when the candidate's triangle
    /// (or cell) became the query's best hit. The query is a `ScrCollisionInfoCastConvex`
    /// tested in its current frame.
    static int32_t testSphereTriangle(QueryContext& context, Candidate& candidate);
    static int32_t testCapsuleTriangle(QueryContext& context, Candidate& candidate);
    static int32_t testBoxTriangle(QueryContext& context, Candidate& candidate);
    static int32_t testSphereHeightField(QueryContext& context, Candidate& candidate);
    static int32_t testCapsuleHeightField(QueryContext& context, Candidate& candidate);
    /// The push-outs' test: the closest static contact of the query's world shape with a
    /// triangle not facing along the query's `mEndPos`; 1 when kept.
    static int32_t testContactOnly(QueryContext& context, Candidate& candidate);
    /// Any convex query shape (a scratch copy in bank 5 at the query's current start)
    /// against the convex geometry of a dynamic-mesh part: 1 when kept.
    static int32_t testConvexPart(QueryContext& context, const SbcInfo& record, const ZrGeometry& part,
                                  ScrCollisionInfoCastConvex& query);
    /// The adjustment's landing: a body that ends above the floor its probe found is swept
    /// down onto it (by its shape's kind) and stands 0.1 off it.
    void landOnGround(ZrVector3& pos, const ScrCollisionInfoAdjustPosition& info, const Param& param);

    /// The sweeps through the candidates of a cast's list (a fallback list walks the
    /// whole scene), and the capsule sweep against moving candidates.
    int32_t sweepSphereCached(ZrVector3& end, const ZrVector3& start, const ZrSphere& sphere,
                              const CandidateList& cache, TriangleInfo* result, const Param& param);
    int32_t sweepCapsuleCached(ZrVector3& end, const ZrVector3& start, const ZrCapsule& capsule,
                               const CandidateList& cache, TriangleInfo* result, const Param& param);
    int32_t sweepCapsuleMoving(ZrVector3& end, const ZrVector3& start, const ZrCapsule& capsule,
                               TriangleInfo* result, const Param& param);
    int32_t sweepCapsuleMovingNoResult(ZrVector3& end, const ZrVector3& start, const ZrCapsule& capsule,
                                       const Param& param) {
        return sweepCapsuleMoving(end, start, capsule, nullptr, param);
    }
    /// The common body of the sweeps: one walk with the context's callback set.
    int32_t sweepConvex(ZrVector3& end, const ZrVector3& start, TriangleInfo* result, const Param& param,
                        QueryContext& context, ScrCollisionInfoCastConvex& query, Broadphase traversal);

    // ---- riding: casts confined to the carrier (sCollisionRide.cpp, sCollisionCast.cpp) -----
private:
    /// The cast of `castShape` in a context the caller has begun (slot, parameters, filter
    /// fields), walked by `broadphase`.
    int32_t castShapeIn(ZrVector3& goal, const ZrVector3& start, ZrGeometry& shape, ZrGeometry& work,
                        const Param& param, QueryContext& context, Broadphase broadphase);
    /// A riding cast of the capsule against only what `carrier` names (its node, or its
    /// mesh's part), the carrier placed where it was before this frame's move.
    int32_t castCapsuleOnCarrier(ZrVector3& goal, const ZrVector3& start, const ZrCapsule& capsule,
                                 const SbcInfo& carrier, const Param& param);

    // ---- gathered part lists (sCollisionGather.cpp) -----------------------------------
public:
    /// Replaces what `handle` holds by one record per background part (mesh handle, part,
    /// triangle -1) whose world box overlaps `box` and that `param` selects, in a run of
    /// the block pool; `mSize` is the record count. False, the handle left empty, when the
    /// pool has no run for them.
    bool gatherSbc(const ZrGeomAABB& box, cBlockHandle* handle, const Param& param);
    /// The records `handle` holds as the list the cached sweeps walk.
    static CandidateList getGatheredList(const cBlockHandle& handle);

    // ---- the node walk's placement entries per work slot (sCollisionTraverse.cpp) -------
    /// The entries of a node's movement matrix that a walk from work slot `slot` takes as
    /// the node's previous placement (where the riding cast meets it; 2 unless set) and as
    /// its current one (0 unless set); a hit record names the two.
    uint32_t getNodeWalkPrevious(uint32_t slot) const { return slot < THREAD_MAX ? mThreadWork[1][slot] : 2; }
    uint32_t getNodeWalkCurrent(uint32_t slot) const { return slot < THREAD_MAX ? mThreadWork[2][slot] : 0; }
    /// Sets both entries of a slot (each 0 to 2; the split casts put back 2 and 0).
    void setNodeWalkEntries(uint32_t slot, uint32_t previous, uint32_t current);
};
