#pragma once
// The resource system: owns every loaded resource.
//
// It knows every resource class through a type table built from the class
// tree at start-up, names each resource by (class, path) and keeps it in a
// fixed hash table under a 64-bit identity: (class id << 32) | path hash. It
// loads synchronously on the caller's thread (load flag 0x01) or on its own
// loader thread (0x02), from files under the resource or the native folder or
// from archives (rArchive.h), counts references and deletes a resource at its
// last release. Archives read by the loader thread are inflated in parallel by
// up to three decode workers (sResourceDecode.cpp).
//
//   sResource* rs = sResource::getInstance();
//   cResource* r = rs->getResource(&rArchive::DTI, "stage\\st100", 0x02);
//   while (!(r->getState() & (cResource::STATE_LOADED | cResource::STATE_FAILED))) wait();
//   r->release();
//
// The system is not a `cSystem`: this module sits below the application
// shell. It always locks, as a system with its own lock flag set would.
//
// Threads: every public operation may be called from any thread. The lock
// guards the table, every reference count, the request queue and the busy
// flag; loading and deleting run outside it.

#include "engine/core/ZrCriticalSection.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrObject.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrString.h"
#include "engine/io/ZrStream.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <semaphore>
#include <thread>

#include <zlib.h>

class cResource;

class sResource : public ZrObject {
    ZR_DTI_DECLARE(sResource)

    /// Load flags of `getResource`.
    enum LoadFlag : uint32_t {
        LOAD_SYNC = 0x0001,
        LOAD_ASYNC = 0x0002,
        LOAD_HDD_CACHE = 0x0004,
        LOAD_BACKGROUND = 0x0020,
        LOAD_CREATE = 0x0040,
        LOAD_FIND_ONLY = 0x0080,
        LOAD_OPTION_100 = 0x0100,
        LOAD_RECORD = 0x0200,
        LOAD_QUALITY_0 = 0x0800,
        LOAD_QUALITY_1 = 0x2000,
        LOAD_QUALITY_3 = 0x4000,
        LOAD_QUALITY_4 = 0x8000,
    };

    static constexpr uint32_t TYPE_MAX = 1024;
    static constexpr uint32_t BUCKET_NUM = 2048;
    static constexpr uint32_t SLOT_NUM = 4;
    static constexpr uint32_t PROBE_NUM = 17;
    static constexpr uint32_t QUEUE_MAX = 1024;
    static constexpr uint32_t DECODE_WORKER_MAX = 3;
    static constexpr uint32_t DECODE_JOB_MAX = 4096;
    static constexpr uint32_t DECODE_READ_SIZE = 0x20000;
    static constexpr uint32_t DEFAULT_RING_SIZE = 0x100000;
    /// The report of an entry that does not inflate (zlib's message, its result): the disc was
    /// removed during loading, or the disc or the data on the hard disk is damaged.
    static constexpr char INFLATE_MESSAGE[] =
        "inflate: %s : %d(ロード中のディスク取り出しまたはディスクに破損、HDD上のデータ破損が発生しました)"
        "[rArchive::DecompressStream]\n";
    /// How a run of inflating into the output space ended.
    enum InflateRun { INFLATE_FAILED = -1, INFLATE_FULL = 0, INFLATE_END = 1 };

    /// One concrete resource class: its default attributes and extension.
    class TypeInfo : public ZrObject {
        ZR_DTI_DECLARE(TypeInfo)
        void createProperty(ZrPropertyList* list) override;
        uint32_t mAttr = 0;
        const char* mExt = "";
        const ZrDTI* mpDTI = nullptr;
    };

    /// Settings of a remote conversion PC; kept and edited, read by nothing here.
    class RemoteInfo : public ZrObject {
        ZR_DTI_DECLARE(RemoteInfo)
        RemoteInfo();
        void createProperty(ZrPropertyList* list) override;
        bool mEnable = false;
        char mFileName[64] = {};
        char mPCName[64] = {};
        char mFolderName[64] = {};
        uint32_t mFileNameLength = 0;
        uint32_t mPCNameLength = 0;
        uint32_t mFolderNameLength = 0;
    };

