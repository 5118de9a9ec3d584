#include "tests/engine/collision/cCollisionTestUtil.h"

#include "engine/io/ZrDataReader.h"
#include "engine/io/ZrDataWriter.h"
#include "engine/io/ZrMemoryStream.h"

ZR_DTI_DEFINE(cTrackedUserObject, ZrObject, 0)
ZR_DTI_DEFINE(cTrackedShape, ZrGeometry, 0)
ZR_DTI_DEFINE(cTrackedEntry, nCollision::cGeometry, 0)

int cTrackedUserObject::sDeleted = 0;
int cTrackedShape::sDeleted = 0;
int cTrackedEntry::sDeleted = 0;

std::vector<uint8_t> storeObject(nCollision::cObjectBase& object, bool* ok) {
    ZrMemoryStream stream;
    bool result = false;
    {
        ZrDataWriter writer(&stream, 4096, 0);
        result = object.write(&writer, &stream);
    }
    if (ok) *ok = result;
    const uint32_t length = stream.tell();
    const auto* data = reinterpret_cast<const uint8_t*>(stream.getBuffer());
    return std::vector<uint8_t>(data, data + length);
}

bool loadObject(nCollision::cObjectBase& object, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> copy = bytes;
    copy.push_back(0); // the caller's memory may not be empty
    ZrMemoryStream stream(copy.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    ZrDataReader reader(&stream, 4096);
    return object.read(&reader, &stream);
}
