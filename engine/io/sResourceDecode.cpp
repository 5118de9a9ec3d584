// Parallel decoding of an archive read by the loader thread: the loader streams
// the archive's data into the read ring in 128 KiB reads while the decode
// workers take the entries in table order and inflate each one straight out of
// the ring into its resource.
//
// Ring discipline: data position p (counted from the first decoded entry's
// data) lives at ring[p % ring size]. The driver never reads more than ring
// size - 256 KiB ahead of the consumed point of the oldest job that still
// reads the ring, so the chunk a worker inflates (at most 128 KiB behind that
// point) is never overwritten. A member decoded whole is copied out of the
// ring as it arrives; once all its data is copied its job holds the ring no
// more while it decodes.
#include "engine/core/ZrLog.h"
#include "engine/io/cResource.h"
#include "engine/io/sResource.h"

#include <algorithm>
#include <chrono>
#include <cstring>

ZR_DTI_DEFINE(sResource::DecompressStream, ZrStream, 0)

namespace {
constexpr uint32_t kJobDone = 1;
constexpr uint32_t kJobAttempted = 2;
/// Longest wait between two checks of the decode state. Every change a waiter looks for is
/// also signalled, so this bounds a wait only if a signal is missed.
constexpr std::chrono::milliseconds kPoll{1};
} // namespace

// --- Events ----------------------------------------------------------------------------------

void sResource::Event::set() {
    std::lock_guard<std::mutex> guard(mMutex);
    mbSet = true;
    mCond.notify_one();
}

void sResource::Event::reset() {
    std::lock_guard<std::mutex> guard(mMutex);
    mbSet = false;
}

void sResource::Event::wait() {
    std::unique_lock<std::mutex> guard(mMutex);
    mCond.wait(guard, [this] { return mbSet; });
    mbSet = false;
}

// --- The job table -----------------------------------------------------------------------------

void sResource::beginDecode(ZrStream* stream) {
    std::lock_guard<std::mutex> guard(mDecodeLock);
    mpDecodeStream = stream;
    mNeededEnd = mReadPosition = mReadLimit = 0;
    mNextJob = mDoneCount = mJobCount = 0;
    mbAbort = mbJobOverflow = false;
    mpDecodeArchive = nullptr;
    std::fill(std::begin(mJobs), std::end(mJobs), DecodeJob{});
}

cResource* sResource::addDecodeJob(const char* path, const ZrDTI* dti, uint32_t offset, uint32_t compressedSize,
                                   uint32_t size, uint32_t quality) {
    {
        std::lock_guard<std::mutex> guard(mDecodeLock);
        if (mJobCount >= DECODE_JOB_MAX) {
            // The table is full: the decode fails as a whole instead of losing entries.
            if (!mbJobOverflow) ZrLog::print("Decode job table overflow. %s\n", path);
            mbJobOverflow = true;
            return nullptr;
        }
    }
    cResource* r = createRecord(dti, path, size, quality);
    if (!r) return nullptr;
    std::lock_guard<std::mutex> guard(mDecodeLock);
    mJobs[mJobCount++] = DecodeJob{r, offset, size, compressedSize, 0, 0};
    return r;
}

// --- The driver ----------------------------------------------------------------------------------

