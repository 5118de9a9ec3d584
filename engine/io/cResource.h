#pragma once
// The base of everything loaded from a data file: models, motions, textures,
// sound tables, schedules, archives and the game's own resource classes.
//
// A resource is created only by the resource system (sResource.h) through its
// class's type record. The system fills in the path, identity and quality,
// reads it through the class's `load`, keeps it in its table and deletes it
// when the last reference is given back:
//
//   cResource* r = sResource::getInstance()->getResource(&rTexture::DTI, "ui\\font", 0x01);
//   ...
//   r->release();                // every reference taken is given back once
//
// Threads: resources are created, loaded and released on the game thread, the
// loader thread and the archive decode workers. The reference count changes
// only under the resource system's lock; the state word is atomic so that a
// requester may poll it while another thread finishes the load.

#include "engine/core/ZrObject.h"
#include "engine/core/ZrProperty.h"

#include <atomic>
#include <cstdint>

class ZrStream;

class cResource : public ZrObject {
    ZR_DTI_DECLARE(cResource)

    static constexpr uint32_t MAGIC = 0x5253;
    static constexpr uint32_t PATH_SIZE = 64;

    /// `mAttr` bits.
    enum Attr : uint32_t {
        ATTR_SAVABLE = 0x0002,     ///< `saveFile` refuses without it
        ATTR_CREATABLE = 0x0004,   ///< may be created when its file is missing
        ATTR_TEXT_TWIN = 0x0008,   ///< text form of a binary-format class
        ATTR_NATIVE = 0x0010,      ///< lives under the native folder
        ATTR_HDD_CACHE = 0x0040,   ///< read through the HDD cache
        ATTR_RECORD = 0x0080,      ///< an archive entry or bare record, not a file of its own
        ATTR_BACKGROUND = 0x0200,  ///< an archive decodes its entries one by one on the loading thread
        ATTR_OPTION_100 = 0x0800,  ///< set by load flag 0x100
    };
    /// State bits (the low byte of the state word).
    enum State : uint32_t {
        STATE_LOADED = 0x01,
        STATE_MODIFIED = 0x04,
        STATE_FAILED = 0x10,
        STATE_CANCELLED = 0x40,
    };

    cResource();
    ~cResource() override;
    cResource(const cResource&) = delete;
    cResource& operator=(const cResource&) = delete;

    void createProperty(ZrPropertyList* list) override;
    /// A file's time stamp: its creation time for a native class, else its last write; 0
    /// when the file does not exist.
    virtual int64_t getFileTime(const char* path);
    /// The class's file extension; "" in the base.
    virtual const char* getExtension() { return ""; }
    /// Builds a fresh empty resource when its file is missing. The loader ignores the result.
    virtual bool createNew() { return false; }
    /// Runs after `load` succeeded; false fails the load.
    virtual bool setup() { return true; }
    virtual bool load(ZrStream*) { return false; }
    virtual bool save(ZrStream*) { return false; }
    /// Writes the converted (binary-format) form; the base asks `convertTo` with option 0.
    virtual bool convert(ZrStream* stream) { return convertTo(stream, 0); }
    virtual bool convertTo(ZrStream*, uint32_t) { return false; }
    /// Releases what `load` built.
    virtual void clear() {}

    /// One reference more (through the resource system).
    void addRef();
    /// Gives one reference back (through the resource system).
    void release() { release(this); }
    /// As `release`, checking the pointer first: a null or filled pointer prints "Invalid
    /// resource address.", a dead object "Invalid resource magic."; the release goes ahead.
    static void release(cResource* resource);
    /// Writes the resource to `path`, or to its own file when null. False at once for a class
    /// that is not savable; "Save failed. %s" when the file or `save` fails.
    bool saveFile(const char* path);
    /// Adds an accessor-form entry (getter, optional setter and count function) to a list;
    /// the resource classes' and the resource system's property lists share it.
    static void addAccessor(ZrPropertyList* list, const char* name, uint16_t type, uint16_t attr, void* owner,
                            ZrProperty::Function getter, ZrProperty::Function setter = nullptr,
                            ZrProperty::Function count = nullptr);
    /// "The magic does not match" with the class name, path and extension.
    void printMagicError();
    /// "The version does not match" with the class name, path and extension.
    void printVersionError();

    bool isValid() const { return (mMagic & 0xFFFF) == MAGIC; }
    const char* getPath() const { return mPath; }
    /// Copies `path`, cut to 63 characters.
    void setPath(const char* path);

    uint32_t getState() const { return mStateWord.load(std::memory_order_acquire) & 0xFF; }
    /// Sets state bits, leaving the rest of the word.
    void addState(uint32_t bits) { mStateWord.fetch_or(bits & 0xFF, std::memory_order_acq_rel); }
    void removeState(uint32_t bits) { mStateWord.fetch_and(~(bits & 0xFF), std::memory_order_acq_rel); }
    void setState(uint32_t state);
    uint32_t getQuality() const { return (mStateWord.load(std::memory_order_relaxed) >> 8) & 7; }
    void setQuality(uint32_t quality);
    uint32_t getTag() const { return mStateWord.load(std::memory_order_relaxed) >> 11; }
    void setTag(uint32_t tag);
    uint32_t getStateWord() const { return mStateWord.load(std::memory_order_relaxed); }

    uint32_t mMagic = MAGIC;
    char mPath[PATH_SIZE] = {};
    int32_t mRefCount = 1;
    uint32_t mAttr = 0;
    /// State bits 0-7, quality bits 8-10, load sequence number bits 11-31.
    std::atomic<uint32_t> mStateWord{0x200};
    uint32_t mSize = 0;
    /// (type id << 32) | path hash.
    uint64_t mID = 0;
};
