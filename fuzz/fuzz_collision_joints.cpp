// Geometry joints and joint groups read from arbitrary bytes, then driven on a
// model unit. The first byte picks the class (bit 0: a joint group, else one
// geometry joint) and the attach mode of every entry (bits 1-3), the second
// the joint numbers; the rest is the stored record. Whatever the bytes, the
// read ends without a crash, a hang or an overflow. An object that reads back
// is bound to a model without joints (every joint missing, the model's own
// frame for -1 and -2) whose position, rotation and scale come from the
// record's own bytes, updated twice with the model moving in between, its
// world shapes read and written back through the property list, written, and
// read again into a fresh object, which must succeed; groups are also copied
// with and without their entries.
//
// With bit 4 of the first byte the record is made first: a group with one
// entry per shape kind the third byte picks (or the entry of the first kind
// picked), written out, then damaged by XOR with the rest of the input from
// the offset the fourth byte gives, so the reads meet real class ids.
//
// Input: [class and mode][joints][record...] or [0x10 | class and
// mode][joints][kinds][offset][mask...]
#include "engine/collision/cGeometryJoint.h"
#include "engine/collision/cGeometryJointGroup.h"
#include "engine/collision/cMotionSequenceSupport.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/object/ZrGeometry.h"
#include "engine/io/ZrDataReader.h"
#include "engine/io/ZrDataWriter.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/model/uModel.h"
#include "fuzz/ZrFuzzSupport.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

bool readFrom(nCollision::cObjectBase* object, const uint8_t* data, size_t size) {
    std::vector<uint8_t> copy(data, data + size);
    copy.push_back(0);
    ZrMemoryStream stream(copy.data(), static_cast<uint32_t>(size), ZrMemoryStream::MODE_READ);
    ZrDataReader reader(&stream, 64);
    return object->read(&reader, &stream);
}

std::vector<uint8_t> written(nCollision::cObjectBase* object) {
    ZrMemoryStream out;
    {
        ZrDataWriter writer(&out, 4096, 0);
        object->write(&writer, &out);
    }
    const auto* b = reinterpret_cast<const uint8_t*>(out.getBuffer());
    return std::vector<uint8_t>(b, b + out.tell());
}

// A finite float from four bytes of the input (0 past its end or for a non-finite value).
float floatAt(const uint8_t* data, size_t size, size_t at) {
    if (at + 4 > size)
        return 0.0f;
    float f;
    std::memcpy(&f, data + at, 4);
    return std::isfinite(f) && std::fabs(f) < 1e6f ? f : 0.0f;
}

// Every world shape entry read and set back, as an editor showing the entry would.
void touchWorldShapes(ZrObject* object) {
    ZrPropertyList list;
    object->createProperty(&list);
    for (ZrProperty* p = list.getTail(); p; p = p->mpNewer) {
        if (std::strncmp(p->mName, "World", 5) != 0 || !p->isAccessor())
            continue;
        alignas(16) unsigned char value[ZrProperty::VALUE_MAX] = {};
        if (p->getValue(value))
            p->setValue(value);
    }
}

// A stored group (or single entry) with shapes of the kinds `kinds` picks, damaged by `mask`.
std::vector<uint8_t> madeRecord(bool isGroup, uint8_t kinds, uint8_t offset, const uint8_t* mask,
                                size_t size) {
    static constexpr uint32_t KINDS[] = {2, 5, 6, 7, 8, 9, 11, 19};
    nCollision::cGeometryJointGroup group;
    for (uint32_t i = 0; i < 8; ++i) {
        if (!(kinds & (1u << i)))
            continue;
        ZrGeometry* shape = ZrGeometry::createGeometry(KINDS[i]);
        if (!shape)
            continue;
        group.addGeometry(shape, true);
        delete shape;
    }
    if (group.getEntryNum() > 2)
        group.removeGeometry(1, false); // an empty slot
    std::vector<uint8_t> bytes;
    if (isGroup)
        bytes = written(&group);
    else if (nCollision::cGeometryJoint* e = group.getJointEntry(0))
        bytes = written(e);
    for (size_t i = 0; i < size && !bytes.empty(); ++i)
        bytes[(offset + i) % bytes.size()] ^= mask[i];
    return bytes;
}