bool sResource::executeDecode(cResource* archive) {
    ZrStream* stream = mpDecodeStream;
    if (!stream || !mpRing || mbQuit.load()) return false;
    {
        std::lock_guard<std::mutex> guard(mDecodeLock);
        if (mbJobOverflow) return false;
        mpDecodeArchive = archive;
        mArchiveSize = archive ? archive->mSize : 0;
        mArchiveTotal = 0;
        for (uint32_t i = 0; i < mJobCount; ++i) mArchiveTotal += mJobs[i].mSize;
        const uint32_t start = stream->tell();
        const uint32_t fileSize = stream->getSize();
        mReadLimit = fileSize > start ? fileSize - start : 0;
    }
    for (uint32_t i = 0; i < mDecodeWorkerNum; ++i) {
        mDecodeWorkers[i].mDone.reset();
        mDecodeWorkers[i].mStart.set();
    }

    uint32_t pending = 0;
    if (mReadLimit > 0) {
        stream->readAsync(mpRing + mReadPosition % mRingSize, DECODE_READ_SIZE);
        pending = DECODE_READ_SIZE;
    }
    bool failed = false;
    for (;;) {
        if (pending) stream->wait();
        bool allDone, stop;
        int64_t lead;
        uint32_t progress;
        {
            std::lock_guard<std::mutex> guard(mDecodeLock);
            progress = mDecodeProgress;
            mReadPosition += pending;
            pending = 0;
            mbAbort = mbAbort || mbQuit.load() || (archive && (archive->getState() & cResource::STATE_CANCELLED));
            // The ring is held by the first job that still reads it: a job whose data is all
            // taken (gathered for a whole decode) holds nothing, even while it decodes.
            bool donePrefix = true;
            for (uint32_t i = mDoneCount ? mDoneCount - 1 : 0; i < mJobCount; ++i) {
                const DecodeJob& job = mJobs[i];
                mNeededEnd = job.mOffset + job.mConsumed;
                const bool done = job.mFlags & kJobDone;
                if (donePrefix && done && i >= mDoneCount) {
                    mDoneCount = i + 1;
                    if (job.mpResource->getState() & cResource::STATE_FAILED) failed = true;
                }
                donePrefix = donePrefix && done;
                if (!done && job.mConsumed < job.mCompressedSize) break;
            }
            lead = int64_t(mReadPosition) - int64_t(mNeededEnd);
            // A failed entry fails the archive: no more jobs are handed out, while those already
            // taken are still fed and finish whole.
            if (failed) mbAbort = true;
            stop = mbAbort && mNextJob == mDoneCount;
            if (stop) failed = true;
            allDone = mDoneCount == mJobCount;
            mDecodeDataCond.notify_all();
        }
        if (stop || allDone) break;

        if (mReadPosition < mReadLimit && lead < int64_t(mRingSize) - 2 * int64_t(DECODE_READ_SIZE)) {
            if (int64_t(mNeededEnd) - int64_t(mReadPosition) >= int64_t(DECODE_READ_SIZE)) {
                // Data no job needs (skipped or already loaded entries) is passed over whole reads at a time.
                const uint32_t gap = (mNeededEnd - mReadPosition) & ~(DECODE_READ_SIZE - 1);
                stream->seek(gap, ZrStream::ORIGIN_CURRENT);
                std::lock_guard<std::mutex> guard(mDecodeLock);
                mReadPosition += gap;
            }
            stream->readAsync(mpRing + mReadPosition % mRingSize, DECODE_READ_SIZE);
            pending = DECODE_READ_SIZE;
        } else {
            // The ring is full or everything is read: wait until a job moves on.
            std::unique_lock<std::mutex> guard(mDecodeLock);
            mDecodeProgressCond.wait_for(guard, kPoll, [&] { return mDecodeProgress != progress; });
        }
    }
    if (pending) stream->wait();
    for (uint32_t i = 0; i < mDecodeWorkerNum; ++i) mDecodeWorkers[i].mDone.wait();

    bool ok = !failed;
    if (ok) {
        for (uint32_t i = 0; i < mJobCount; ++i) {
            const DecodeJob& job = mJobs[i];
            if (!(job.mFlags & kJobAttempted)) continue;
            if (!job.mpResource->setup()) {
                job.mpResource->addState(cResource::STATE_FAILED);
                ok = false;
                break;
            }
            job.mpResource->addState(cResource::STATE_LOADED);
        }
    }
    if (!ok) {
        // Entries that will never finish are marked failed, so nobody waits for them.
        for (uint32_t i = 0; i < mJobCount; ++i) {
            cResource* r = mJobs[i].mpResource;
            if (!(r->getState() & cResource::STATE_LOADED)) r->addState(cResource::STATE_FAILED);
        }
    }
    std::lock_guard<std::mutex> guard(mDecodeLock);
    mpDecodeStream = nullptr;
    mpDecodeArchive = nullptr;
    return ok;
}

// --- The workers ---------------------------------------------------------------------------------

