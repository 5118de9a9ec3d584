#include "engine/io/rArchive.h"

#include "engine/core/ZrLog.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/sResource.h"

#include <algorithm>
#include <chrono>
#include <cstring>

ZR_DTI_DEFINE(rArchive, cResource, 0)
ZR_DTI_DEFINE(rArchive::DecompressStream, ZrStream, 0)

rArchive::EntryFilter rArchive::sEntryFilter = nullptr;
void* rArchive::spEntryFilterContext = nullptr;
rArchive::KeyProvider rArchive::sKeyProvider = nullptr;

namespace {
uint32_t readU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

/// Frees a temporary block when it goes out of scope.
struct TempBlock {
    explicit TempBlock(uint64_t size) : mp(size && size <= 0xFFFFFFFFu ? ZrStream::allocateBuffer(uint32_t(size)) : nullptr) {}
    ~TempBlock() { ZrStream::freeBuffer(mp); }
    TempBlock(const TempBlock&) = delete;
    TempBlock& operator=(const TempBlock&) = delete;
    void* mp;
};
} // namespace

// --- The deciphering stream ---------------------------------------------------------------------

bool rArchive::DecipherStream::open(ZrStream* under, const char* key) {
    mpUnder = under;
    std::strncpy(mKey, key ? key : "", KEY_SIZE - 1);
    mKey[KEY_SIZE - 1] = '\0';
    mCipher.setKey(mKey);
    return mCipher.schedule();
}

uint32_t rArchive::DecipherStream::read(void* dst, uint32_t count) {
    if (!mpUnder) return 0;
    const uint32_t n = mpUnder->read(dst, count);
    // Whole blocks only: a cut-off tail has no block to decipher.
    mCipher.decrypt(dst, dst, n & ~(ZrCipher::BLOCK_SIZE - 1));
    return n;
}

void rArchive::DecipherStream::flush() {
    if (mpUnder) mpUnder->flush();
    (void)mCipher.schedule();
}

// --- The sequential stream ----------------------------------------------------------------------

rArchive::DecompressStream::DecompressStream(ZrStream* stream, rArchive* archive)
    : mpStream(stream), mpArchive(archive), mStreamSize(stream ? stream->getSize() : 0) {
    mpBuffer[0] = static_cast<uint8_t*>(allocateBuffer(WINDOW_SIZE));
    mpBuffer[1] = static_cast<uint8_t*>(allocateBuffer(WINDOW_SIZE));
}

rArchive::DecompressStream::~DecompressStream() {
    waitAhead();
    if (mbZlib) inflateEnd(&mZ);
    freeBuffer(mpBuffer[0]);
    freeBuffer(mpBuffer[1]);
}

void rArchive::DecompressStream::waitAhead() {
    if (!mbAheadPending) return;
    mpStream->wait();
    mbAheadPending = false;
}

void rArchive::DecompressStream::startAhead(uint32_t index, uint32_t window) {
    if (window >= mStreamSize) {
        mWindow[index] = NO_WINDOW;
        mFilled[index] = 0;
        return;
    }
    mpStream->seek(window, ORIGIN_BEGIN);
    mWindow[index] = window;
    mFilled[index] = mpStream->readAsync(mpBuffer[index], std::min(WINDOW_SIZE, mStreamSize - window));
    mAheadIndex = index;
    mbAheadPending = true;
}

bool rArchive::DecompressStream::reset(uint32_t offset, uint32_t compressedSize, uint32_t size) {
    if (mbZlib) inflateEnd(&mZ);
    mbZlib = false;
    mDataOffset = offset;
    mCompressedSize = mInputLeft = compressedSize;
    mSize = size;
    mProduced = 0;
    mbFirst = true;
    mbEnded = false;
    mWhole.clear();
    if (!sResource::initInflate(mZ)) return false;
    mbZlib = true;
    return true;
}

bool rArchive::DecompressStream::feed(uint32_t index, uint32_t within) {
    if (mWindow[index] == NO_WINDOW || within >= mFilled[index] || mInputLeft == 0) return false;
    const uint32_t n = std::min(mFilled[index] - within, mInputLeft);
    mZ.next_in = mpBuffer[index] + within;
    mZ.avail_in = n;
    mInputLeft -= n;
    mZlibIndex = index;
    return true;
}

