#include "engine/app/rScheduler.h"

#include "engine/app/cUnit.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrDTI.h"
#include "engine/core/ZrLog.h"
#include "engine/io/ZrStream.h"
#include "engine/io/sResource.h"

#include <cstring>

ZR_DTI_DEFINE(rScheduler, cResource, 0)

namespace {

uint32_t readU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

/// True when `size` bytes at `offset` lie inside `total` bytes.
bool holds(uint64_t offset, uint64_t size, uint32_t total) { return offset <= total && size <= total - offset; }

/// Kinds whose definitions name something in the data area.
bool hasName(uint32_t kind) { return kind == rScheduler::KIND_MARKER || (kind >= 2 && kind <= 16 && kind != 4); }
bool isValueKind(uint32_t kind) { return kind >= rScheduler::KIND_S32 && kind <= rScheduler::KIND_MATRIX44; }
bool hasRefs(uint32_t kind) { return kind == rScheduler::KIND_RESOURCE || kind == rScheduler::KIND_STRING; }

} // namespace

uint32_t rScheduler::Track::getValueSize(uint32_t kind) {
    switch (kind) {
    case KIND_S32:
    case KIND_F32:
    case KIND_OBJECT_REF:
    case KIND_RESOURCE:
    case KIND_STRING:
    case KIND_EVENT: return 4;
    case KIND_S64:
    case KIND_F64: return 8;
    case KIND_VECTOR4: return 16;
    case KIND_BOOL: return 1;
    case KIND_MATRIX44: return 64;
    default: return 0;
    }
}

uint32_t rScheduler::Track::keyWord(uint32_t key) const {
    return key < mKeyNum && mpKeys ? readU32(mpKeys + 4 * key) : 0;
}

rScheduler::rScheduler() { mAttr = ATTR_NATIVE; }

rScheduler::~rScheduler() { freeImage(); }

void rScheduler::freeImage() {
    if (mpTracks) {
        for (uint32_t i = 0; i < mTrackNum; ++i) {
            Track& t = mpTracks[i];
            if (t.mKind != KIND_RESOURCE || !t.mppRefs) continue;
            for (uint32_t k = 0; k < t.mKeyNum; ++k) {
                if (!t.mppRefs[k]) continue;
                cResource::release(static_cast<cResource*>(const_cast<void*>(t.mppRefs[k])));
                t.mppRefs[k] = nullptr;
            }
        }
        for (uint32_t i = 0; i < mTrackNum; ++i) mpTracks[i].~Track();
        ZrDTI::freeClass(DTI, mpTracks);
    }
    if (mppRefBlock) ZrDTI::freeClass(DTI, mppRefBlock);
    if (mpImage) ZrDTI::freeClass(DTI, mpImage);
    mpTracks = nullptr;
    mppRefBlock = nullptr;
    mpImage = nullptr;
    mImageSize = 0;
    mDataOffset = 0;
    mTrackNum = 0;
    mLengthWord = 0;
    mMarkerIndex = 0;
}

const rScheduler::Track* rScheduler::getMarkerTrack() const {
    if (!mpImage || mMarkerIndex == 0 || mMarkerIndex >= mTrackNum) return nullptr;
    return &mpTracks[mMarkerIndex];
}

bool rScheduler::load(ZrStream* stream) {
    freeImage();
    const uint32_t size = stream ? stream->getSize() : 0;
    mpImage = static_cast<uint8_t*>(ZrDTI::allocateClass(DTI, size ? size : 16, 16));
    if (!mpImage) return false;
    mImageSize = size;
    if (size && stream->read(mpImage, size) != size) {
        ZrLog::print("%s : the file cannot be read. %s.%s\n", DTI.getName(), mPath, getExtension());
        freeImage();
        return false;
    }
    if (size < 8 || readU32(mpImage) != MAGIC || (mpImage[4] | (mpImage[5] << 8)) != VERSION) {
        freeImage();
        printMagicError();
        return false;
    }
    const sUnit* units = sUnit::getInstance();
    if (size < HEADER_SIZE || readU32(mpImage + 8) != (units ? units->getLineNameChecksum() : 0)) {
        // A cut header cannot hold the signature either.
        ZrLog::print("rScheduler CRC doesn't match\n");
        freeImage();
        return false;
    }
    if (const char* why = unpack(readU32(mpImage + 16))) {
        ZrLog::print("%s : %s. %s.%s\n", DTI.getName(), why, mPath, getExtension());
        freeImage();
        return false;
    }
    return true;
}

const char* rScheduler::dataText(uint32_t offset, const char* bad) const {
    if (offset == 0) return nullptr;
    if (mDataOffset == 0) return bad;
    const uint64_t at = uint64_t(mDataOffset) + offset;
    if (at >= mImageSize) return bad;
    const void* end = std::memchr(mpImage + at, 0, mImageSize - at);
    return end ? reinterpret_cast<const char*>(mpImage + at) : bad;
}

