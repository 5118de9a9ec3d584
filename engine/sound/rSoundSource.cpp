#include "engine/sound/rSoundSource.h"

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrFile.h"
#include "engine/io/ZrFileStream.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/io/sResource.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

ZR_DTI_DEFINE_ABSTRACT(rSoundSource, cResource, 0)
ZR_DTI_DEFINE(rSoundSourcePC, rSoundSource, 0)
ZR_DTI_DEFINE(rSoundSourceMSADPCM, rSoundSourcePC, 0)
ZR_DTI_DEFINE(rSoundSourceOggVorbis, rSoundSourcePC, 0)

uint32_t rSoundSource::sVoiceLanguage = 0;

namespace {

uint32_t readU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

void* rSoundSource::allocate(uint32_t size) {
    return ZrDTI::getAllocator(&rSoundSource::DTI)->allocate(size ? size : 1, 16);
}

void rSoundSource::deallocate(void* p) {
    if (p) ZrDTI::getAllocator(&rSoundSource::DTI)->free(p);
}

rSoundSource::rSoundSource() { mAttr = ATTR_NATIVE; }

rSoundSource::~rSoundSource() { releaseData(); }

void rSoundSource::releaseData() {
    // A source still open is in a reader's hands: it keeps what it has.
    if (mOpenCount != 0) return;
    if (mOwnData) deallocate(mpData);
    mpData = nullptr;
    mOwnData = false;
    mMemorySize = 0;
    dropStream();
}

void rSoundSource::dropStream() {
    if (mpStream) {
        mpStream->~ZrFileStream();
        deallocate(mpStream);
    }
    if (mpFile) {
        mpFile->~ZrFile();
        deallocate(mpFile);
    }
    mpStream = nullptr;
    mpFile = nullptr;
}

void rSoundSource::createProperty(ZrPropertyList* list) {
    cResource::createProperty(list);
    using P = ZrProperty;
    const uint16_t attr = P::ATTR_READONLY | P::ATTR_NOSTORE;
    list->addField("Channels", P::TYPE_U32, attr, this, &mFormatInfo.mChannels);
    list->addField("SampleRate", P::TYPE_U32, attr, this, &mFormatInfo.mSampleRate);
    list->addField("BitPerSample", P::TYPE_U32, attr, this, &mFormatInfo.mBitPerSample);
    list->addField("BitRate", P::TYPE_U32, attr, this, &mFormatInfo.mBitRate);
    list->addField("Duration", P::TYPE_F32, attr, this, &mFormatInfo.mDuration);
    list->addField("Samples", P::TYPE_U32, attr, this, &mFormatInfo.mSamples);
    list->addField("Format", P::TYPE_U32, attr, this, &mFormatInfo.mFormat);
    list->addField("MarkerNum", P::TYPE_U32, attr, this, &mFormatInfo.mMarkerNum);
}

bool rSoundSource::load(ZrStream* stream) {
    if (!stream) return false;
    std::lock_guard<ZrCriticalSection> guard(mLock);
    // Reloading under an open reader would pull its data away.
    if (mOpenCount != 0) return false;
    releaseData();

    const uint32_t size = stream->getSize();
    if (stream->getDTI()->isKindOf(&ZrFileStream::DTI)) {
        // The source stays on disk: a private stream opens the file while readers need it.
        void* file = allocate(sizeof(ZrFile));
        void* own = allocate(sizeof(ZrFileStream));
        if (!file || !own) {
            deallocate(file);
            deallocate(own);
            ZrLog::print("rSoundSource::load : Failed.\n");
            return false;
        }
        mpFile = ::new (file) ZrFile();
        mpStream = ::new (own) ZrFileStream();
        mFormatInfo.mDataSize = size;
        return init();
    }
    if (stream->getDTI()->isKindOf(&ZrMemoryStream::DTI)) {
        // The resource system's buffer: referenced, never freed here.
        mpData = reinterpret_cast<uint8_t*>(static_cast<ZrMemoryStream*>(stream)->getBuffer());
        mMemorySize = mFormatInfo.mDataSize = size;
        return init();
    }
    uint8_t* data = static_cast<uint8_t*>(allocate(size));
    if (!data) {
        ZrLog::print("rSoundSource::load : Failed.\n");
        return false;
    }
    if (stream->read(data, size) != size) {
        deallocate(data);
        ZrLog::print("rSoundSource::load : Failed.\n");
        return false;
    }
    mpData = data;
    mOwnData = true;
    mMemorySize = mFormatInfo.mDataSize = size;
    return init();
}

bool rSoundSource::open() {
    std::lock_guard<ZrCriticalSection> guard(mLock);
    if (!mpData && !mpStream) return false;
    if (mOpenCount++ == 0 && !mpData) {
        sResource* system = sResource::getInstance();
        char path[ZrFile::MAX_PATH_LENGTH + 1] = {};
        if (system) system->getFilePath(path, this);
        if (!system || !mpFile->open(path, ZrFile::MODE_READ)) {
            mOpenCount = 0;
            return false;
        }
        mpStream->setFile(mpFile);
        mStreamPos = 0;
    }
    return true;
}

bool rSoundSource::close() {
    std::lock_guard<ZrCriticalSection> guard(mLock);
    if (!mpData && !mpStream) return false;
    if (mOpenCount <= 0) return false;
    if (--mOpenCount == 0 && mpStream) mpStream->close();
    return true;
}

uint32_t rSoundSource::read(void* dst, uint32_t size, uint32_t* cursor) {
    if (mOpenCount == 0) return 0;
    uint32_t& at = cursor ? *cursor : mPos;
    uint32_t n = 0;
    if (mpData) {
        if (at >= mMemorySize) return 0;
        n = std::min(size, mMemorySize - at);
        std::memcpy(dst, mpData + at, n);
    } else {
        if (!mpStream || !mpStream->isReadable()) return 0;
        if (mStreamPos != at) mpStream->seek(at, ZrStream::ORIGIN_BEGIN);
        n = mpStream->read(dst, size);
    }
    at += n;
    mStreamPos = at;
    return n;
}

uint32_t rSoundSource::setPosition(uint32_t position, uint32_t* cursor) {
    if (mOpenCount == 0) return position;
    const uint32_t last = mFormatInfo.mDataSize ? mFormatInfo.mDataSize - 1 : 0;
    const uint32_t at = std::min(position, last);
    (cursor ? *cursor : mPos) = at;
    return at;
}

bool rSoundSource::prepareToBuffer() {
    std::lock_guard<ZrCriticalSection> guard(mLock);
    if (mpData) return true;
    const uint32_t size = mFormatInfo.mDataSize;
    uint8_t* block = static_cast<uint8_t*>(allocate(size));
    if (!block) {
        ZrLog::print("rSoundSource::prepareToBuffer : Failed.\n");
        return false;
    }
    if (!open()) {
        deallocate(block);
        return false;
    }
    setPosition(0, nullptr);
    const uint32_t n = read(block, size, nullptr);
    if (!close()) {
        deallocate(block);
        return false;
    }
    if (n < size) {
        ZrLog::print("rSoundSource::prepareToBuffer : Failed.\n");
        deallocate(block);
        return false;
    }
    dropStream();
    mpData = block;
    mMemorySize = size;
    mOwnData = true;
    return true;
}

void rSoundSource::insertFolderSuffix(char* out, uint32_t size, const char* suffix, const char* path) {
    const size_t pathLength = std::strlen(path);
    const size_t suffixLength = std::strlen(suffix);
    if (size == 0) return;
    if (pathLength + suffixLength + 1 >= size) {
        out[0] = '\0';
        return;
    }
    const char* last = std::strrchr(path, '\\');
    if (last) {
        // "a\b\c": the folder part, the suffix, then "\c".
        const size_t head = static_cast<size_t>(last - path);
        std::memcpy(out, path, head);
        std::memcpy(out + head, suffix, suffixLength);
        std::memcpy(out + head + suffixLength, last, pathLength - head + 1);
    } else {
        std::memcpy(out, suffix, suffixLength);
        out[suffixLength] = '\\';
        std::memcpy(out + suffixLength + 1, path, pathLength + 1);
    }
}

void rSoundSource::removeFromPath(char* out, uint32_t size, const char* text, const char* path) {
    if (size == 0) return;
    const char* found = text[0] ? std::strstr(path, text) : nullptr;
    size_t n = 0;
    auto put = [&](const char* from, size_t count) {
        const size_t room = size - 1 - n;
        count = std::min(count, room);
        std::memcpy(out + n, from, count);
        n += count;
    };
    if (found) {
        put(path, static_cast<size_t>(found - path));
        const char* rest = found + std::strlen(text);
        put(rest, std::strlen(rest));
    } else {
        put(path, std::strlen(path));
    }
    out[n] = '\0';
}

rSoundSource* rSoundSource::loadLocalized(const ZrDTI* dti, const char* path, uint32_t flags) {
    if (!path || !path[0]) return nullptr;
    // Only a concrete class of the source family can be asked for.
    if (!dti || dti->isAbstract() || !dti->isKindOf(&rSoundSource::DTI)) return nullptr;
    sResource* system = sResource::getInstance();
    if (!system) return nullptr;
    char variant[NAME_SIZE] = {};
    const bool japanese = std::strstr(path, "source_jpn") != nullptr;
    if (sVoiceLanguage == 1 && japanese) {
        removeFromPath(variant, sizeof(variant), "_jpn", path);
    } else if (sVoiceLanguage == 0 && !japanese) {
        insertFolderSuffix(variant, sizeof(variant), "_jpn", path);
    }
    // A variant that did not fit the name buffer is not asked for.
    if (variant[0]) {
        if (cResource* r = system->getResource(dti, variant, flags)) return static_cast<rSoundSource*>(r);
    }
    return static_cast<rSoundSource*>(system->getResource(dti, path, flags));
}

cResource* rSoundSource::loadLocalizedArchive(const ZrDTI* dti, const char* path, uint32_t flags) {
    sResource* system = sResource::getInstance();
    if (!dti || !path || !path[0] || !system) return nullptr;
    char variant[NAME_SIZE] = {};
    insertFolderSuffix(variant, sizeof(variant), sVoiceLanguage == 0 ? "\\arc_jpn" : "\\arc_for", path);
    if (!variant[0]) return nullptr;
    return system->getResource(dti, variant, flags);
}

bool rSoundSourceMSADPCM::init() {
    mVersion = 0;
    if (!open()) return false;
    uint8_t header[12] = {};
    uint8_t chunk[8] = {};
    uint8_t sampler[60] = {};
    uint8_t skip[8] = {};
    setPosition(0, nullptr);
    read(header, sizeof(header), nullptr);
    read(chunk, sizeof(chunk), nullptr);
    const uint64_t formatSize = readU32(chunk + 4);
    read(mWaveFormat, sizeof(mWaveFormat), nullptr);
    // Positions beyond 32 bits stand at the end of the data like any other far position.
    auto at = [](uint64_t p) { return static_cast<uint32_t>(std::min<uint64_t>(p, 0xFFFFFFFFu)); };
    setPosition(at(20 + formatSize), nullptr);
    std::memset(chunk, 0, sizeof(chunk));
    read(chunk, sizeof(chunk), nullptr);
    const uint64_t dataSize = readU32(chunk + 4);
    setPosition(at(28 + formatSize + dataSize), nullptr);
    read(skip, sizeof(skip), nullptr);
    read(sampler, sizeof(sampler), nullptr);
    read(skip, sizeof(skip), nullptr);
    read(mTime, sizeof(mTime), nullptr);
    read(skip, sizeof(skip), nullptr);
    uint8_t version[4] = {};
    const bool complete = read(version, sizeof(version), nullptr) == sizeof(version);
    close();
    mVersion = readU32(version);
    if (!complete || mVersion != 1) return false;

    uint16_t channels;
    std::memcpy(&channels, mWaveFormat + 2, 2);
    mDataOffset = at(28 + formatSize);
    mFormatInfo.mChannels = channels;
    mFormatInfo.mBitPerSample = 16;
    mFormatInfo.mBitRate = 0;
    mFormatInfo.mDuration = 0.0f;
    mFormatInfo.mFormat = FORMAT_MSADPCM;
    mFormatInfo.mSamples = 0;
    mFormatInfo.mLoopStart = readU32(sampler + 44);
    const uint32_t loopEnd = readU32(sampler + 48);
    mFormatInfo.mLoopEnd = loopEnd != 0 ? loopEnd + 1 : 0;
    mFormatInfo.mPayloadSize = static_cast<uint32_t>(dataSize);
    return true;
}

rSoundSourceOggVorbis::rSoundSourceOggVorbis() { mFormatInfo.mFormat = FORMAT_OGGVORBIS; }