bool rArchive::DecompressStream::firstWindow() {
    const uint32_t window = mDataOffset & ~(WINDOW_SIZE - 1);
    const uint32_t within = mDataOffset - window;
    if (mWindow[mZlibIndex] == window && mFilled[mZlibIndex] > within) return feed(mZlibIndex, within);
    if (mWindow[mAheadIndex] == window && (mbAheadPending || mFilled[mAheadIndex] > within)) {
        waitAhead();
        const uint32_t taken = mAheadIndex;
        if (!feed(taken, within)) return false;
        startAhead(taken ^ 1, window + WINDOW_SIZE);
        return true;
    }
    waitAhead();
    const uint32_t index = mZlibIndex;
    mpStream->seek(window, ORIGIN_BEGIN);
    mWindow[index] = window;
    mFilled[index] = mpStream->read(mpBuffer[index], std::min(WINDOW_SIZE, mStreamSize > window ? mStreamSize - window : 0));
    if (!feed(index, within)) return false;
    startAhead(index ^ 1, window + WINDOW_SIZE);
    return true;
}

int rArchive::DecompressStream::run() {
    while (mZ.avail_out > 0) {
        if (mZ.avail_in == 0) {
            // The window read ahead goes to zlib; the one zlib finished takes the next read.
            const uint32_t finished = mZlibIndex;
            waitAhead();
            const uint32_t next = mAheadIndex;
            if (next == finished || !feed(next, 0)) {
                ZrLog::print(sResource::INFLATE_MESSAGE, "???", Z_BUF_ERROR);
                return sResource::INFLATE_FAILED;
            }
            startAhead(finished, mWindow[next] + WINDOW_SIZE);
        }
        const int ret = inflate(&mZ, Z_NO_FLUSH);
        if (ret == Z_STREAM_END) {
            mbEnded = true;
            return sResource::INFLATE_END;
        }
        if (ret != Z_OK) {
            ZrLog::print(sResource::INFLATE_MESSAGE, mZ.msg ? mZ.msg : "???", ret);
            return sResource::INFLATE_FAILED;
        }
    }
    return sResource::INFLATE_FULL;
}

uint32_t rArchive::DecompressStream::readWhole(void* dst, uint32_t count) {
    if (!sResource::WholeMember::fits(mCompressedSize, mSize) || mDataOffset >= mStreamSize ||
        mCompressedSize > mStreamSize - mDataOffset)
        return 0;
    // An enciphered archive deciphers whole 8-byte blocks: the read takes the member's last
    // block whole where the file holds it.
    const uint32_t blocks = uint32_t(std::min<uint64_t>((uint64_t(mCompressedSize) + 7) & ~uint64_t(7),
                                                        mStreamSize - mDataOffset));
    uint8_t* packed = mWhole.packedSpace(blocks);
    if (!packed) return 0;
    // The read-ahead shares the stream; the windows it filled stay valid for the zlib road.
    waitAhead();
    mpStream->seek(mDataOffset, ORIGIN_BEGIN);
    if (mpStream->read(packed, blocks) < mCompressedSize) return 0;
    return mWhole.decode(packed, mCompressedSize, mSize, dst, count);
}

uint32_t rArchive::DecompressStream::read(void* dst, uint32_t count) {
    if (!mbZlib || count == 0 || mbEnded || mProduced >= mSize) return 0;
    count = std::min(count, mSize - mProduced);
    if (mWhole.isActive()) {
        const uint32_t n = mWhole.read(dst, count);
        mProduced += n;
        return n;
    }
    bool ok = true;
    if (mbFirst) {
        // The whole member in one call; what libdeflate refuses, zlib decodes again from the
        // member's first byte, so a damaged member reports as it always has.
        if (const uint32_t n = readWhole(dst, count)) {
            mbFirst = false;
            mProduced += n;
            return n;
        }
        mbFirst = false;
        ok = firstWindow();
    }
    mZ.next_out = static_cast<Bytef*>(dst);
    mZ.avail_out = count;
    const int result = ok ? run() : sResource::INFLATE_FAILED;
    const uint32_t produced = count - mZ.avail_out;
    ok = result != sResource::INFLATE_FAILED;
    // Filling the entry's size is not enough: the stream's check value comes after its data.
    if (ok && result == sResource::INFLATE_FULL && mProduced + produced == mSize)
        ok = sResource::inflateEndsHere(mZ, [this] { return run(); });
    if (!ok) {
        mbEnded = true;
        return 0;
    }
    mProduced += produced;
    return produced;
}