void setupJoint(nCollision::cGeometryJoint* e, uint8_t mode, uint8_t joints) {
    e->mAttachMode = mode;
    e->mJointNo[0] = static_cast<int32_t>(joints & 0x0F) - 2; // -2 .. 13
    e->mJointNo[1] = static_cast<int32_t>(joints >> 4) - 2;
    e->mbScale = (joints & 0x80) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1u << 20))
        return 0;
    const bool isGroup = (data[0] & 1) != 0;
    const uint8_t mode = (data[0] >> 1) & 7;
    const uint8_t joints = data[1];
    std::vector<uint8_t> made;
    if ((data[0] & 0x10) && size >= 4) {
        made = madeRecord(isGroup, data[2], data[3], data + 4, size - 4);
        data = made.data();
        size = made.size();
    } else {
        data += 2;
        size -= 2;
    }

    uModel model;
    model.mScale = ZrVector3(floatAt(data, size, 0), floatAt(data, size, 4), 1.0f);
    model.mQuat = ZrQuaternion(floatAt(data, size, 8), 0.0f, 0.0f, 1.0f);
    model.mPos = ZrVector3(floatAt(data, size, 12), 2.0f, -3.0f);
    model.updateLocalMatrix();
    model.updateWorldMatrix();

    if (isGroup) {
        nCollision::cGeometryJointGroup group;
        if (!readFrom(&group, data, size))
            return 0;
        for (uint32_t i = 0; i < group.getEntryNum(); ++i)
            if (nCollision::cGeometryJoint* e = group.getJointEntry(i))
                setupJoint(e, mode, joints);
        if (joints & 0x40) {
            group.mpMotionSequenceSupport = new nCollision::cMotionSequenceSupport;
            group.mpMotionSequenceSupport->mRule = mode;
        }
        group.setModel(&model);
        group.update();
        model.mPos = model.mPos + ZrVector3(1.0f, 0.5f, 0.0f);
        model.updateLocalMatrix();
        model.updateWorldMatrix();
        group.update();
        for (uint32_t i = 0; i < group.getEntryNum(); ++i)
            if (nCollision::cGeometryJoint* e = group.getJointEntry(i))
                touchWorldShapes(e);
        group.setEnable(false);
        group.setEnable(true);

        const std::vector<uint8_t> bytes = written(&group);
        nCollision::cGeometryJointGroup again;
        ZR_FUZZ_CHECK(readFrom(&again, bytes.data(), bytes.size()));
        nCollision::cGeometryJointGroup copied;
        copied.copy(&group);
        ZR_FUZZ_CHECK(copied.getEntryNum() == group.getEntryNum());
        copied.copyFrom(&group, true, false);
        copied.update();
        group.setModel(nullptr);
        group.update();
        return 0;
    }

    nCollision::cGeometryJoint entry;
    if (!readFrom(&entry, data, size))
        return 0;
    setupJoint(&entry, mode, joints);
    entry.mpModel = &model;
    entry.resetSweep();
    entry.update();
    model.mPos = model.mPos + ZrVector3(0.0f, 1.0f, 0.5f);
    model.updateLocalMatrix();
    model.updateWorldMatrix();
    entry.update();
    touchWorldShapes(&entry);
    entry.setWorldCenter(ZrVector3(1.0f, 2.0f, 3.0f));
    entry.update();

    const std::vector<uint8_t> bytes = written(&entry);
    nCollision::cGeometryJoint again;
    ZR_FUZZ_CHECK(readFrom(&again, bytes.data(), bytes.size()));
    again.copyAttach(&entry, true, true);
    again.update();
    return 0;
}
