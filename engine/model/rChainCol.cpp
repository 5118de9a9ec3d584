#include "engine/model/rChainCol.h"

#include "engine/core/ZrLog.h"
#include "engine/io/ZrStream.h"
#include "engine/model/rChain.h"
#include "engine/model/nModelBytes.h"
#include "platform/core/ZrLittleEndian.h"

#include <cstring>

ZR_DTI_DEFINE(rChainCol, cResource, 0)

namespace {

using ZrLittleEndian::get16;
using ZrLittleEndian::get32;
using ZrLittleEndian::put16;
using ZrLittleEndian::put32;

} // namespace

rChainCol::rChainCol() : mStamp(rChain::takeCreationStamp()) { mAttr = ATTR_NATIVE; }

rChainCol::~rChainCol() { clear(); }

bool rChainCol::fail(const char* why) {
    ZrLog::print("%s : %s %s.%s\n", getDTI()->getName(), why, mPath, getExtension());
    clear();
    return false;
}

bool rChainCol::load(ZrStream* stream) {
    clear();
    std::vector<uint8_t> file;
    if (const char* why = nModelBytes::readWholeStream(stream, HEADER_SIZE, file)) return fail(why);
    if (file.empty()) return false;
    const uint32_t size = static_cast<uint32_t>(file.size());
    const uint8_t* p = file.data();
    if (get32(p) != MAGIC) return fail("the magic does not match");
    if (get32(p + 4) != VERSION) return fail("the version does not match");
    const uint32_t count = get32(p + 8);
    const uint32_t dataSize = get32(p + 12);
    if (count == 0) return true; // an empty resource has no block
    if (uint64_t{count} * COL_INFO_SIZE > dataSize) return fail("the data size does not hold the entries");
    if (uint64_t{count} * COL_INFO_SIZE > size - HEADER_SIZE) return fail("the entries run past the end of the file");
    std::vector<ColInfo> info(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* r = p + HEADER_SIZE + uint64_t{i} * COL_INFO_SIZE;
        ColInfo& e = info[i];
        e.mFlags = get32(r);
        e.mJointNo = get16(r + 4);
        e.mJointNo2 = get16(r + 6);
        e.mType = r[8];
        for (int a = 0; a < 3; ++a) {
            e.mPos0[a] = nModelBytes::getF32(r + 16 + 4 * a);
            e.mPos1[a] = nModelBytes::getF32(r + 32 + 4 * a);
            e.mAngle[a] = nModelBytes::getF32(r + 48 + 4 * a);
        }
        e.mId = get32(r + 28);
        e.mRadius = nModelBytes::getF32(r + 44);
        if (e.mType > SHAPE_ROTATED_BOX) return fail("an entry has an unknown shape type");
    }
    mInfo = std::move(info);
    return true;
}

std::vector<uint8_t> rChainCol::write(const std::vector<ColInfo>& entries) {
    const uint32_t count = static_cast<uint32_t>(entries.size());
    std::vector<uint8_t> out(HEADER_SIZE + size_t{count} * COL_INFO_SIZE, 0);
    put32(out.data(), MAGIC);
    put32(out.data() + 4, VERSION);
    put32(out.data() + 8, count);
    put32(out.data() + 12, count * COL_INFO_SIZE);
    for (uint32_t i = 0; i < count; ++i) {
        const ColInfo& e = entries[i];
        uint8_t* r = out.data() + HEADER_SIZE + size_t{i} * COL_INFO_SIZE;
        put32(r, e.mFlags);
        put16(r + 4, e.mJointNo);
        put16(r + 6, e.mJointNo2);
        r[8] = e.mType;
        for (int a = 0; a < 3; ++a) {
            nModelBytes::putF32(r + 16 + 4 * a, e.mPos0[a]);
            nModelBytes::putF32(r + 32 + 4 * a, e.mPos1[a]);
            nModelBytes::putF32(r + 48 + 4 * a, e.mAngle[a]);
        }
        put32(r + 28, e.mId);
        nModelBytes::putF32(r + 44, e.mRadius);
    }
    return out;
}
