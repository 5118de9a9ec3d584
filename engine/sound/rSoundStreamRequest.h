#pragma once
// The stream request table ("stqr"): requests that play from streamed sound
// sources such as voice and music files.
//
// File (version 2), little-endian, offsets from the start, -1 for none:
//   0 "STQR", 4 version, 8 stream count m, 12 request count n, 16..28 counts of
//   the four speaker tables, 32 offset of the stream descriptors (56), 36
//   offset of the requests, 40..52 offsets of the speaker tables; the m stream
//   descriptors of 36 bytes (name offset, seven format values, source class
//   id); the n request records of 140 bytes; padding to 16 bytes; the tables;
//   the stream names.
// Record fields read here: 0 request number, 12 kind (0: the source loads with
// the table; other kinds stream it on demand), 92 stream index (-1 none), 96
// channel value, 128 speaker-set index. Bytes 132 and 136 (the speaker set and
// the stream record in the original memory image) are kept beside the records
// here and written as zero.
//
// Each stream gets a record of its own with room for its name in both voice
// languages; `setVoiceLanguage` rewrites the names of the demo voices in place
// and lets their sources load again on their next use.

#include "engine/io/cResource.h"
#include "engine/sound/cSoundRequestTable.h"

#include <cstdint>

class rSoundSource;

class rSoundStreamRequest : public cResource {
    ZR_DTI_DECLARE(rSoundStreamRequest)

    static constexpr uint32_t MAGIC = 0x52515453; ///< "STQR"
    static constexpr uint32_t VERSION = 2;
    static constexpr uint32_t HEADER_SIZE = 56;
    static constexpr uint32_t DESCRIPTOR_SIZE = 36;
    static constexpr uint32_t RECORD_SIZE = 140;
    static constexpr uint32_t FORMAT_NUM = 7;
    /// Longest stream name a file may hold; the voice-language rewrite adds 4 characters.
    static constexpr uint32_t STREAM_NAME_MAX = 258;
    static constexpr uint32_t NAME_SIZE = STREAM_NAME_MAX + 4 + 1;

    struct Request {
        uint8_t mData[RECORD_SIZE];
        uint16_t getNo() const { return zrSoundU16(mData); }
        uint32_t getKind() const { return zrSoundU32(mData + 12); }
        uint32_t getStreamIndex() const { return zrSoundU32(mData + 92); }
        uint32_t getChannelValue() const { return zrSoundU32(mData + 96); }
    };

    /// One stream: its source's name, class and format, and the source once loaded.
    struct Stream {
        char mName[NAME_SIZE] = {};
        /// Channels, bits per sample, sample rate, data size, samples, loop start, loop end.
        uint32_t mFormat[FORMAT_NUM] = {};
        uint32_t mKind = 0;       ///< kind of the first request that uses the stream
        uint32_t mLoadOption = 0; ///< flags the source is requested with
        uint32_t mClassId;        ///< the source's class
        int32_t mIndex = -1;
        rSoundSource* mpSource = nullptr;
        Stream();
    };

    rSoundStreamRequest();
    /// Leaves the live list (cSoundLiveList.h), then `clear`.
    ~rSoundStreamRequest() override;

    const char* getExtension() override { return "stqr"; }
    /// As `rSoundRequest::load`; a stream that no request uses, a name that is too long, or
    /// a source of kind 0 that does not load fails the load.
    bool load(ZrStream* stream) override;
    /// Brings the loaded kind-0 sources into memory and drops those that did not load.
    bool setup() override;
    /// The table in its file layout, the format values of loaded sources taken from them;
    /// nothing (and true) without requests.
    bool save(ZrStream* stream) override;
    /// The table in its file layout whatever its request count: a table without streams or
    /// requests is the 56-byte header padded to 64 (the demo data's empty tables).
    [[nodiscard]] bool write(ZrStream* stream);
    /// Releases the sources, frees the stream records and the image.
    void clear() override;

    const Request* getRequest(uint32_t index) const;
    const Request* findRequest(uint32_t number) const;
    uint32_t getRequestNum() const { return mTable.mRequestNum; }
    /// The stream record a request plays, or null.
    Stream* getStream(const Request* request) const;
    const cSoundRequestTable::SpeakerSet* getSpeakerSet(const Request* request) const;
    uint32_t getStreamNum() const { return mStreamNum; }
    Stream* getStreamAt(uint32_t index) const { return index < mStreamNum ? &mpStream[index] : nullptr; }
    /// The stream's source, loaded on first use (voice-language variant first); null when it
    /// has no name or does not load.
    rSoundSource* getStreamSource(Stream* stream);
    /// After a change of `rSoundSource::sVoiceLanguage`: the demo voices' names move to (0)
    /// or from the "source_jpn" folder, and their sources are released.
    void setVoiceLanguage();
    /// The seven format values of a source, in the order of `Stream::mFormat`.
    static void copyFormat(uint32_t* dst, const rSoundSource* source);

private:
    const char* fixUp();
    const char* fixStreams();

    cSoundRequestTable mTable;
    uint32_t mStreamNum = 0;
    Stream* mpStream = nullptr;
    Stream** mppRequestStream = nullptr; ///< per record
};