void sResource::decodeWorker(uint32_t index) {
    DecodeWorker& self = mDecodeWorkers[index];
    for (;;) {
        self.mStart.wait();
        if (mbQuit.load()) {
            // A driver that started just before the quit still waits for this worker.
            self.mDone.set();
            return;
        }
        for (;;) {
            uint32_t j;
            {
                std::unique_lock<std::mutex> guard(mDecodeLock);
                for (;;) {
                    if (mbAbort || mNextJob >= mJobCount) break;
                    const DecodeJob& next = mJobs[mNextJob];
                    if ((next.mpResource->getState() & cResource::STATE_LOADED) || next.mOffset < mReadPosition) break;
                    mDecodeDataCond.wait_for(guard, kPoll);
                }
                if (mbAbort || mNextJob >= mJobCount) break;
                j = mNextJob++;
                mJobs[j].mFlags |= index << 2;
            }
            cResource* r = mJobs[j].mpResource;
            bool attempted = false;
            if (!(r->getState() & cResource::STATE_LOADED)) {
                DecompressStream stream;
                if (stream.begin(this, j, &self.mWhole)) {
                    attempted = true;
                    if (r->load(&stream)) {
                        r->setTag(nextLoadNumber());
                    } else {
                        r->addState(cResource::STATE_FAILED);
                        ZrLog::print("Load failed(Archive). %s.%s\n", r->mPath, r->getExtension());
                    }
                } else {
                    r->addState(cResource::STATE_FAILED);
                }
            }
            std::lock_guard<std::mutex> guard(mDecodeLock);
            mJobs[j].mConsumed = mJobs[j].mCompressedSize;
            mJobs[j].mFlags |= kJobDone | (attempted ? kJobAttempted : 0);
            signalProgress();
        }
        self.mDone.set();
    }
}

// --- The stream of one job --------------------------------------------------------------------------

bool sResource::DecompressStream::begin(sResource* system, uint32_t job, WholeMember* whole) {
    mpSystem = system;
    mpWhole = whole;
    if (mpWhole) mpWhole->clear();
    mJob = job;
    mTotal = system->mJobs[job].mSize;
    mProduced = mChunk = mGatheredUsed = 0;
    mpGathered = nullptr;
    mbEnded = false;
    if (!initInflate(mZ)) return false;
    mbStarted = true;
    return true;
}

sResource::DecompressStream::~DecompressStream() {
    if (mbStarted) endInflate(mZ);
}

sResource::InflateRun sResource::DecompressStream::run() {
    sResource& s = *mpSystem;
    DecodeJob& job = s.mJobs[mJob];
    while (mZ.avail_out > 0) {
        if (mZ.avail_in == 0 && mpGathered) {
            // The member's data is all here: zlib takes it in the ring's chunk size.
            const uint32_t left = job.mCompressedSize - mGatheredUsed;
            if (left == 0) {
                ZrLog::print(INFLATE_MESSAGE, "???", Z_BUF_ERROR);
                return INFLATE_FAILED;
            }
            const uint32_t chunk = std::min(left, DECODE_READ_SIZE);
            mZ.next_in = const_cast<Bytef*>(mpGathered + mGatheredUsed);
            mZ.avail_in = chunk;
            mGatheredUsed += chunk;
        } else if (mZ.avail_in == 0) {
            std::unique_lock<std::mutex> guard(s.mDecodeLock);
            job.mConsumed += mChunk;
            if (mChunk && mJob == s.mDoneCount) s.signalProgress();
            mChunk = 0;
            const uint32_t left = job.mCompressedSize - job.mConsumed;
            if (left == 0) {
                // The entry's data is used up while zlib still wants more: the data is damaged.
                guard.unlock();
                ZrLog::print(INFLATE_MESSAGE, "???", Z_BUF_ERROR);
                return INFLATE_FAILED;
            }
            const uint32_t position = job.mOffset + job.mConsumed;
            const uint32_t at = position % s.mRingSize;
            const uint32_t chunk = std::min({left, DECODE_READ_SIZE, s.mRingSize - at});
            // The driver reads on until every job taken has finished; only a shutdown stops it.
            while (s.mReadPosition < position + chunk && !s.mbQuit.load()) s.mDecodeDataCond.wait_for(guard, kPoll);
            if (s.mReadPosition < position + chunk) return INFLATE_FAILED;
            mChunk = chunk;
            mZ.next_in = s.mpRing + at;
            mZ.avail_in = chunk;
        }
        const int ret = inflate(&mZ, Z_NO_FLUSH);
        if (ret == Z_STREAM_END) {
            mbEnded = true;
            return INFLATE_END;
        }
        if (ret != Z_OK) {
            ZrLog::print(INFLATE_MESSAGE, mZ.msg ? mZ.msg : "???", ret);
            return INFLATE_FAILED;
        }
    }
    return INFLATE_FULL;
}