void rArchive::DecompressStream::close() {
    if (mbZlib) sResource::endInflate(mZ);
    mbZlib = false;
    if (mpStream) mpStream->flush();
}

// --- The archive -----------------------------------------------------------------------------------

rArchive::rArchive() { mAttr = ATTR_NATIVE; }

rArchive::~rArchive() { clear(); }

void rArchive::clear() {
    if (mppEntries) {
        for (uint32_t i = 0; i < mEntryNum; ++i) {
            if (mppEntries[i]) cResource::release(mppEntries[i]);
            mppEntries[i] = nullptr;
        }
        ZrDTI::freeClass(DTI, mppEntries);
    }
    mppEntries = nullptr;
    mEntryNum = mTotal = mProgress = 0;
    mbEnciphered = false;
}

uint32_t rArchive::getTotalSize() const {
    uint32_t total = 0;
    for (uint32_t i = 0; i < mEntryNum; ++i) {
        const cResource* r = mppEntries[i];
        if (!r) continue;
        if (r->getDTI()->isKindOf(&rArchive::DTI))
            total += 8 + 8 * static_cast<const rArchive*>(r)->getEntryNum();
        else
            total += r->mSize;
    }
    return total;
}

const ZrDTI* rArchive::findClass(uint32_t typeId) {
    const ZrDTI* dti = ZrDTI::from(typeId);
    // Only concrete resource classes may be created from a number read from a file.
    if (!dti || dti->isAbstract() || !dti->isKindOf(&cResource::DTI)) return nullptr;
    return dti;
}

uint32_t rArchive::entryQuality(const Entry& entry) const {
    const int32_t q = int32_t(getQuality()) + int32_t(entry.getQualityOffset()) - 2;
    return static_cast<uint32_t>(std::clamp(q, 0, 4));
}

bool rArchive::load(ZrStream* stream) {
    uint8_t header[HEADER_SIZE];
    if (!stream || stream->read(header, HEADER_SIZE) != HEADER_SIZE) return false;
    const bool plain = std::memcmp(header, "ARC\0", 4) == 0;
    const bool enciphered = std::memcmp(header, "ARCC", 4) == 0;
    const bool references = std::memcmp(header, "ARCS", 4) == 0;
    if (!plain && !enciphered && !references) {
        printMagicError();
        return false;
    }
    if (readU16(header + 4) != VERSION) {
        printVersionError();
        return false;
    }
    clear();
    const uint32_t count = readU16(header + 6);
    mbEnciphered = enciphered;
    if (count > 0) {
        mppEntries = static_cast<cResource**>(ZrDTI::allocateClass(DTI, sizeof(cResource*) * count));
        if (!mppEntries) return false;
        std::memset(mppEntries, 0, sizeof(cResource*) * count);
    }
    mEntryNum = count;
    if (references) return loadReferences(stream);

    const auto started = std::chrono::steady_clock::now();
    const uint32_t fileSize = stream->getSize();
    char key[KEY_SIZE] = {};
    ZrStream* tableStream = stream;
    DecipherStream decipher;
    bool ok = true;
    if (enciphered) {
        if (!sKeyProvider || !sKeyProvider(key, this)) {
            ZrLog::print("暗号化キーが設定されていません\n");
            addState(STATE_CANCELLED);
        } else {
            key[KEY_SIZE - 1] = '\0';
            ok = decipher.open(stream, key);
            tableStream = &decipher;
        }
    }
    TempBlock tableBlock(uint64_t(sizeof(Entry)) * count);
    TempBlock flagBlock(count);
    Entry* table = static_cast<Entry*>(tableBlock.mp);
    bool* loadable = static_cast<bool*>(flagBlock.mp);
    if (count > 0 && !loadable) {
        ZrLog::print("Failed to allocate memory for bool(pLoadable).\n");
        return false;
    }
    if (ok && !(getState() & STATE_CANCELLED)) ok = count == 0 || (table && readTable(tableStream, table, fileSize));
    if (ok && !(getState() & STATE_CANCELLED)) {
        for (uint32_t i = 0; i < count; ++i) {
            const ZrDTI* dti = findClass(table[i].mTypeId);
            loadable[i] = !dti || !sEntryFilter || sEntryFilter(spEntryFilterContext, mPath, dti, table[i].mPath);
        }
    }
    if (getState() & STATE_CANCELLED) ok = false;
    if (ok) {
        ok = ((mAttr & ATTR_BACKGROUND) || !stream->isAsync())
                 ? decodeSequential(stream, enciphered ? key : nullptr, table, loadable)
                 : decodeParallel(stream, enciphered ? key : nullptr, table, loadable);
    }
    const float seconds = std::chrono::duration<float>(std::chrono::steady_clock::now() - started).count();
    ZrLog::printInfo("====Archive profile result. %s %dbyte %fsec %fmbps====\n", mPath, static_cast<int>(mTotal),
                     static_cast<double>(seconds),
                     seconds > 0 ? double(mTotal) / double(seconds) / 1048576.0 : 0.0);
    mElapsedTime = seconds;
    return ok;
}