    /// The custom property type "resource": a resource pointer written as the pairs "rtype"
    /// (class name, "null" for none) and "path"; reading requests the resource (flags 0x41
    /// when the entry has ATTR_LOAD_OPTION, else 0x01). A field entry keeps the new reference
    /// and gives up the old one; an accessor entry's setter takes its own.
    class ResourcePropertyHandler : public ZrProperty::CustomType {
    public:
        const char* getName() const override { return "resource"; }
        uint32_t writePairs(const ZrProperty* entry, Pair* pairs) override;
        void readPairs(ZrProperty* entry, const Pair* pairs, uint32_t count) override;
        /// The one handler, registered once for every resource system of the program.
        static void registerOnce();
    };

    /// Feeds one job of a parallel archive decode to its resource's `load`, inflating
    /// straight out of the read ring. Lives on a decode worker's stack for one job.
    class DecompressStream : public ZrStream {
        ZR_DTI_DECLARE(DecompressStream)
        DecompressStream() = default;
        ~DecompressStream() override;
        /// Starts zlib for job `job`; false (and a message) when zlib refuses.
        bool begin(sResource* system, uint32_t job);
        uint32_t read(void* dst, uint32_t count) override;
        uint32_t getSize() override { return mTotal; }

    private:
        /// Inflates into zlib's output space, taking chunks from the ring as they arrive.
        InflateRun run();

        sResource* mpSystem = nullptr;
        uint32_t mJob = 0;
        uint32_t mProduced = 0;
        uint32_t mTotal = 0;
        uint32_t mChunk = 0; ///< compressed bytes of the chunk zlib holds
        bool mbStarted = false;
        bool mbEnded = false;
        z_stream mZ = {};
    };

    /// `ringSize`: bytes of the parallel decode's read ring (a multiple of 128 KiB, at
    /// least 512 KiB).
    explicit sResource(uint32_t ringSize = DEFAULT_RING_SIZE);
    ~sResource() override;
    sResource(const sResource&) = delete;
    sResource& operator=(const sResource&) = delete;

    static sResource* getInstance() { return spInstance; }
    /// Processors the system plans its workers for; 0 asks the host. The main system may set
    /// it before the resource system is created.
    static uint32_t sProcessorCount;

    void createProperty(ZrPropertyList* list) override;
    /// The per-frame preparation step: nothing here.
    virtual void prepare() {}
    /// Before a scene is loaded: nothing is cached beyond the live resources, which their
    /// users release.
    virtual void clear() {}
    /// Runs the preparation step 64 times.
    virtual void flush();
    /// The live resource of `id` with a reference added, or null; a failed or cancelled one
    /// is taken out of the table.
    virtual cResource* find(uint64_t id);
    /// One entry of a sequentially decoded archive, read from `stream`.
    virtual cResource* createFromStream(ZrStream* stream, const ZrDTI* dti, const char* path, uint32_t quality);
    /// The resource of class `dti` at `path`, with a reference added for the caller, or null.
    virtual cResource* getResource(const ZrDTI* dti, const char* path, uint32_t flags);
    /// A resource named by a full file path; its class by the extension under `root`.
    virtual cResource* loadFile(const char* filePath, const ZrDTI* root, uint32_t flags);
    /// Gives one reference back; the last one deletes the resource.
    virtual void release(cResource* resource);
    void addRef(cResource* resource);

    /// A record not read from any file (attribute 0x80); a live one is reused.
    cResource* createRecord(const ZrDTI* dti, const char* path, uint32_t size, uint32_t quality);
    /// Reads a new resource from `stream`: `load` then `setup`. False (and a message for an
    /// empty stream) on failure.
    bool loadFromStream(ZrStream* stream, cResource* resource);
    /// True while the loader thread works or requests wait.
    bool isLoading();
    /// The next load number (from 1).
    uint32_t nextLoadNumber() { return mLoadCounter.fetch_add(1, std::memory_order_acq_rel); }

