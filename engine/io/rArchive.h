#pragma once
// The archive: one file that packs many resources ("arc").
//
// Loading an archive creates and loads every resource listed in it and keeps a
// reference to each; other requests then find the members exactly as if they
// had been loaded from their own files. Releasing the archive's last
// reference releases its members.
//
// File layout, little-endian: magic "ARC\0" (plain), "ARCC" (enciphered table
// and data) or "ARCS" (reference list); u16 version 7; u16 entry count n; then
// n entries of 80 bytes (path[64], type id, compressed size, uncompressed size
// in bits 0-28 with a quality offset in bits 29-31, data offset), or for a
// reference list n records of 8 bytes (path hash, type id). Each entry's data
// is one zlib stream. In an enciphered archive everything after the 8-byte
// header is enciphered in 8-byte blocks counted from the start of the file;
// entries start on 8-byte boundaries.
//
// An archive read from a stream that reads in the background (the loader
// thread's) is inflated in parallel by the resource system's decode workers;
// otherwise, or with attribute 0x200, entry by entry on the loading thread.
// Either way a member whose compressed bytes can be held at once is decoded in
// one call (libdeflate, `sResource::WholeMember`); zlib streams the others, and
// decodes again any member libdeflate refuses, so that damage is reported by
// zlib's message and code.
// Every table field is checked against the file before use: a bad archive
// fails its load with a message.

#include "engine/io/ZrCipher.h"
#include "engine/io/ZrStream.h"
#include "engine/io/cResource.h"
#include "engine/io/sResource.h"

#include <zlib.h>

class rArchive : public cResource {
    ZR_DTI_DECLARE(rArchive)

    static constexpr uint32_t VERSION = 7;
    static constexpr uint32_t HEADER_SIZE = 8;
    static constexpr uint32_t ENTRY_SIZE = 80;
    static constexpr uint32_t REFERENCE_SIZE = 8;
    static constexpr uint32_t WINDOW_SIZE = 0x20000;
    static constexpr uint32_t KEY_SIZE = 64;
    static constexpr uint32_t SIZE_MASK = 0x1FFFFFFF;

    /// One entry of the table, as read from the file.
    struct Entry {
        char mPath[64];
        uint32_t mTypeId;
        uint32_t mCompressedSize;
        uint32_t mSizeAndQuality; ///< bits 0-28 size, bits 29-31 quality offset
        uint32_t mOffset;
        uint32_t getSize() const { return mSizeAndQuality & SIZE_MASK; }
        uint32_t getQualityOffset() const { return mSizeAndQuality >> 29; }
    };

    /// Decides whether an entry loads: (context, archive path, entry class, entry path).
    using EntryFilter = bool (*)(void* context, const char* archivePath, const ZrDTI* dti, const char* entryPath);
    /// Fills the zero-terminated key (at most KEY_SIZE bytes with its zero) of an enciphered archive.
    using KeyProvider = bool (*)(char* key, rArchive* archive);
    /// Hooks, empty unless a program installs them.
    static EntryFilter sEntryFilter;
    static void* spEntryFilterContext;
    static KeyProvider sKeyProvider;

    /// Reads entries through the engine cipher; every other operation forwards to the
    /// stream under it. Each read deciphers its whole 8-byte blocks in place.
    class DecipherStream : public ZrStream {
    public:
        /// False when no schedule could be built for the key.
        bool open(ZrStream* under, const char* key);
        bool isReadable() override { return mpUnder && mpUnder->isReadable(); }
        bool isWritable() override { return mpUnder && mpUnder->isWritable(); }
        uint32_t tell() override { return mpUnder ? mpUnder->tell() : 0; }
        void close() override {
            if (mpUnder) mpUnder->close();
        }
        void reserve(uint32_t count) override {
            if (mpUnder) mpUnder->reserve(count);
        }
        uint32_t getSize() override { return mpUnder ? mpUnder->getSize() : 0; }
        uint32_t seek(uint32_t offset, uint32_t origin) override { return mpUnder ? mpUnder->seek(offset, origin) : 0; }
        void skip(uint32_t count) override {
            if (mpUnder) mpUnder->skip(count);
        }
        uint32_t read(void* dst, uint32_t count) override;
        uint32_t readAsync(void* dst, uint32_t count) override { return read(dst, count); }
        /// Forwards, and restarts the cipher for the next entry.
        void flush() override;

