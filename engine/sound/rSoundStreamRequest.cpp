#include "engine/sound/rSoundStreamRequest.h"

#include "engine/sound/cSoundLiveList.h"

#include "engine/core/ZrLog.h"
#include "engine/io/ZrDataWriter.h"
#include "engine/io/ZrStream.h"
#include "engine/io/sResource.h"
#include "engine/sound/rSoundSource.h"

#include <cstring>
#include <new>

ZR_DTI_DEFINE(rSoundStreamRequest, cResource, 0)

namespace {
/// Record slots that hold pointers in memory: written as zero.
constexpr uint32_t STREAM_REQUEST_MEMORY_SLOTS[] = {132, 136};
/// Folders of the demo voices, whose names follow the voice language.
constexpr const char* DEMO_FOLDERS[] = {"sound\\demo\\source", "sound\\demo_lt\\source", "sound\\demo_v\\source"};
} // namespace

rSoundStreamRequest::Stream::Stream() : mClassId(rSoundSourceOggVorbis::DTI.getId()) {}

rSoundStreamRequest::rSoundStreamRequest() : mTable(&rSoundStreamRequest::DTI, RECORD_SIZE, 128) {
    mAttr = ATTR_NATIVE | ATTR_SAVABLE;
    cSoundLiveList<rSoundStreamRequest>::add(this);
}

rSoundStreamRequest::~rSoundStreamRequest() {
    cSoundLiveList<rSoundStreamRequest>::remove(this);
    clear();
}

bool rSoundStreamRequest::load(ZrStream* stream) {
    return mTable.load(*this, stream, MAGIC, VERSION,
                       [](cResource& r) { return static_cast<rSoundStreamRequest&>(r).fixUp(); });
}

const char* rSoundStreamRequest::fixUp() {
    if (!mTable.holds(0, HEADER_SIZE)) return "header cut short";
    uint32_t counts[cSoundRequestTable::TABLE_NUM];
    uint32_t offsets[cSoundRequestTable::TABLE_NUM];
    for (uint32_t t = 0; t < cSoundRequestTable::TABLE_NUM; ++t) {
        counts[t] = mTable.word(16 + 4 * t);
        offsets[t] = mTable.word(40 + 4 * t);
    }
    if (const char* why = mTable.setRequests(mTable.word(36), mTable.word(12))) return why;
    if (const char* why = fixStreams()) return why;
    if (const char* why = mTable.fixTables(counts, offsets)) return why;
    mTable.buildNumberIndex();
    return nullptr;
}