    /// The physical file of a resource ("" for none).
    void getFilePath(char* dst, cResource* resource);
    /// The physical file of (class, path); the destination is untouched for an unknown class.
    void getTypeFilePath(char* dst, const ZrDTI* dti, const char* path);
    /// The type table's entry of a concrete class, or null.
    const TypeInfo* getTypeFromDTI(const ZrDTI* dti);
    /// The class whose extension is `ext` (any case), native or not, under `root`; `fallback`
    /// when none.
    const ZrDTI* findTypeByExtension(const char* ext, bool native, const ZrDTI* root, const ZrDTI* fallback);
    /// For a text twin: its binary-format parent class's resource at the same path; else null.
    cResource* getBinaryForm(cResource* resource, uint32_t flags);
    void setRootDirectory(const char* folder);
    /// With the cache switch on, the path of a local copy of `src`; true when it is used.
    bool copyToCache(char* dst, const char* src);
    /// Loads every archive that has an "arc.xml" description below the resource folder.
    void buildArchives();
    /// Sets the quit flag, cancels every resource and ends the loader and decode workers.
    void stopLoader();

    uint32_t getTypeCount() const { return mTypeCount; }
    const TypeInfo& getType(uint32_t i) const { return mTypeInfo[i]; }
    uint32_t getDecodeWorkerCount() const { return mDecodeWorkerNum; }

    // --- parallel archive decoding ---------------------------------------------------

    /// Starts a decode of the archive data on `stream`, positioned at the first entry's data.
    void beginDecode(ZrStream* stream);
    /// Adds one entry; returns its resource (a live one is reused), or null when refused.
    cResource* addDecodeJob(const char* path, const ZrDTI* dti, uint32_t offset, uint32_t compressedSize,
                            uint32_t size, uint32_t quality);
    /// Reads the data into the ring while the workers inflate the entries; true when every job
    /// and every `setup` succeeded.
    bool executeDecode(cResource* archive);

    /// After an entry's last byte: its zlib stream must end right there, with a good check
    /// value. `run` inflates on into the output space set here (one spare byte) and returns an
    /// `InflateRun`. A stream that fails its check has been reported by `run`; one that goes
    /// on past the entry's size is reported here. True when the stream ends.
    template <class Run> static bool inflateEndsHere(z_stream& z, Run&& run) {
        uint8_t spare;
        z.next_out = &spare;
        z.avail_out = 1;
        const int result = run();
        if (result == INFLATE_FAILED) return false;
        if (result == INFLATE_END && z.avail_out == 1) return true;
        ZrLog::print(INFLATE_MESSAGE, "???", Z_DATA_ERROR);
        return false;
    }
    /// Starts zlib on `z`; false and "inflateInit: ..." when it refuses.
    static bool initInflate(z_stream& z);
    /// Ends zlib on `z`; "inflateEnd: ..." when it reports an error.
    static void endInflate(z_stream& z);

    /// Normalised form of a request path: cut to 64 characters, one leading backslash dropped,
    /// runs of backslashes collapsed. `dst` holds 64 characters.
    static void normalizePath(char* dst, const char* path);
    /// The case-sensitive hash of a normalised path.
    static uint32_t hashPath(const char* normalized);

    ZrString mRootDirectory;
    ZrString mResourcePath;
    ZrString mNativePath;
    ZrString mResourceFolder;
    ZrString mNativeFolder;
    bool mOptimizeEnable = true;
    bool mBuildComplete = false;
    bool mForceHDDCache = false;
    bool mForceBackGround = false;
    bool mAutoUpdate = true;
    bool mRemoteConvert = true;
    /// The HDD cache operates only when this is on; nothing here turns it on.
    bool mbCacheEnable = false;

protected:
    struct Request {
        const ZrDTI* mpDTI;
        const char* mpPath;
        uint32_t mHash;
        uint32_t mTypeId;
        uint32_t mFlags;
    };
    cResource* loadSync(const Request& request);
    cResource* requestAsync(const Request& request);
    /// True (and a message) when `found` is not the requested resource.
    bool checkHashConflict(cResource* found, const ZrDTI* dti, const char* path);

private:
    struct DecodeJob {
        cResource* mpResource;
        uint32_t mOffset;
        uint32_t mSize;
        uint32_t mCompressedSize;
        uint32_t mConsumed;
        uint32_t mFlags; ///< bit 0 done, bit 1 decode attempted, bits 2 and up the worker
    };
    /// An auto-reset event.
    class Event {
    public:
        void set();
        void reset();
        void wait();

