#include "engine/render/resource/rVertices.h"

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrStream.h"
#include "platform/core/ZrLittleEndian.h"

#include <cstring>

ZR_DTI_DEFINE(rVertices, cResource, 0)

namespace {

uint32_t verticesResourceSize(void* owner) { return static_cast<rVertices*>(owner)->getResourceSize(); }
uint32_t verticesVertexNum(void* owner) { return static_cast<rVertices*>(owner)->getVertexNum(); }

/// A block of the temporary heap, freed when it goes out of scope.
class VerticesTempBlock {
public:
    explicit VerticesTempBlock(uint32_t size)
        : mpHeap(gZrAllocatorTable[ZrAllocator::CATEGORY_TEMPORARY]),
          mp(static_cast<uint8_t*>(mpHeap->allocate(size ? size : 1, 16))) {}
    ~VerticesTempBlock() {
        if (mp) mpHeap->free(mp);
    }
    VerticesTempBlock(const VerticesTempBlock&) = delete;
    VerticesTempBlock& operator=(const VerticesTempBlock&) = delete;
    uint8_t* get() const { return mp; }

private:
    ZrAllocator* mpHeap;
    uint8_t* mp;
};

} // namespace

void rVertices::createProperty(ZrPropertyList* list) {
    cResource::createProperty(list);
    using P = ZrProperty;
    addAccessor(list, "mResourceSize", P::TYPE_U32, P::ATTR_READONLY | P::ATTR_NOSTORE, this,
                P::fn(&verticesResourceSize));
    addAccessor(list, "mVertexNum", P::TYPE_U32, P::ATTR_READONLY | P::ATTR_NOSTORE, this, P::fn(&verticesVertexNum));
}

bool rVertices::allocData(uint32_t size) {
    if (size == 0) return false;
    if (mpData) ZrDTI::freeClass(DTI, mpData);
    mpData = nullptr;
    mDataSize = 0;
    mpData = static_cast<uint8_t*>(ZrDTI::allocateClass(DTI, size, 16));
    if (!mpData) return false;
    std::memset(mpData, 0, size);
    mDataSize = size;
    return true;
}

bool rVertices::load(ZrStream* stream) {
    clear();
    if (!stream) return false;
    const uint32_t size = stream->getSize();
    if (size == 0) {
        ZrLog::print("リソースファイルのサイズが合いません、バージョンによって更新されている可能性があります。 %s %s.%s\n",
                     DTI.getName(), mPath, getExtension());
        return false;
    }
    VerticesTempBlock file(size);
    if (!file.get() || stream->read(file.get(), size) != size || size < HEADER_SIZE) return false;
    const uint8_t* bytes = file.get();
    const uint32_t dataSize = ZrLittleEndian::get32(bytes + 8);
    // Summed in 64 bits: a data size near 4 GiB must not wrap past the check.
    if (ZrLittleEndian::get32(bytes) != MAGIC || ZrLittleEndian::get32(bytes + 4) != VERSION ||
        uint64_t(HEADER_SIZE) + dataSize > size || !allocData(dataSize))
        return false;
    mVertexNum = ZrLittleEndian::get32(bytes + 12);
    std::memcpy(mpData, bytes + HEADER_SIZE, dataSize);
    return true;
}

bool rVertices::save(ZrStream* stream) {
    if (!stream || !mpData || uint64_t(mDataSize) + HEADER_SIZE > UINT32_MAX) return false;
    const uint32_t total = mDataSize + HEADER_SIZE;
    VerticesTempBlock block(total);
    if (!block.get()) return false;
    ZrLittleEndian::put32(block.get(), MAGIC);
    ZrLittleEndian::put32(block.get() + 4, VERSION);
    ZrLittleEndian::put32(block.get() + 8, mDataSize);
    ZrLittleEndian::put32(block.get() + 12, mVertexNum);
    std::memcpy(block.get() + HEADER_SIZE, mpData, mDataSize);
    return stream->write(block.get(), total) == total;
}

void rVertices::clear() {
    if (mpData) ZrDTI::freeClass(DTI, mpData);
    mpData = nullptr;
    mDataSize = 0;
    mVertexNum = 0;
    mAttr = DEFAULT_ATTR;
}
