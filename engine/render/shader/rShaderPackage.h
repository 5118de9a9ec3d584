#pragma once
// A shader package ("spkg"): the compiled shaders of one part of the game, found
// by their 64-bit shader key (`sShader2::calcShaderKey`).
//
// The table is a hash of 4,096 buckets by the key's low word (AND 0xfff), each
// a chain of nodes; node 0 is never a real node, so 0 ends a chain. A node
// whose low word another entry of the same package shares is marked, and the
// search by low word alone does not answer for it: the caller then searches
// by the whole key.
//
// File (little-endian): a 36-byte header ("SPK\0", shader version, header
// size 36, the counts of entries and of vertex, pixel, geometry and layout
// records, table count, body size, core size counting the header), the core
// (seven table offsets from the core's start, 4,096 bucket heads, 44-byte
// entries, then the tables: binding words, object lists, 24-byte layout
// records, 12-byte stage records, 16-byte nodes) and the body (byte code).
// `load` checks every offset, count and number against the core and body and
// unpacks them into the table below; the file's bytes are not kept. `write`
// is the one writer of the layout (tests and the shader tool use it).
//
// After it is filled, a package is read only and searched by any thread
// without a lock. It owns the device shaders it created.

#include "engine/io/cResource.h"
#include "engine/render/shader/ShaderEntry.h"

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

class rShaderPackage : public cResource {
    ZR_DTI_DECLARE(rShaderPackage)

    static constexpr uint32_t BUCKET_NUM = 4096;
    /// Bit of a node's entry word: another entry shares the low word.
    static constexpr uint32_t NODE_SHARED_LOW = 0x80000000u;
    static constexpr uint32_t MAGIC = 0x004B5053; // "SPK\0"
    static constexpr uint32_t HEADER_SIZE = 36;
    /// Core offset of the entries, after the seven table offsets and the bucket heads.
    static constexpr uint32_t ENTRY_OFFSET = 0x401c;
    static constexpr uint32_t ENTRY_SIZE = 44;
    static constexpr uint32_t NODE_SIZE = 16;
    static constexpr uint32_t STAGE_RECORD_SIZE = 12;
    static constexpr uint32_t LAYOUT_RECORD_SIZE = 24;
    /// Geometry record number of an entry without a geometry program.
    static constexpr uint32_t NO_GEOMETRY = 0xFFFFFFFFu;

    struct Node {
        uint32_t mKeyLow = 0;
        uint32_t mKeyHigh = 0;
        uint32_t mNext = 0;  ///< next node of the bucket, 0 at the end
        uint32_t mEntry = 0; ///< bits 0-30 the entry number, bit 31 `NODE_SHARED_LOW`
    };

    /// The 36-byte header as the file has it.
    struct Header {
        uint32_t mMagic = MAGIC;
        uint32_t mVersion = 0;
        uint16_t mHeaderSize = HEADER_SIZE;
        uint16_t mShaderNum = 0;
        uint16_t mVertexShaderNum = 0;
        uint16_t mPixelShaderNum = 0;
        uint16_t mGeometryShaderNum = 0;
        uint16_t mInputLayoutNum = 0;
        uint32_t mShaderTableNum = 0;
        uint32_t mReserved = 0;
        uint32_t mBodySize = 0;
        uint32_t mCoreSize = 0;
    };

    /// What `write` lays out: the file's records with numbers in place of offsets.
    struct Image {
        /// A program: its byte code (empty: none) and identity hash.
        struct Stage {
            std::vector<uint8_t> mCode;
            uint32_t mHash = 0;
        };
        struct Shader {
            uint32_t mKeyLow = 0;
            uint32_t mKeyHigh = 0;
            uint32_t mFlags = 0;
            uint32_t mBindingIndex = 0;             ///< first word in `mBindings`
            uint32_t mStageCount[ShaderEntry::STAGE_NUM] = {};
            uint32_t mVertex = 0, mPixel = 0, mGeometry = NO_GEOMETRY, mLayout = 0;
            uint32_t mObjectIndex = 0;              ///< first word in `mObjects`
            uint32_t mObjectNum = 0;
        };
        uint32_t mVersion = 0;
        std::vector<uint32_t> mBindings;
        std::vector<uint32_t> mObjects;
        std::vector<std::array<uint32_t, 4>> mLayouts; ///< four layout object ids each
        std::vector<Stage> mVertex, mPixel, mGeometry;
        /// In entry order; nodes are chained per bucket in this order and marked when
        /// they share a low word.
        std::vector<Shader> mShaders;
    };