const char* rScheduler::unpack(uint32_t markerIndex) {
    const uint32_t n = mpImage[6] | (mpImage[7] << 8);
    if (!holds(HEADER_SIZE, uint64_t(n) * TRACK_SIZE, mImageSize)) return "track definitions beyond the file";
    mDataOffset = readU32(mpImage + 20);
    if (mDataOffset > mImageSize) return "data area beyond the file";

    mpTracks = static_cast<Track*>(ZrDTI::allocateClass(DTI, sizeof(Track) * (n ? n : 1), 16));
    if (!mpTracks) return "out of memory";
    for (uint32_t i = 0; i < n; ++i) ::new (&mpTracks[i]) Track();
    mTrackNum = n;
    mLengthWord = readU32(mpImage + 12);
    mMarkerIndex = markerIndex;

    // A sentinel that no text of the image can be: the address of a local.
    static const char kBad = 0;
    uint64_t refNum = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* d = mpImage + HEADER_SIZE + TRACK_SIZE * i;
        Track& t = mpTracks[i];
        t.mKind = d[0];
        t.mPropertyType = d[1];
        t.mLine = readU32(d + 4);
        if (hasName(t.mKind)) {
            t.mpName = dataText(readU32(d + 8), &kBad);
            if (t.mpName == &kBad) return "name beyond the file";
        }
        const uint32_t id = readU32(d + 12);
        if (t.mKind == KIND_UNIT || t.mKind == KIND_SYSTEM) {
            t.mpClass = ZrDTI::from(id);
            // Only units can be put on a move line.
            if (t.mKind == KIND_UNIT && t.mpClass && !t.mpClass->isKindOf(&cUnit::DTI)) t.mpClass = nullptr;
        } else {
            t.mElement = id;
        }
        t.mGroupMask = uint64_t(readU32(d + 16)) | (uint64_t(readU32(d + 20)) << 32);

        // Keys are read on value tracks and on the marker track only; absent keys or values
        // leave the track without keys.
        const bool value = isValueKind(t.mKind);
        if (!value && t.mKind != KIND_MARKER && i != markerIndex) continue;
        const uint32_t keyNum = d[2] | (d[3] << 8);
        const uint32_t keys = readU32(d + 24);
        const uint32_t values = readU32(d + 28);
        if (keyNum == 0 || keys == 0 || (value && values == 0)) continue;
        if (!holds(keys, uint64_t(keyNum) * 4, mImageSize)) return "key frames beyond the file";
        if (value && !holds(values, uint64_t(keyNum) * Track::getValueSize(t.mKind), mImageSize))
            return "values beyond the file";
        t.mKeyNum = keyNum;
        t.mpKeys = mpImage + keys;
        if (value) t.mpValues = mpImage + values;
        if (hasRefs(t.mKind)) refNum += keyNum;
    }

    if (refNum == 0) return nullptr;
    mppRefBlock = static_cast<const void**>(ZrDTI::allocateClass(DTI, sizeof(void*) * refNum, 16));
    if (!mppRefBlock) return "out of memory";
    std::memset(static_cast<void*>(mppRefBlock), 0, sizeof(void*) * refNum);
    const void** next = mppRefBlock;
    for (uint32_t i = 0; i < n; ++i) {
        Track& t = mpTracks[i];
        if (!hasRefs(t.mKind) || !t.mpValues) continue;
        t.mppRefs = next;
        next += t.mKeyNum;
        if (const char* why = resolveValues(t)) return why;
    }
    return nullptr;
}

const char* rScheduler::resolveValues(Track& t) {
    static const char kBad = 0;
    for (uint32_t k = 0; k < t.mKeyNum; ++k) {
        const uint32_t v = readU32(t.mpValues + 4 * k);
        if (t.mKind == KIND_STRING) {
            const char* text = dataText(v, &kBad);
            if (text == &kBad) return "text beyond the file";
            t.mppRefs[k] = text;
            continue;
        }
        if (v == 0 || v >= NO_RESOURCE) continue;
        // A record: the class id, then the zero-terminated path.
        const uint64_t at = uint64_t(mDataOffset) + v;
        if (mDataOffset == 0 || !holds(at, 4, mImageSize)) return "resource record beyond the file";
        const char* path = dataText(v + 4, &kBad);
        if (path == &kBad || !path) return "resource path beyond the file";
        const uint32_t id = readU32(mpImage + at);
        const ZrDTI* dti = ZrDTI::from(id);
        // Only resource classes are requested: the resource system would build any class.
        if (!dti || !dti->isKindOf(&cResource::DTI)) {
            ZrLog::print("Invalid dti id %d\n", static_cast<int32_t>(id));
            continue;
        }
        if (sResource* system = sResource::getInstance())
            t.mppRefs[k] = system->getResource(dti, path, sResource::LOAD_SYNC);
    }
    return nullptr;
}
