// Collision entries and nodes read from arbitrary bytes: the first byte picks
// the class (plain entry, expansion entry, plain node, node object), the rest
// is the stored record. Whatever the bytes, the read ends without a crash, a
// hang or an overflow. An object that reads back is refreshed, written and read
// again into a fresh object, which must succeed; two read node objects are
// then tested against each other with every test kind.
//
// Input: [class][record...]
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

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    std::unique_ptr<nCollision::cObjectBase> object(make(data[0]));
    if (!object || !readFrom(object.get(), data + 1, size - 1)) return 0;
    object->update();

    ZrMemoryStream out;
    {
        ZrDataWriter writer(&out, 4096, 0);
        object->write(&writer, &out);
    }
    const uint32_t length = out.tell();
    std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(out.getBuffer()),
                               reinterpret_cast<const uint8_t*>(out.getBuffer()) + length);
    std::unique_ptr<nCollision::cObjectBase> again(make(data[0]));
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
