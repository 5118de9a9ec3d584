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

bool cUserFields::read(ZrDataReader* reader, ZrStream* stream, const char* owner) {
    mpObject = nullptr;
    uint8_t autoDelete = 0;
    uint32_t id = 0;
    if (!cObjectBase::readWord(reader, &mWord0) || !cObjectBase::readWord(reader, &mWord1) ||
        !cObjectBase::readByte(reader, &autoDelete) || !cObjectBase::readWord(reader, &id)) {
        ZrLog::print("%s: the record ends inside its user fields\n", owner);
        return false;
    }
    mbAutoDelete = autoDelete != 0;
    if (id == 0) return true;
    const ZrDTI* record = ZrDTI::from(id);
    ZrObject* object = record && record->isCreatableFromFiles() ? record->newInstance() : nullptr;
    if (!object) {
        ZrLog::print("%s: user object class id 0x%08x names no class to create\n", owner, id);
        return false;
    }
    if (!stream) stream = reader->getStream();
    // The tree is read straight from the stream: hand back the bytes read ahead first.
    reader->seek(0, ZrStream::ORIGIN_CURRENT);
    ZrSerializer serializer;
    serializer.setObjectMax(kUserObjectMax);
    if (!stream || serializer.loadBinary(stream, 0, object) != object) {
        ZrLog::print("%s: the user object of class %s cannot be read\n", owner, record->getName());
        delete object; // a half-read object is never kept
        return false;
    }
    mpObject = object;
    return true;
}

bool cUserFields::write(ZrDataWriter* writer, ZrStream* stream) const {
    writer->writeU32(mWord0);
    writer->writeU32(mWord1);
    writer->writeU8(mbAutoDelete ? 1 : 0);
    if (!mpObject) {
        writer->writeU32(0);
        return true;
    }
    writer->writeU32(mpObject->getDTI()->getId());
    writer->flush();
    if (!stream) stream = writer->getStream();
    ZrSerializer serializer;
    serializer.setObjectMax(kUserObjectMax);
    return stream && serializer.saveBinary(stream, 0, mpObject, 0, nullptr);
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
    cUserFields fields;
    const bool ok = fields.read(reader, stream, "cGeometryExpansion");
    Attribute = fields.mWord0;
    UserID = fields.mWord1;
    AutoDelete = fields.mbAutoDelete;
    mpUserPtr = fields.mpObject;
    return ok;
}

bool cGeometryExpansion::write(ZrDataWriter* writer, ZrStream* stream) {
    cGeometry::write(writer, stream);
    return cUserFields{Attribute, UserID, AutoDelete, mpUserPtr}.write(writer, stream);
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
