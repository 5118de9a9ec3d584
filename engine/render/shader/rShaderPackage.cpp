#include "engine/render/shader/rShaderPackage.h"

ZR_DTI_DEFINE(rShaderPackage, cResource, 0)

rShaderPackage::rShaderPackage() {
    // Node 0 ends every chain.
    mNode.emplace_back();
}

bool rShaderPackage::addShader(uint32_t keyLow, uint32_t keyHigh, const ShaderEntry& entry) {
    if ((keyLow | keyHigh) == 0 || findShader64(keyLow, keyHigh)) return false;
    uint32_t& head = mBucket[keyLow & (BUCKET_NUM - 1)];
    Node node;
    node.mKeyLow = keyLow;
    node.mKeyHigh = keyHigh;
    node.mEntry = static_cast<uint32_t>(mEntry.size());
    // Equal low words always share a bucket: mark both sides.
    for (uint32_t n = head; n != 0; n = mNode[n].mNext) {
        if (mNode[n].mKeyLow == keyLow) {
            mNode[n].mEntry |= NODE_SHARED_LOW;
            node.mEntry |= NODE_SHARED_LOW;
        }
    }
    // Appended at the chain's end, so that the first node of a low word stays first.
    node.mNext = 0;
    const uint32_t number = static_cast<uint32_t>(mNode.size());
    mNode.push_back(node);
    if (head == 0) {
        head = number;
    } else {
        uint32_t n = head;
        while (mNode[n].mNext != 0) n = mNode[n].mNext;
        mNode[n].mNext = number;
    }
    mEntry.push_back(entry);
    return true;
}

const ShaderEntry* rShaderPackage::findShader64(uint32_t keyLow, uint32_t keyHigh) const {
    if ((keyLow | keyHigh) == 0) return nullptr;
    for (uint32_t n = mBucket[keyLow & (BUCKET_NUM - 1)]; n != 0; n = mNode[n].mNext) {
        const Node& node = mNode[n];
        if (node.mKeyLow == keyLow && node.mKeyHigh == keyHigh) return &mEntry[node.mEntry & ~NODE_SHARED_LOW];
    }
    return nullptr;
}

const ShaderEntry* rShaderPackage::findShader32(uint32_t keyLow) const {
    if (keyLow == 0) return nullptr;
    for (uint32_t n = mBucket[keyLow & (BUCKET_NUM - 1)]; n != 0; n = mNode[n].mNext) {
        const Node& node = mNode[n];
        if (node.mKeyLow != keyLow) continue;
        return (node.mEntry & NODE_SHARED_LOW) ? nullptr : &mEntry[node.mEntry];
    }
    return nullptr;
}
