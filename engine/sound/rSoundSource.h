#pragma once
// Sound sources: the coded sample data of one sound, as a resource.
//
// A source is either held whole in memory (`mpData`: read from an archive's
// memory stream, from another kind of stream, or brought in by
// `prepareToBuffer`) or backed by its file, which a private stream opens while
// at least one reader has the source open. Readers keep cursors of their own;
// the source keeps one copy of the data.
//
//   rSoundSource* s = rSoundSource::loadLocalized(&rSoundSourceMSADPCM::DTI, "sound\\demo\\source\\v01", 1);
//   if (s && s->prepareToBuffer()) play(s->getMemoryData(), s->getDataSize());
//   if (s) s->release();
//
// Threads: `load`, `prepareToBuffer`, `open` and `close` take the source's
// critical section; readers sharing a source bracket their reads with
// `lock`/`unlock`. Every buffer comes from the `rSoundSource` record's allocator.

#include "engine/core/ZrCriticalSection.h"
#include "engine/io/cResource.h"

#include <cstdint>

class ZrFile;
class ZrFileStream;

class rSoundSource : public cResource {
    ZR_DTI_DECLARE(rSoundSource)

    /// Values of "Format".
    enum Format : uint32_t { FORMAT_NONE = 0, FORMAT_MSADPCM = 2, FORMAT_OGGVORBIS = 3 };
    /// Paths are built in buffers of this size (the resource path's size).
    static constexpr uint32_t NAME_SIZE = 64;

    /// The format record: one contiguous block that the stream requests and the sound
    /// system read through `getFormatInfo`.
    struct FormatInfo {
        uint32_t mChannels;
        uint32_t mBitPerSample;
        uint32_t mBitRate;
        uint32_t mSampleRate;
        float mDuration;
        uint32_t mFormat;
        uint32_t mDataSize;
        uint32_t mSamples;
        uint32_t mLoopStart; ///< 0xFFFFFFFF: none
        uint32_t mLoopEnd;   ///< exclusive; the source loops only when it differs from the start
        uint32_t mPayloadSize;
        uint32_t mMarkerNum;
        uint32_t mPeriodNum;
        int32_t* mpPeriod;
    };

    /// The game's voice language: 0 Japanese voices, 1 the other language. The save system
    /// sets it whenever save data or options are applied.
    static uint32_t sVoiceLanguage;

    rSoundSource();
    ~rSoundSource() override;

    void createProperty(ZrPropertyList* list) override;
    const char* getExtension() override { return ""; }
    /// Takes the stream: a file stream leaves the source on disk, a memory stream is
    /// referenced, any other stream is copied. Then `init` reads the header.
    bool load(ZrStream* stream) override;

    /// Reads the whole source into memory once; true when the data is in memory. Prints
    /// "rSoundSource::prepareToBuffer : Failed.\n" when the buffer cannot be had or the
    /// read comes up short.
    virtual bool prepareToBuffer();
    /// The class whose record names this source's kind.
    virtual const ZrDTI* getSourceDTI() { return &rSoundSource::DTI; }
    /// Reads the stored header; false in the base.
    virtual bool init() { return false; }

    /// Counted open: the first one opens the file of a file-backed source. False when the
    /// source holds nothing or the file does not open.
    bool open();
    /// Counted close: the last one closes the file. False when the source is not open.
    bool close();
    /// Up to `size` bytes at the cursor (`mPos` when null), advancing it; 0 while closed.
    uint32_t read(void* dst, uint32_t size, uint32_t* cursor);
    /// Moves the cursor (`mPos` when null) to `position`, clamped to the data while open.
    uint32_t setPosition(uint32_t position, uint32_t* cursor);
    void lock() { mLock.enter(); }
    void unlock() { mLock.leave(); }

    uint32_t getDataSize() const { return mFormatInfo.mDataSize; }
    const void* getMemoryData() const { return mpData; }
    const FormatInfo* getFormatInfo() const { return &mFormatInfo; }
    int32_t getOpenCount() const { return mOpenCount; }

    /// The source of class `dti` at `path`, the voice-language variant first (see
    /// `sVoiceLanguage`); null for an empty path or when nothing loads. The caller owns
    /// the reference.
    static rSoundSource* loadLocalized(const ZrDTI* dti, const char* path, uint32_t flags);
    /// The resource at `path` with "\arc_jpn" (language 0) or "\arc_for" inserted before
    /// the file name.
    static cResource* loadLocalizedArchive(const ZrDTI* dti, const char* path, uint32_t flags);
    /// `out` (of `size` bytes): `path` with `suffix` appended to its last folder name
    /// ("a\b\c" -> "a\b" suffix "\c"); empty when the result would not fit.
    static void insertFolderSuffix(char* out, uint32_t size, const char* suffix, const char* path);
    /// `out` (of `size` bytes): `path` without the first occurrence of `text`, cut to fit.
    static void removeFromPath(char* out, uint32_t size, const char* text, const char* path);

    FormatInfo mFormatInfo = {};
    uint32_t mStreamPos = 0;
    uint8_t* mpData = nullptr;
    uint32_t mMemorySize = 0;
    uint32_t mPos = 0;
    ZrCriticalSection mLock;
    ZrFileStream* mpStream = nullptr; ///< the private stream of a file-backed source
    ZrFile* mpFile = nullptr;          ///< the file it reads
    int32_t mOpenCount = 0;
    bool mOwnData = false;
    /// Build time stamp: year u16, month, day, hour, minute, second, one spare byte.
    uint8_t mTime[8] = {};
    uint32_t mVersion = 0;

protected:
    /// Frees what the source owns; nothing while it is open.
    void releaseData();
    /// Deletes the private stream and its file.
    void dropStream();
    static void* allocate(uint32_t size);
    static void deallocate(void* p);
};

/// The platform's source class: adds nothing.
class rSoundSourcePC : public rSoundSource {
    ZR_DTI_DECLARE(rSoundSourcePC)
};

/// An MS-ADPCM wave in a RIFF container ("xsew").
class rSoundSourceMSADPCM : public rSoundSourcePC {
    ZR_DTI_DECLARE(rSoundSourceMSADPCM)

    static constexpr uint32_t WAVE_FORMAT_SIZE = 52;

    const char* getExtension() override { return "xsew"; }
    const ZrDTI* getSourceDTI() override { return &rSoundSourceMSADPCM::DTI; }
    /// Walks the chunks in their fixed order; false unless the stored version is 1.
    bool init() override;
    uint32_t getDataOffset() const { return mDataOffset; }

    uint8_t mWaveFormat[WAVE_FORMAT_SIZE] = {};
    uint32_t mDataOffset = 0;
};

/// An Ogg Vorbis stream ("sngw"). Decoding belongs to the sound system's player.
class rSoundSourceOggVorbis : public rSoundSourcePC {
    ZR_DTI_DECLARE(rSoundSourceOggVorbis)

    /// The Ogg capture pattern "OggS" as a little-endian word.
    static constexpr uint32_t CAPTURE_PATTERN = 0x5367674F;

    rSoundSourceOggVorbis();
    const char* getExtension() override { return "sngw"; }
    const ZrDTI* getSourceDTI() override { return &rSoundSourceOggVorbis::DTI; }

    int32_t mBitstream = 0;
    uint32_t mScrambleKey = CAPTURE_PATTERN;
};