int64_t sResource::DecompressStream::readWhole(void* dst, uint32_t count) {
    sResource& s = *mpSystem;
    DecodeJob& job = s.mJobs[mJob];
    const uint32_t packedSize = job.mCompressedSize;
    uint8_t* packed = mpWhole && WholeMember::fits(packedSize, mTotal) ? mpWhole->packedSpace(packedSize) : nullptr;
    if (!packed) return 0;
    // Copy the data out of the ring chunk by chunk as the driver reads it, moving the job
    // on after each, so that the ring never waits for this member's decode.
    for (uint32_t gathered = 0; gathered < packedSize;) {
        std::unique_lock<std::mutex> guard(s.mDecodeLock);
        const uint32_t position = job.mOffset + gathered;
        const uint32_t at = position % s.mRingSize;
        const uint32_t chunk = std::min({packedSize - gathered, DECODE_READ_SIZE, s.mRingSize - at});
        while (s.mReadPosition < position + chunk && !s.mbQuit.load()) s.mDecodeDataCond.wait_for(guard, kPoll);
        if (s.mReadPosition < position + chunk) return -1;
        guard.unlock();
        std::memcpy(packed + gathered, s.mpRing + at, chunk);
        gathered += chunk;
        guard.lock();
        job.mConsumed = gathered;
        // Jobs before this one may have taken all their data too: the driver may read on.
        s.signalProgress();
    }
    const uint32_t n = mpWhole->decode(packed, packedSize, mTotal, dst, count);
    // What libdeflate refuses, zlib decodes again from the gathered copy.
    if (n == 0) mpGathered = packed;
    return n;
}

uint32_t sResource::DecompressStream::read(void* dst, uint32_t count) {
    if (!mbStarted || count == 0 || mbEnded || mProduced >= mTotal) return 0;
    count = std::min(count, mTotal - mProduced);
    // The first read tries the whole member; what libdeflate refuses, zlib decodes again
    // from the member's first byte, so a damaged member reports as it always has.
    if (mProduced == 0 && mZ.total_in == 0 && !mpGathered && !(mpWhole && mpWhole->isActive())) {
        const int64_t n = readWhole(dst, count);
        if (n < 0) {
            mbEnded = true;
            return 0;
        }
        if (n > 0) {
            mProduced += uint32_t(n);
            return uint32_t(n);
        }
    } else if (mpWhole && mpWhole->isActive()) {
        const uint32_t n = mpWhole->read(dst, count);
        mProduced += n;
        return n;
    }
    mZ.next_out = static_cast<Bytef*>(dst);
    mZ.avail_out = count;
    const InflateRun result = run();
    const uint32_t produced = count - mZ.avail_out;
    bool ok = result != INFLATE_FAILED;
    // Filling the entry's size is not enough: the stream's check value comes after its data.
    if (ok && result == INFLATE_FULL && mProduced + produced == mTotal) ok = inflateEndsHere(mZ, [this] { return run(); });
    {
        // Only what zlib has taken of the ring chunk is given back: a read that filled its
        // output with input left over still reads the rest of the chunk from the ring, and
        // the driver must not read over it (nor count the member as holding nothing).
        const uint32_t used = mChunk - std::min<uint32_t>(mChunk, mZ.avail_in);
        sResource& s = *mpSystem;
        std::lock_guard<std::mutex> guard(s.mDecodeLock);
        s.mJobs[mJob].mConsumed += used;
        if (used && mJob == s.mDoneCount) s.signalProgress();
        mChunk -= used;
    }
    if (!ok) {
        mbEnded = true;
        return 0;
    }
    mProduced += produced;
    return produced;
}
