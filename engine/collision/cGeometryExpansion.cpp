#include "engine/collision/cGeometryExpansion.h"

#include "engine/core/ZrLog.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrDataReader.h"
#include "engine/io/ZrDataWriter.h"
#include "engine/io/ZrSerializer.h"
#include "engine/io/ZrStream.h"

#include <cstdint>

ZR_DTI_DEFINE(nCollision::cGeometryExpansion, nCollision::cGeometry, 0)

namespace nCollision {

namespace {

using P = ZrProperty;

// The object trees of user objects hold at most this many objects.
constexpr int32_t kUserObjectMax = 65536;

uint32_t getUserAddress(void* owner) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(static_cast<cGeometryExpansion*>(owner)->mpUserPtr));
}
void setUserAddress(void*, uint32_t) {}

} // namespace

bool readUserObject(ZrDataReader* reader, ZrStream* stream, ZrObject** out) {
    *out = nullptr;
    uint32_t id = 0;
    if (!cObjectBase::readWord(reader, &id)) {
        ZrLog::print("nCollision: the record ends before its user object's class\n");
        return false;
    }
    if (id == 0) return true;
    const ZrDTI* record = ZrDTI::from(id);
    ZrObject* object = record && record->isCreatableFromFiles() ? record->newInstance() : nullptr;
    if (!object) {
        ZrLog::print("nCollision: user object class id 0x%08x names no class to create\n", id);
        return false;
    }
    *out = object;
    if (!stream) stream = reader->getStream();
    // The tree is read straight from the stream: hand back the bytes read ahead first.
    reader->seek(0, ZrStream::ORIGIN_CURRENT);
    ZrSerializer serializer;
    serializer.setObjectMax(kUserObjectMax);
    return stream && serializer.loadBinary(stream, 0, object) == object;
}

bool writeUserObject(ZrDataWriter* writer, ZrStream* stream, ZrObject* object) {
    if (!object) {
        writer->writeU32(0);
        return true;
    }
    writer->writeU32(object->getDTI()->getId());
    writer->flush();
    if (!stream) stream = writer->getStream();
    ZrSerializer serializer;
    serializer.setObjectMax(kUserObjectMax);
    return stream && serializer.saveBinary(stream, 0, object, 0, nullptr);
}

cGeometryExpansion::~cGeometryExpansion() {
    if (AutoDelete) delete mpUserPtr;
}

void cGeometryExpansion::createProperty(ZrPropertyList* list) {
    cGeometry::createProperty(list);
    list->addField("AttributeGroup", P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
    list->addField("Attribute", P::TYPE_U32, 0, this, &Attribute);
    list->addField("Attribute(Bit)", P::TYPE_U32, P::ATTR_NOSTORE, this, &Attribute);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("UserData", P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
    list->addAccessor("UserPtrAddr", P::TYPE_U32, P::ATTR_NOSTORE | P::ATTR_READONLY, this, &getUserAddress,
                      &setUserAddress);
    list->addField("mpUserPtr", P::TYPE_CLASSREF, 0, this, &mpUserPtr);
    list->addField("UserID", P::TYPE_U32, 0, this, &UserID);
    list->addField("AutoDelete", P::TYPE_BOOL, 0, this, &AutoDelete);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
}

void cGeometryExpansion::setUserPtr(ZrObject* object) {
    if (object == mpUserPtr) return;
    if (AutoDelete) delete mpUserPtr;
    mpUserPtr = object;
}

bool cGeometryExpansion::read(ZrDataReader* reader, ZrStream* stream) {
    if (AutoDelete) delete mpUserPtr;
    mpUserPtr = nullptr;
    if (!cGeometry::read(reader, stream)) return false;
    uint32_t attribute = 0, id = 0;
    uint8_t autoDelete = 0;
    if (!readWord(reader, &attribute) || !readWord(reader, &id) || !readByte(reader, &autoDelete)) {
        ZrLog::print("cGeometryExpansion: the record ends inside its fields\n");
        return false;
    }
    Attribute = attribute;
    UserID = id;
    AutoDelete = autoDelete != 0;
    ZrObject* object = nullptr;
    const bool ok = readUserObject(reader, stream, &object);
    if (object && !ok) {
        // A half-read object is never kept: the entry has no user object then.
        delete object;
        object = nullptr;
    }
    mpUserPtr = object;
    return ok;
}

bool cGeometryExpansion::write(ZrDataWriter* writer, ZrStream* stream) {
    cGeometry::write(writer, stream);
    writer->writeU32(Attribute);
    writer->writeU32(UserID);
    writer->writeU8(AutoDelete ? 1 : 0);
    return writeUserObject(writer, stream, mpUserPtr);
}

void cGeometryExpansion::copy(const ZrObject* other) {
    if (!other || other == this || !other->getDTI()->isKindOf(&cGeometryExpansion::DTI)) return;
    const auto* o = static_cast<const cGeometryExpansion*>(other);
    cGeometry::copy(other);
    Attribute = o->Attribute;
    UserID = o->UserID;
    setUserPtr(o->mpUserPtr);
    if (o->AutoDelete && o->mpUserPtr) AutoDelete = false;
}

} // namespace nCollision