bool rArchive::loadReferences(ZrStream* stream) {
    TempBlock records(uint64_t(REFERENCE_SIZE) * mEntryNum);
    if (mEntryNum == 0) return true;
    if (!records.mp) return false;
    const uint32_t bytes = REFERENCE_SIZE * mEntryNum;
    if (stream->read(records.mp, bytes) != bytes) {
        ZrLog::print("Load failed(Archive). %s.%s\n", mPath, getExtension());
        return false;
    }
    const uint8_t* p = static_cast<const uint8_t*>(records.mp);
    sResource* system = sResource::getInstance();
    for (uint32_t i = 0; i < mEntryNum; ++i, p += REFERENCE_SIZE) {
        const uint64_t id = uint64_t(readU32(p)) | uint64_t(readU32(p + 4)) << 32;
        cResource* r = system ? system->find(id) : nullptr;
        if (r && sEntryFilter && !sEntryFilter(spEntryFilterContext, mPath, r->getDTI(), r->mPath)) {
            r->release();
            r = nullptr;
        }
        mppEntries[i] = r;
    }
    return true;
}

bool rArchive::readTable(ZrStream* stream, Entry* table, uint32_t fileSize) {
    const uint32_t tableEnd = HEADER_SIZE + ENTRY_SIZE * mEntryNum;
    if (tableEnd > fileSize) {
        ZrLog::print("Load failed(Archive). %s.%s\n", mPath, getExtension());
        return false;
    }
    // One read for the whole table: a read per record costs a file transfer each.
    const uint32_t tableSize = tableEnd - HEADER_SIZE;
    TempBlock block(tableSize);
    if (tableSize > 0 && (!block.mp || stream->read(block.mp, tableSize) != tableSize)) {
        ZrLog::print("Load failed(Archive). %s.%s\n", mPath, getExtension());
        return false;
    }
    const uint8_t* records = static_cast<const uint8_t*>(block.mp);
    for (uint32_t i = 0; i < mEntryNum; ++i) {
        const uint8_t* record = records + uint64_t(ENTRY_SIZE) * i;
        Entry& e = table[i];
        std::memcpy(e.mPath, record, sizeof(e.mPath));
        e.mPath[sizeof(e.mPath) - 1] = '\0';
        e.mTypeId = readU32(record + 64);
        e.mCompressedSize = readU32(record + 68);
        e.mSizeAndQuality = readU32(record + 72);
        e.mOffset = readU32(record + 76);
        // The data must lie inside the file, after the table.
        if (e.mCompressedSize == 0 || e.mOffset < tableEnd || e.mOffset > fileSize ||
            e.mCompressedSize > fileSize - e.mOffset) {
            const ZrDTI* dti = findClass(e.mTypeId);
            ZrObject* probe = nullptr;
            const char* ext = "";
            if (dti && (probe = dti->newInstance())) ext = static_cast<cResource*>(probe)->getExtension();
            ZrLog::print("Load failed(Archive). %s.%s\n", e.mPath, ext);
            delete probe;
            return false;
        }
    }
    return true;
}