    private:
        std::mutex mMutex;
        std::condition_variable mCond;
        bool mbSet = false;
    };
    struct DecodeWorker {
        std::thread mThread;
        Event mStart;
        Event mDone;
    };

    void lock() { mLock.enter(); }
    void unlock() { mLock.leave(); }
    /// Under the lock: the slot holding a resource with this identity, or null.
    cResource** lookup(uint64_t key);
    /// Under the lock: a live match with a reference added; a dead one is taken out.
    cResource* takeLive(uint64_t key);
    void insert(cResource* resource);
    void remove(cResource* resource);
    /// Under the lock: a live resource of the same identity wins (with a reference added, and
    /// `resource` is deleted); otherwise `resource` goes into the table. Returns the one kept.
    cResource* insertOrTakeWinner(cResource* resource);
    /// Deletes a resource nobody holds (its class's destructor frees it).
    static void destroy(cResource* resource);
    /// A new resource of `dti` with identity, quality and path set.
    cResource* newResource(const ZrDTI* dti, const char* normalized, uint64_t key, uint32_t quality);
    void buildTypeTable(const ZrDTI* parent);
    void loaderThread();
    void decodeWorker(uint32_t index);
    /// Under the decode lock: a job finished, or the oldest unfinished one handed data back
    /// (only its progress makes room in the ring); wakes the driver.
    void signalProgress() {
        ++mDecodeProgress;
        mDecodeProgressCond.notify_one();
    }

    static sResource* spInstance;

    ZrCriticalSection mLock;
    TypeInfo mTypeInfo[TYPE_MAX];
    uint32_t mTypeCount = 0;
    cResource* mTable[BUCKET_NUM][SLOT_NUM] = {};
    std::atomic<bool> mbQuit{false};

    std::thread mLoader;
    std::counting_semaphore<QUEUE_MAX> mLoadSemaphore{0};
    cResource* mQueue[QUEUE_MAX] = {};
    uint32_t mQueueCount = 0;
    char mLoadingName[64] = {};
    uint32_t mLoadingAttr = 0;
    bool mbBusy = false;
    std::atomic<uint32_t> mLoadCounter{1};

    uint32_t mDecodeWorkerNum = 0;
    DecodeWorker mDecodeWorkers[DECODE_WORKER_MAX];

    // Parallel decode state; mDecodeLock guards everything below it.
    ZrStream* mpDecodeStream = nullptr;
    std::mutex mDecodeLock;
    /// Signalled when the read position advances or the decode aborts: workers waiting for
    /// data wake at once instead of at their next poll.
    std::condition_variable mDecodeDataCond;
    /// Signalled when the oldest unfinished job hands a chunk back or any job finishes: the
    /// driver waiting for ring space or for the last jobs wakes at once.
    std::condition_variable mDecodeProgressCond;
    uint32_t mDecodeProgress = 0; ///< counts the signals of mDecodeProgressCond
    cResource* mpDecodeArchive = nullptr;
    uint8_t* mpRing = nullptr;
    uint32_t mRingSize = 0;
    uint32_t mNeededEnd = 0;
    uint32_t mReadPosition = 0;
    uint32_t mReadLimit = 0; ///< archive data available after the first entry's data
    uint32_t mJobCount = 0;
    uint32_t mNextJob = 0;
    uint32_t mDoneCount = 0;
    bool mbAbort = false;
    bool mbJobOverflow = false;
    uint32_t mArchiveSize = 0;
    uint32_t mArchiveTotal = 0;
    DecodeJob mJobs[DECODE_JOB_MAX] = {};
};