    rShaderPackage();
    ~rShaderPackage() override;

    const char* getExtension() override { return "spkg"; }
    void createProperty(ZrPropertyList* list) override;

    /// Reads a package file. False (message printed, nothing kept) for a file whose
    /// sizes, offsets, counts or numbers do not fit, or whose shader version is not the
    /// bound database's. Creates the device shaders and input layouts on the current device.
    bool load(ZrStream* stream) override;
    /// Releases the device shaders and empties the table.
    void clear() override;
    /// The file bytes of `image`. Numbers out of range are written as they are, so that
    /// tests can make bad files with it.
    [[nodiscard]] static std::vector<uint8_t> write(const Image& image);

    /// Adds `entry` under the key; false (nothing added) for a key of 0 in both words or a
    /// key the package holds already.
    bool addShader(uint32_t keyLow, uint32_t keyHigh, const ShaderEntry& entry);
    /// The entry of the key, or null; a key of 0 in both words is never found.
    [[nodiscard]] const ShaderEntry* findShader64(uint32_t keyLow, uint32_t keyHigh) const;
    /// The entry of the first node with this low word, or null when there is none, when
    /// that node shares its low word with another entry, or for a low word of 0.
    [[nodiscard]] const ShaderEntry* findShader32(uint32_t keyLow) const;
    [[nodiscard]] uint32_t getShaderNum() const { return static_cast<uint32_t>(mEntry.size()); }
    /// Nodes of the table (node 0 counts); node `n` for n below it.
    [[nodiscard]] uint32_t getNodeNum() const { return static_cast<uint32_t>(mNode.size()); }
    [[nodiscard]] const Node& getNode(uint32_t n) const { return mNode[n]; }
    /// The entry of node `n` (below `getNodeNum`), or null for node 0.
    [[nodiscard]] const ShaderEntry* getNodeEntry(uint32_t n) const {
        return n != 0 && n < mNode.size() ? &mEntry[mNode[n].mEntry & ~NODE_SHARED_LOW] : nullptr;
    }
    /// The first node of bucket `b` (below `BUCKET_NUM`), 0 for an empty one.
    [[nodiscard]] uint32_t getBucketHead(uint32_t b) const { return mBucket[b & (BUCKET_NUM - 1)]; }
    /// The device input layout of layout record `i` (null: none made, or past the records).
    [[nodiscard]] ZrGpuInputLayout* getInputLayout(uint32_t i) const { return i < mInputLayout.size() ? mInputLayout[i] : nullptr; }
    /// The four layout ids of layout record `i` as remapped for the bound database (0: a
    /// stream left out), or null past the records.
    [[nodiscard]] const uint32_t* getLayoutIds(uint32_t i) const {
        return i < mLayoutIds.size() ? mLayoutIds[i].data() : nullptr;
    }
    [[nodiscard]] const Header& getHeader() const { return mHeader; }

    /// The shader version the package was built against.
    uint32_t mVersion = 0;

private:
    void releaseDevice();

    Header mHeader;
    uint32_t mBucket[BUCKET_NUM] = {};
    std::vector<Node> mNode;
    std::deque<ShaderEntry> mEntry; ///< a deque, so that entries handed out stay put while it grows
    // What loaded entries point into.
    std::vector<uint32_t> mBindingWords;
    std::vector<uint32_t> mObjectWords;
    std::vector<std::array<uint32_t, 4>> mLayoutIds;
    std::vector<ZrGpuShader*> mShader; ///< created vertex, pixel and geometry shaders (may hold nulls)
    std::vector<ZrGpuInputLayout*> mInputLayout; ///< one per layout record (may hold nulls)
    ZrGpuDevice* mpDevice = nullptr;
};