    private:
        ZrStream* mpUnder = nullptr;
        ZrCipher mCipher;
        char mKey[KEY_SIZE] = {};
    };

    /// Serves one entry at a time during sequential decoding, inflating from two 128 KiB
    /// windows of the archive with the next window always read ahead.
    class DecompressStream : public ZrStream {
        ZR_DTI_DECLARE(DecompressStream)
        DecompressStream() = default;
        DecompressStream(ZrStream* stream, rArchive* archive);
        ~DecompressStream() override;
        /// Moves to the entry at `offset`; false (and a message) when zlib refuses.
        bool reset(uint32_t offset, uint32_t compressedSize, uint32_t size);
        uint32_t read(void* dst, uint32_t count) override;
        uint32_t getSize() override { return mSize; }
        /// Ends the entry and flushes the stream under it.
        void close() override;
        bool hasBuffers() const { return mpBuffer[0] && mpBuffer[1]; }

    private:
        static constexpr uint32_t NO_WINDOW = 0xFFFFFFFFu;
        /// Waits for the read-ahead, if one is running.
        void waitAhead();
        /// Starts reading the window at `window` into buffer `index` in the background.
        void startAhead(uint32_t index, uint32_t window);
        /// Hands zlib the buffer `index` from `within`; false when nothing is left in it.
        bool feed(uint32_t index, uint32_t within);
        bool firstWindow();
        /// Inflates into zlib's output space, moving on through the windows as zlib empties them.
        int run();
        /// The first read: reads the member's compressed bytes in one piece and decodes them
        /// whole; the bytes given to `dst`, or 0 when the member goes the zlib road.
        uint32_t readWhole(void* dst, uint32_t count);

        ZrStream* mpStream = nullptr;
        rArchive* mpArchive = nullptr;
        uint32_t mProduced = 0;
        uint32_t mCompressedSize = 0;
        uint32_t mSize = 0;
        uint32_t mInputLeft = 0; ///< compressed bytes not yet handed to zlib
        uint8_t* mpBuffer[2] = {};
        uint32_t mFilled[2] = {};
        uint32_t mWindow[2] = {NO_WINDOW, NO_WINDOW};
        uint32_t mStreamSize = 0;
        uint32_t mZlibIndex = 0;  ///< buffer handed to zlib last
        uint32_t mAheadIndex = 1; ///< buffer the read-ahead goes into
        bool mbAheadPending = false;
        bool mbFirst = true;
        bool mbZlib = false;
        bool mbEnded = false;
        uint32_t mDataOffset = 0;
        z_stream mZ = {};
        sResource::WholeMember mWhole;
    };

    rArchive();
    ~rArchive() override;
    void createProperty(ZrPropertyList* list) override;
    const char* getExtension() override { return "arc"; }
    bool load(ZrStream* stream) override;
    /// Releases every member and forgets the table.
    void clear() override;

    uint32_t getEntryNum() const { return mEntryNum; }
    cResource* getEntry(uint32_t i) const { return i < mEntryNum && mppEntries ? mppEntries[i] : nullptr; }
    /// The sum of the members' sizes; a member archive counts 8 + 8 per entry.
    uint32_t getTotalSize() const;
    bool isEnciphered() const { return mbEnciphered; }

    float mElapsedTime = 0;

private:
    bool loadReferences(ZrStream* stream);
    /// Reads and checks the entry table; false (and a message) for a table the file cannot hold.
    bool readTable(ZrStream* stream, Entry* table, uint32_t fileSize);
    bool decodeSequential(ZrStream* stream, const char* key, const Entry* table, const bool* loadable);
    bool decodeParallel(ZrStream* stream, const char* key, const Entry* table, const bool* loadable);
    /// The entry's class when it names a concrete resource class; null otherwise.
    static const ZrDTI* findClass(uint32_t typeId);
    uint32_t entryQuality(const Entry& entry) const;

    cResource** mppEntries = nullptr;
    uint32_t mEntryNum = 0;
    uint32_t mTotal = 0;
    uint32_t mProgress = 0;
    bool mbEnciphered = false;
};
