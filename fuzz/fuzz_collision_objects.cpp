// Collision entries and nodes read from arbitrary bytes: the first byte picks
// the class (plain entry, expansion entry, plain node, node object), the rest
// is the stored record. Whatever the bytes, the read ends without a crash, a
// hang or an overflow. An object that reads back is refreshed, written and read
// again into a fresh object, which must succeed; two read node objects are
// then tested against each other with every test kind.
//
// With bit 7 of the first byte the record is made first: a node object with
// one entry per shape kind the next byte picks (every kind an entry makes),
// written out, then the rest of the input is laid over it (XOR from an offset
// the third byte gives) and the result may be cut short by the fourth byte, so
// the reads meet real class ids and shape records with damage in them.
//
// Input: [class][record...] or [0x80 | class][kinds][offset][cut][mask...]
#include "engine/collision/cCollisionNode.h"
#include "engine/collision/cCollisionNodeObject.h"
#include "engine/collision/cGeometry.h"
#include "engine/collision/cGeometryExpansion.h"
#include "engine/io/ZrDataReader.h"
#include "engine/io/ZrDataWriter.h"
#include "engine/io/ZrMemoryStream.h"
#include "fuzz/ZrFuzzSupport.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

ZrDTI* const CLASSES[] = {
    &nCollision::cGeometry::DTI,
    &nCollision::cGeometryExpansion::DTI,
    &nCollision::cCollisionNode::DTI,
    &nCollision::cCollisionNodeObject::DTI,
};

nCollision::cObjectBase* make(uint8_t pick) {
    return static_cast<nCollision::cObjectBase*>(CLASSES[pick % 4]->newInstance());
}

bool readFrom(nCollision::cObjectBase* object, const uint8_t* data, size_t size) {
    std::vector<uint8_t> copy(data, data + size);
    copy.push_back(0);
    ZrMemoryStream stream(copy.data(), static_cast<uint32_t>(size), ZrMemoryStream::MODE_READ);
    ZrDataReader reader(&stream, 64);
    return object->read(&reader, &stream);
}

void onHit(void*, nCollision::cCollisionNodeObject*, nCollision::cCollisionNodeObject*, uint32_t, uint32_t,
           ZrCollision::Contact*, void*) {}

// A stored node object with shapes of the kinds `kinds` picks, damaged by `mask`.
std::vector<uint8_t> madeRecord(uint8_t kinds, uint8_t offset, uint8_t cut, const uint8_t* mask, size_t size) {
    static constexpr uint32_t KINDS[] = {2, 5, 6, 7, 8, 9, 11, 19};
    nCollision::cCollisionNodeObject node;
    for (uint32_t i = 0; i < 8; ++i) {
        if (!(kinds & (1u << i))) continue;
        const int32_t at = node.registGeometry(nullptr, i, i, nullptr, false, false);
        if (nCollision::cGeometry* e = node.getEntry(static_cast<uint32_t>(at))) e->setGeometryType(KINDS[i]);
    }
    if (kinds & 1) node.removeGeometry(0, false); // an empty slot
    ZrMemoryStream out;
    {
        ZrDataWriter writer(&out, 4096, 0);
        node.write(&writer, &out);
    }
    const auto* b = reinterpret_cast<const uint8_t*>(out.getBuffer());
    std::vector<uint8_t> bytes(b, b + out.tell());
    for (size_t i = 0; i < size && !bytes.empty(); ++i) bytes[(offset + i) % bytes.size()] ^= mask[i];
    if (cut != 0 && cut < bytes.size()) bytes.resize(bytes.size() - cut);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    std::vector<uint8_t> made;
    uint8_t pick = data[0];
    if ((data[0] & 0x80) && size >= 4) {
        pick = 3;
        made = madeRecord(data[1], data[2], data[3], data + 4, size - 4);
        data = made.data();
        size = made.size();
    } else {
        ++data;
        --size;
    }
    std::unique_ptr<nCollision::cObjectBase> object(make(pick));
    if (!object || !readFrom(object.get(), data, size)) return 0;
    object->update();

    ZrMemoryStream out;
    {
        ZrDataWriter writer(&out, 4096, 0);
        object->write(&writer, &out);
    }
    const uint32_t length = out.tell();
    std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(out.getBuffer()),
                               reinterpret_cast<const uint8_t*>(out.getBuffer()) + length);
    std::unique_ptr<nCollision::cObjectBase> again(make(pick));
    ZR_FUZZ_CHECK(again && readFrom(again.get(), bytes.data(), bytes.size()));

    if (object->getDTI() == &nCollision::cCollisionNodeObject::DTI) {
        auto* a = static_cast<nCollision::cCollisionNodeObject*>(object.get());
        auto* b = static_cast<nCollision::cCollisionNodeObject*>(again.get());
        b->Group = a->Group + 1;
        for (uint32_t kind = 0; kind <= 5; ++kind) {
            nCollision::cCollisionNodeObject::CheckResult r;
            a->checkHit(&r, b, kind, a, &onHit, nullptr, nullptr, nullptr);
        }
    }
    return 0;
}
