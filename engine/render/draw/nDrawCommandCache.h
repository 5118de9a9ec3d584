#pragma once
// A recorded run of draws kept for later frames: a unit records its draws once
// between `cDraw::beginCache` and `cDraw::endCache`, gets a cache, and from
// then on calls `cDraw::drawCache` each frame instead of recording again.
//
//   draw->beginCache();
//   ...applyShader, allocVertex... as every frame
//   uint32_t n = 0;
//   nDraw::CommandCache* cache = draw->endCache(&n);   // null: nothing cached
//   ...later frames:
//   if (cache && cache->isCurrent(*draw)) draw->drawCache(cache);
//   ...
//   cache->release();
//
// The master image holds copies of the cached draw commands (kinds 0-3; clears,
// copies, branches and queries are not cached) and of the records they point
// at: target, output-merger and vertex-stream records (one copy per distinct
// record among the four most recent of each kind), shader records with their
// value arrays (consecutive draws with one shader record share one copy), and
// the constant blocks of frozen parameters that lay in the frame's command
// memory. Pointers inside the image are kept as offsets from its start with a
// list of where they are, so that a copy anywhere is made valid by adding its
// address.
//
// Every frame `draw` copies the image into the frame's command memory (so its
// tags are offsets like every other command's), relocates it, patches in the
// current value of every live parameter (one that is not a constant block: a
// texture, a sampler; bound by the context when drawn, not when recorded) and
// appends one tag per enabled command. A draw's target record becomes the
// copy when the context draws into a scene target set, else the context's
// current one.
//
// `isCurrent` compares a hash of the keys the context binds to the function
// slots of the programs of the technique passes prepared during the capture
// (and the slots linked to them) with the hash taken at the build: a different
// selection there would have chosen other shaders.
//
// Fixed tables: 32 patch entries and 64 live parameters; further ones are not
// registered (their parameters stay as recorded). Threads: built and drawn on
// the thread that owns the context.

#include "engine/render/device/nDrawCommand.h"
#include "engine/render/resource/nDrawResource.h"
#include "engine/render/sShader2.h"

#include <cstdint>
#include <vector>

class cDraw;

namespace nDraw {

class CommandCache : public Resource {
    ZR_DTI_DECLARE(CommandCache)

    static constexpr uint32_t PATCH_NUM = 32;
    static constexpr uint32_t LIVE_PARAM_NUM = 64;
    /// Header bit 15: a command the cache leaves out.
    static constexpr uint32_t HEADER_SKIP = 0x8000;

    /// One patch entry: the parameter slot and where its value goes in the image.
    struct Patch {
        uint32_t mSlot = 0;
        uint32_t mFirst = 0; ///< first position in the patch-position list
        uint32_t mNum = 0;   ///< positions
    };

    /// An empty cache (what the type record makes): draws nothing.
    CommandCache() = default;
    /// Builds the cache from `count` captured tags of `draw` (their commands in the current
    /// frame's command memory) under its parameter table; the live function slots start from
    /// the programs of the technique passes prepared during the capture.
    CommandCache(const Tag* tags, uint32_t count, const cDraw& draw);
    ~CommandCache() override;

    /// Draws the cache into `draw` this frame. `key` is added to every cached command's sort
    /// key below the pass bits (mod 2^27): a unit that records its draws relative to its own
    /// key hands this frame's key here (0 keeps the keys as recorded). False when the frame's
    /// command memory is exhausted or a live parameter has no value in the context (the tags
    /// appended up to then stay).
    bool draw(cDraw& draw, uint32_t key = 0);
    /// True when the context's keys of the live function slots hash as at the build.
    [[nodiscard]] bool isCurrent(const cDraw& draw) const;
    /// The hash of the live slots' keys in `table` (low 12 bits cleared): CRC-32 register
    /// over their bytes from all ones, no final inversion.
    [[nodiscard]] uint32_t hashParams(const sShader2::Param* table, uint32_t paramNum) const;

    /// Enables or disables the command of capture serial `serial` (all enabled after the build).
    void setEnable(uint32_t serial, bool on);
    [[nodiscard]] bool isEnabled(uint32_t serial) const;

    [[nodiscard]] uint32_t getTagCount() const { return mTagCount; }
    [[nodiscard]] uint32_t getCommandNum() const { return uint32_t(mCacheTag.size()); }
    [[nodiscard]] uint32_t getImageSize() const { return mImageSize; }
    [[nodiscard]] uint32_t getParamHash() const { return mParamHash; }
    [[nodiscard]] const std::vector<uint16_t>& getLiveParams() const { return mLiveParam; }
    [[nodiscard]] const std::vector<Patch>& getPatches() const { return mPatch; }

private:
    /// A cached command: its key, its offset in the image and its capture serial.
    struct CachedTag {
        uint32_t mKey = 0;
        uint32_t mOffset = 0;
        uint32_t mSerial = 0;
    };
    void build(const Tag* tags, uint32_t count, const cDraw& draw);
    /// Adds `handle`'s slot to the live slots and then the slots linked to its key's source.
    void collectParam(uint32_t handle, const sShader2::Param* table, uint32_t paramNum,
                      const sShader2::ParamLink* link);

    uint8_t* mpImage = nullptr; ///< from the class's allocator, 16-byte aligned
    uint32_t mImageSize = 0;
    std::vector<CachedTag> mCacheTag;
    std::vector<uint32_t> mRelocation; ///< image offsets of pointer words holding image offsets
    std::vector<Patch> mPatch;
    std::vector<uint32_t> mPatchPosition; ///< image offsets of pointer words to patch
    std::vector<uint32_t> mEnable;        ///< one bit per capture serial
    std::vector<uint16_t> mLiveParam;
    uint32_t mParamHash = 0;
    uint16_t mTagCount = 0;
};

} // namespace nDraw