bool rArchive::decodeSequential(ZrStream* stream, const char* key, const Entry* table, const bool* loadable) {
    sResource* system = sResource::getInstance();
    mTotal = 0;
    for (uint32_t i = 0; i < mEntryNum; ++i) mTotal += table[i].getSize();
    DecipherStream decipher;
    ZrStream* source = stream;
    if (key) {
        if (!decipher.open(stream, key)) return false;
        source = &decipher;
    }
    DecompressStream entryStream(source, this);
    if (mEntryNum > 0 && !entryStream.hasBuffers()) return false;
    for (uint32_t i = 0; i < mEntryNum; ++i) {
        const Entry& e = table[i];
        if (getState() & STATE_CANCELLED) {
            clear();
            ZrLog::print("rArchive : ロードが強制中断されました。\n");
            return false;
        }
        const ZrDTI* dti = findClass(e.mTypeId);
        if (!dti) {
            ZrLog::print("Invalid resource type. %d(%s)\n", static_cast<int>(e.mTypeId), e.mPath);
            return false;
        }
        if (!loadable[i]) {
            ZrLog::printInfo("Load skip: %s\n", e.mPath);
        } else {
            if (!system || !entryStream.reset(e.mOffset, e.mCompressedSize, e.getSize())) return false;
            cResource* member = system->createFromStream(&entryStream, dti, e.mPath, entryQuality(e));
            entryStream.close();
            if (!member) return false;
            mppEntries[i] = member;
        }
        mProgress += e.getSize();
    }
    return true;
}

bool rArchive::decodeParallel(ZrStream* stream, const char* key, const Entry* table, const bool* loadable) {
    sResource* system = sResource::getInstance();
    if (!system) return false;
    // Workers take the entries in table order from data read front to back, so the loaded
    // entries' data must not go backwards; an archive laid out otherwise is read entry by entry.
    uint32_t first = 0;
    bool found = false;
    for (uint32_t i = 0, last = 0; i < mEntryNum; ++i) {
        if (!loadable[i]) continue;
        if (!found) first = table[i].mOffset;
        else if (table[i].mOffset < last) return decodeSequential(stream, key, table, loadable);
        found = true;
        last = table[i].mOffset;
    }
    stream->seek(first, ZrStream::ORIGIN_BEGIN);
    DecipherStream decipher;
    ZrStream* source = stream;
    if (key) {
        if (!decipher.open(stream, key)) return false;
        source = &decipher;
    }
    system->beginDecode(source);
    mTotal = 0;
    for (uint32_t i = 0; i < mEntryNum; ++i) {
        const Entry& e = table[i];
        mTotal += e.getSize();
        const ZrDTI* dti = findClass(e.mTypeId);
        if (!dti) {
            ZrLog::print("DTI loading failed [type:%d,path:%s]\n", static_cast<int>(e.mTypeId), e.mPath);
            continue;
        }
        if (!loadable[i]) {
            ZrLog::printInfo("Load skip: %s\n", e.mPath);
            continue;
        }
        mppEntries[i] = system->addDecodeJob(e.mPath, dti, e.mOffset - first, e.mCompressedSize, e.getSize(),
                                             entryQuality(e));
    }
    const bool ok = system->executeDecode(this);
    if (!ok) {
        ZrLog::print("IResource->executeDecode Failed\n");
        clear();
    }
    return ok;
}

// --- Properties --------------------------------------------------------------------------------------

namespace {
using P = ZrProperty;
uint32_t entryNumOf(void* owner) { return static_cast<rArchive*>(owner)->getEntryNum(); }
uint32_t totalSizeOf(void* owner) { return static_cast<rArchive*>(owner)->getTotalSize(); }
ZrObject* entryOf(void* owner, uint32_t index) { return static_cast<rArchive*>(owner)->getEntry(index); }

} // namespace

void rArchive::createProperty(ZrPropertyList* list) {
    cResource::createProperty(list);
    constexpr uint16_t info = P::ATTR_READONLY | P::ATTR_NOSTORE;
    addAccessor(list, "ResourceNum", P::TYPE_U32, info, this, P::fn(&entryNumOf));
    addAccessor(list, "TotalSize", P::TYPE_U32, info, this, P::fn(&totalSizeOf));
    list->addField("mElapsedTime", P::TYPE_F32, info, this, &mElapsedTime);
    list->addField("ResourceList", P::TYPE_GROUP, P::ATTR_HEADER | P::ATTR_NOSTORE, this, nullptr);
    addAccessor(list, "Resources", P::TYPE_CLASSREF, info | P::ATTR_ARRAY, this, P::fn(&entryOf), nullptr,
                P::fn(&entryNumOf));
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
}