const char* rSoundStreamRequest::fixStreams() {
    const uint32_t m = mTable.word(8);
    const uint32_t n = mTable.mRequestNum;
    const uint32_t descriptors = mTable.word(32);
    if (!mTable.holds(descriptors, uint64_t(m) * DESCRIPTOR_SIZE)) return "stream descriptors beyond the file";

    // The block of stream records: refused when its size does not fit the allocator's word.
    mpStream = reinterpret_cast<Stream*>(mTable.allocate(uint64_t(m ? m : 1) * sizeof(Stream)));
    if (!mpStream) return "out of memory";
    for (uint32_t i = 0; i < m; ++i) ::new (&mpStream[i]) Stream();
    mStreamNum = m;
    mppRequestStream = reinterpret_cast<Stream**>(mTable.allocate(uint64_t(n) * sizeof(Stream*)));
    uint32_t* first = reinterpret_cast<uint32_t*>(mTable.allocate(uint64_t(m) * 4));
    if (!mppRequestStream || !first) {
        mTable.deallocate(first);
        return "out of memory";
    }
    std::memset(first, 0xFF, uint64_t(m) * 4);
    const char* why = nullptr;
    for (uint32_t i = 0; i < n && !why; ++i) {
        const uint32_t s = getRequest(i)->getStreamIndex();
        if (s == cSoundRequestTable::NONE) {
            mppRequestStream[i] = nullptr;
        } else if (s >= m) {
            why = "request stream beyond the stream table";
        } else {
            mppRequestStream[i] = &mpStream[s];
            if (first[s] == cSoundRequestTable::NONE) first[s] = i;
        }
    }
    for (uint32_t i = 0; i < m && !why; ++i) {
        if (first[i] == cSoundRequestTable::NONE) {
            why = "a stream that no request uses";
            break;
        }
        Stream& s = mpStream[i];
        const Request* r = getRequest(first[i]);
        s.mKind = r->getKind();
        if (s.mKind == 1) {
            const uint32_t channels = r->getChannelValue();
            s.mLoadOption = channels == 2 ? 0x105 : channels == 3 ? 0x109 : 0x101;
        } else {
            s.mLoadOption = sResource::LOAD_SYNC;
        }
        const uint8_t* d = mTable.mpImage + descriptors + uint64_t(i) * DESCRIPTOR_SIZE;
        const char* name = mTable.text(zrSoundU32(d));
        if (!name) {
            why = "stream name beyond the file";
        } else if (std::strlen(name) > STREAM_NAME_MAX) {
            why = "stream name too long";
        } else {
            std::strcpy(s.mName, name);
            for (uint32_t k = 0; k < FORMAT_NUM; ++k) s.mFormat[k] = zrSoundU32(d + 4 + 4 * k);
            s.mClassId = zrSoundU32(d + 32);
            s.mIndex = static_cast<int32_t>(i);
        }
    }
    mTable.deallocate(first);
    if (why) return why;
    // The sources that load with the table; the file itself is sound by now.
    for (uint32_t i = 0; i < m; ++i) {
        if (mpStream[i].mKind == 0 && !getStreamSource(&mpStream[i])) return "stream source did not load";
    }
    return nullptr;
}

bool rSoundStreamRequest::setup() {
    for (uint32_t i = 0; i < mStreamNum; ++i) {
        Stream& s = mpStream[i];
        if (s.mKind != 0 || !s.mpSource) continue;
        if (s.mpSource->getState() & STATE_LOADED) {
            // A source left on disk still streams: the result does not matter here.
            (void)s.mpSource->prepareToBuffer();
        } else {
            s.mpSource->release();
            s.mpSource = nullptr;
        }
    }
    return mpStream != nullptr;
}

rSoundSource* rSoundStreamRequest::getStreamSource(Stream* stream) {
    if (!stream) return nullptr;
    if (!stream->mpSource && stream->mName[0])
        stream->mpSource = rSoundSource::loadLocalized(ZrDTI::from(stream->mClassId), stream->mName, stream->mLoadOption);
    return stream->mpSource;
}

void rSoundStreamRequest::setVoiceLanguage() {
    for (uint32_t i = 0; i < mStreamNum; ++i) {
        Stream& s = mpStream[i];
        char* after = nullptr;
        for (const char* folder : DEMO_FOLDERS) {
            if (char* hit = std::strstr(s.mName, folder)) {
                after = hit + std::strlen(folder);
                break;
            }
        }
        if (!after) continue;
        if (s.mpSource) s.mpSource->release();
        s.mpSource = nullptr;
        const size_t rest = std::strlen(after);
        if (rSoundSource::sVoiceLanguage == 0) {
            // Only the plain "source" folder moves: a name already under "source_jpn" stays.
            if (after[0] == '\\' && std::strlen(s.mName) + 4 < NAME_SIZE) {
                std::memmove(after + 4, after, rest + 1);
                std::memcpy(after, "_jpn", 4);
            }
        } else if (std::strncmp(after, "_jpn\\", 5) == 0) {
            std::memmove(after, after + 4, rest - 4 + 1);
        }
    }
}

