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
// The file reader fills the same table; tests and tools fill it with
// `addShader`. After it is filled, a package is read only and searched by any
// thread without a lock.

#include "engine/io/cResource.h"
#include "engine/render/shader/ShaderEntry.h"

#include <cstdint>
#include <deque>
#include <vector>

class rShaderPackage : public cResource {
    ZR_DTI_DECLARE(rShaderPackage)

    static constexpr uint32_t BUCKET_NUM = 4096;
    /// Bit of a node's entry word: another entry shares the low word.
    static constexpr uint32_t NODE_SHARED_LOW = 0x80000000u;

    struct Node {
        uint32_t mKeyLow = 0;
        uint32_t mKeyHigh = 0;
        uint32_t mNext = 0;  ///< next node of the bucket, 0 at the end
        uint32_t mEntry = 0; ///< bits 0-30 the entry number, bit 31 `NODE_SHARED_LOW`
    };

    rShaderPackage();

    const char* getExtension() override { return "spkg"; }

    /// Adds `entry` under the key; false (nothing added) for a key of 0 in both words or a
    /// key the package holds already.
    bool addShader(uint32_t keyLow, uint32_t keyHigh, const ShaderEntry& entry);
    /// The entry of the key, or null; a key of 0 in both words is never found.
    [[nodiscard]] const ShaderEntry* findShader64(uint32_t keyLow, uint32_t keyHigh) const;
    /// The entry of the first node with this low word, or null when there is none, when
    /// that node shares its low word with another entry, or for a low word of 0.
    [[nodiscard]] const ShaderEntry* findShader32(uint32_t keyLow) const;
    [[nodiscard]] uint32_t getShaderNum() const { return static_cast<uint32_t>(mEntry.size()); }

    /// The shader version the package was built against.
    uint32_t mVersion = 0;

private:
    uint32_t mBucket[BUCKET_NUM] = {};
    std::vector<Node> mNode;
    std::deque<ShaderEntry> mEntry; ///< a deque, so that entries handed out stay put while it grows
};
