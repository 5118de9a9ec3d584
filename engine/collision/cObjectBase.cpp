#include "engine/collision/cObjectBase.h"

#include "engine/core/ZrLog.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrDataReader.h"
#include "engine/io/ZrDataWriter.h"

#include <cstring>

ZR_DTI_DEFINE(nCollision::cObjectBase, ZrObject, 0)

namespace nCollision {

void cObjectBase::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("Active", ZrProperty::TYPE_BOOL, 0, this, &mActive);
}

bool cObjectBase::read(ZrDataReader* reader, ZrStream*) {
    uint8_t flag = 0;
    const bool ok = readByte(reader, &flag);
    mActive = flag != 0;
    if (!ok) ZrLog::print("%s: the record ends before its enable flag\n", getDTI()->getName());
    return ok;
}

bool cObjectBase::write(ZrDataWriter* writer, ZrStream*) {
    writer->writeU8(mActive ? 1 : 0);
    return true;
}

void cObjectBase::copy(const ZrObject* other) {
    if (!other || !other->getDTI()->isKindOf(&cObjectBase::DTI)) return;
    mActive = static_cast<const cObjectBase*>(other)->mActive;
}

bool cObjectBase::readByte(ZrDataReader* reader, uint8_t* out) {
    uint8_t v = 0;
    if (!reader || reader->read(&v, 1) != 1) return false;
    *out = v;
    return true;
}

bool cObjectBase::readWord(ZrDataReader* reader, uint32_t* out) {
    uint8_t b[4];
    if (!reader || reader->read(b, 4) != 4) return false;
    *out = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool cObjectBase::readBox(ZrDataReader* reader, ZrAABB* out) {
    uint32_t w[8];
    for (uint32_t& v : w)
        if (!readWord(reader, &v)) return false;
    float f[8];
    std::memcpy(f, w, sizeof(f));
    out->minpos = ZrVector3(f[0], f[1], f[2]);
    out->minpos.w = f[3];
    out->maxpos = ZrVector3(f[4], f[5], f[6]);
    out->maxpos.w = f[7];
    return true;
}

void cObjectBase::writeBox(ZrDataWriter* writer, const ZrAABB& box) {
    const float f[8] = {box.minpos.x, box.minpos.y, box.minpos.z, box.minpos.w,
                        box.maxpos.x, box.maxpos.y, box.maxpos.z, box.maxpos.w};
    for (float v : f) writer->writeF32(v);
}

} // namespace nCollision