void rSoundStreamRequest::copyFormat(uint32_t* dst, const rSoundSource* source) {
    const rSoundSource::FormatInfo* f = source->getFormatInfo();
    dst[0] = f->mChannels;
    dst[1] = f->mBitPerSample;
    dst[2] = f->mSampleRate;
    dst[3] = f->mDataSize;
    dst[4] = f->mSamples;
    dst[5] = f->mLoopStart;
    dst[6] = f->mLoopEnd;
}

bool rSoundStreamRequest::save(ZrStream* stream) {
    if (mTable.mRequestNum == 0) return true;
    return write(stream);
}

bool rSoundStreamRequest::write(ZrStream* stream) {
    const uint32_t n = mTable.mRequestNum;
    if (!stream || !stream->isWritable()) return false;

    // Layout: header, descriptors, records, padding to 16, tables, names.
    const uint32_t requestsAt = HEADER_SIZE + mStreamNum * DESCRIPTOR_SIZE;
    const uint32_t tablesAt = (requestsAt + n * RECORD_SIZE + 15) & ~15u;
    uint32_t offsets[cSoundRequestTable::TABLE_NUM];
    mTable.getTableOffsets(tablesAt, offsets);
    const uint32_t namesAt = tablesAt + mTable.getTableBytes();

    ZrDataWriter out(stream, 4096, 4096);
    out.writeU32(MAGIC);
    out.writeU32(VERSION);
    out.writeU32(mStreamNum);
    out.writeU32(n);
    for (uint32_t t = 0; t < cSoundRequestTable::TABLE_NUM; ++t) out.writeU32(mTable.mTableNum[t]);
    out.writeU32(HEADER_SIZE);
    out.writeU32(requestsAt);
    for (uint32_t t = 0; t < cSoundRequestTable::TABLE_NUM; ++t) out.writeU32(offsets[t]);
    uint32_t nameAt = namesAt;
    for (uint32_t i = 0; i < mStreamNum; ++i) {
        Stream& s = mpStream[i];
        if (s.mpSource && (s.mpSource->getState() & STATE_LOADED)) copyFormat(s.mFormat, s.mpSource);
        out.writeU32(nameAt);
        for (uint32_t k = 0; k < FORMAT_NUM; ++k) out.writeU32(s.mFormat[k]);
        out.writeU32(s.mClassId);
        nameAt += static_cast<uint32_t>(std::strlen(s.mName)) + 1;
    }
    mTable.writeRequests(out, STREAM_REQUEST_MEMORY_SLOTS, 2);
    out.pad(16);
    mTable.writeTables(out);
    for (uint32_t i = 0; i < mStreamNum; ++i) out.writeString(mpStream[i].mName);
    return true;
}

void rSoundStreamRequest::clear() {
    if (mpStream) {
        for (uint32_t i = 0; i < mStreamNum; ++i) {
            if (mpStream[i].mpSource) mpStream[i].mpSource->release();
            mpStream[i].~Stream();
        }
        mTable.deallocate(mpStream);
    }
    mpStream = nullptr;
    mStreamNum = 0;
    mTable.deallocate(mppRequestStream);
    mppRequestStream = nullptr;
    mTable.clear();
}

const rSoundStreamRequest::Request* rSoundStreamRequest::getRequest(uint32_t index) const {
    return reinterpret_cast<const Request*>(mTable.getRequest(index));
}

const rSoundStreamRequest::Request* rSoundStreamRequest::findRequest(uint32_t number) const {
    return reinterpret_cast<const Request*>(mTable.findRequest(number));
}

rSoundStreamRequest::Stream* rSoundStreamRequest::getStream(const Request* request) const {
    if (!request || !mppRequestStream) return nullptr;
    return mppRequestStream[mTable.getRequestIndex(request->mData)];
}

const cSoundRequestTable::SpeakerSet* rSoundStreamRequest::getSpeakerSet(const Request* request) const {
    return request ? mTable.getSpeakerSet(mTable.getRequestIndex(request->mData)) : nullptr;
}
