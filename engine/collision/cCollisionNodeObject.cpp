#include "engine/collision/cCollisionNodeObject.h"

#include "engine/collision/cGeometryExpansion.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/object/ZrGeometry.h"
#include "engine/io/ZrDataReader.h"
#include "engine/io/ZrDataWriter.h"

#include <atomic>
#include <cstdint>

ZR_DTI_DEFINE(nCollision::cCollisionNodeObject, nCollision::cCollisionNode, 0)

namespace nCollision {

namespace {

using P = ZrProperty;

cCollisionNodeObject* self(void* owner) {
    return static_cast<cCollisionNodeObject*>(owner);
}

uint8_t getSetup(void* owner) {
    return self(owner)->isSetup() ? 1 : 0;
}
// The callback is registered in code only; the entry just shows whether it is.
void setSetup(void*, uint8_t) {}

// The user object's address for display; the entry's type holds its low 32 bits.
uint32_t getUserDataAddress(void* owner) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(self(owner)->mpUserDataPtr));
}

cGeometryExpansion* asExpansion(cGeometry* e) {
    return e && e->getDTI()->isKindOf(&cGeometryExpansion::DTI) ? static_cast<cGeometryExpansion*>(e) : nullptr;
}

// Sets an entry's fields after a registration.
void setEntryFields(cGeometryExpansion* e, uint32_t attribute, uint32_t userID, ZrObject* userObject,
                    bool autoDelete) {
    e->Attribute = attribute;
    e->UserID = userID;
    e->setUserPtr(userObject);
    e->AutoDelete = autoDelete;
}

} // namespace

cCollisionNodeObject::cCollisionNodeObject() : cCollisionNode(&cGeometryExpansion::DTI) {}

cCollisionNodeObject::~cCollisionNodeObject() {
    if (AutoDelete)
        delete mpUserDataPtr;
}

void cCollisionNodeObject::addCallbackProperty(ZrPropertyList*) {}

void cCollisionNodeObject::createProperty(ZrPropertyList* list) {
    cCollisionNode::createProperty(list);
    list->addField("Owner", P::TYPE_CLASSREF, P::ATTR_REFERENCE, this, &Owner);
    list->addField("CallbackRegist", P::TYPE_GROUP, 0, this, nullptr);
    list->addAccessor("setup", P::TYPE_BOOL, P::ATTR_NOSTORE, this, &getSetup, &setSetup);
    addCallbackProperty(list);
    list->addField("FilterParam[Group]", P::TYPE_GROUP, 0, this, nullptr);
    list->addField("Group", P::TYPE_U32, 0, this, &Group);
    list->addField("Group(Bit)", P::TYPE_U32, P::ATTR_NOSTORE, this, &Group);
    list->addField("FilterParam[Attribute]", P::TYPE_GROUP, 0, this, nullptr);
    list->addField("Attribute", P::TYPE_U32, 0, this, &Attribute);
    list->addField("Attribute(Bit)", P::TYPE_U32, P::ATTR_NOSTORE, this, &Attribute);
    list->addField("UserData", P::TYPE_GROUP, 0, this, nullptr);
    list->addAccessor("ZrObject* ", P::TYPE_U32, P::ATTR_NOSTORE | P::ATTR_REFERENCE, this,
                      &getUserDataAddress, nullptr);
    list->addField("mpUserDataPtr", P::TYPE_CLASSREF, 0, this, &mpUserDataPtr);
    list->addField("u32 ", P::TYPE_U32, 0, this, &mUserValue);
    list->addField("AutoDelete", P::TYPE_BOOL, 0, this, &AutoDelete);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
}

int32_t cCollisionNodeObject::registGeometry(ZrGeometry* geometry, uint32_t attribute, uint32_t userID,
                                             ZrObject* userObject, bool copy, bool autoDelete) {
    const int32_t index = addGeometry(geometry, copy);
    if (index < 0) return -1;
    if (cGeometryExpansion* e = asExpansion(getEntry(static_cast<uint32_t>(index))))
        setEntryFields(e, attribute, userID, userObject, autoDelete);
    return index;
}

int32_t cCollisionNodeObject::registGeometryAt(ZrGeometry* geometry, uint32_t index, uint32_t attribute,
                                               uint32_t userID, ZrObject* userObject, bool copy,
                                               bool autoDelete) {
    if (!mpElementDTI) return -1;
    int32_t at = static_cast<int32_t>(index);
    if (cGeometry* entry = getEntry(index))
        entry->setGeometry(geometry, copy);
    else
        at = addGeometry(geometry, copy);
    if (at < 0) return -1;
    if (cGeometryExpansion* e = asExpansion(getEntry(static_cast<uint32_t>(at))))
        setEntryFields(e, attribute, userID, userObject, autoDelete);
    return at;
}

uint32_t cCollisionNodeObject::getAttribute(uint32_t index) const {
    const cGeometryExpansion* e = asExpansion(getEntry(index));
    return e ? e->Attribute : 0;
}

uint32_t cCollisionNodeObject::getUserID(uint32_t index) const {
    const cGeometryExpansion* e = asExpansion(getEntry(index));
    return e ? e->UserID : 0;
}

ZrObject* cCollisionNodeObject::getUserPtr(uint32_t index) const {
    const cGeometryExpansion* e = asExpansion(getEntry(index));
    return e ? e->mpUserPtr : nullptr;
}

bool cCollisionNodeObject::getAutoDelete(uint32_t index) const {
    const cGeometryExpansion* e = asExpansion(getEntry(index));
    return e ? e->AutoDelete : false;
}

void cCollisionNodeObject::setUserData(ZrObject* object) {
    if (object == mpUserDataPtr) return;
    if (AutoDelete) delete mpUserDataPtr;
    mpUserDataPtr = object;
}

void cCollisionNodeObject::notifyOwner() {
    // A test-and-set: of two threads preparing one node, one tells the owner.
    if (std::atomic_ref<bool>(mbMark).exchange(true)) return;
    if (Owner && mpCallback) (Owner->*mpCallback)();
}

bool cCollisionNodeObject::write(ZrDataWriter* writer, ZrStream* stream) {
    if (!cCollisionNode::write(writer, stream)) return false;
    return cUserFields{Attribute, mUserValue, AutoDelete, mpUserDataPtr}.write(writer, stream);
}

bool cCollisionNodeObject::read(ZrDataReader* reader, ZrStream* stream) {
    if (!cCollisionNode::read(reader, stream)) return false;
    if (AutoDelete) delete mpUserDataPtr;
    mpUserDataPtr = nullptr;
    cUserFields fields;
    const bool ok = fields.read(reader, stream, "cCollisionNodeObject");
    Attribute = fields.mWord0;
    mUserValue = fields.mWord1;
    AutoDelete = fields.mbAutoDelete;
    mpUserDataPtr = fields.mpObject;
    return ok;
}

void cCollisionNodeObject::copy(const ZrObject* other) {
    if (!other || other == this || !other->getDTI()->isKindOf(&cCollisionNodeObject::DTI)) return;
    const auto* o = static_cast<const cCollisionNodeObject*>(other);
    copyFrom(other, false, true);
    for (uint32_t i = 0; i < o->getEntryNum(); ++i) {
        cGeometryExpansion* e = asExpansion(getEntry(i));
        const cGeometryExpansion* s = asExpansion(o->getEntry(i));
        if (!e || !s) continue;
        e->Attribute = s->Attribute;
        e->UserID = s->UserID;
        e->setUserPtr(s->mpUserPtr);
        // One owner per user object: the source keeps what it owns.
        e->AutoDelete = s->AutoDelete && s->mpUserPtr ? false : s->AutoDelete;
    }
    Owner = o->Owner;
    mpCallback = o->mpCallback;
    Group = o->Group;
    Attribute = o->Attribute;
    mMove = o->mMove;
    mUserValue = o->mUserValue;
    setUserData(o->mpUserDataPtr);
    AutoDelete = o->AutoDelete && o->mpUserDataPtr ? false : o->AutoDelete;
}

void cCollisionNodeObject::checkHit(CheckResult* result, cCollisionNodeObject* other, uint32_t kind,
                                    void* context, HitCallback hitCallback, NodeFilter nodeFilter,
                                    PairFilter pairFilter, void* user) {
    *result = CheckResult{};
    if (!isEnable() || !other || other == this || !context || !hitCallback || Group == other->Group) return;
    result->mGroup = 1;
    if ((Attribute & other->Attribute) == 0) return;
    result->mAttribute = 1;
    if (nodeFilter && !nodeFilter(context, this, other, user)) return;
    if (!isOverlap(mBoundingAABB, other->mBoundingAABB)) return;
    result->mBox = 1;
    const uint32_t count = getEntryNum();
    for (uint32_t i = 0; i < count && i < getEntryNum(); ++i) {
        cGeometry* a = getEntry(i);
        if (!a || !a->isEnable()) continue;
        const uint32_t otherCount = other->getEntryNum();
        for (uint32_t j = 0; j < otherCount && j < other->getEntryNum(); ++j) {
            cGeometry* b = other->getEntry(j);
            if (!b || !b->isEnable()) continue;
            if (pairFilter && !pairFilter(context, this, other, i, j, user)) return;
            if (!isOverlap(a->mGeometryAABB, b->mGeometryAABB)) continue;
            ZrCollision::Contact contact;
            contact.pos = ZrVector3(0, 0, 0);
            contact.normal = ZrVector3(0, 0, 0);
            contact.dist = 3.4028235e38f;
            contact.travel = 0;
            contact.hit = false;
            bool hit = false;
            switch (kind) {
            case TEST_OVERLAP:
                hit = a->isHit(*b);
                break;
            case TEST_CONTACT:
                hit = a->isOverlapAABB(*b) && a->mpGeometry->hitGeometry(*b->mpGeometry, &contact);
                break;
            case TEST_CONTACT_GENERATION:
                hit = a->isOverlapAABB(*b) && a->mpGeometry->getContactByKind(*b->mpGeometry, &contact);
                break;
            case TEST_SWEEP:
                hit = a->isOverlapAABB(*b) && a->mpGeometry->sweepGeometry(*b->mpGeometry, mMove, &contact);
                break;
            case TEST_SWEEP_BOTH:
                hit = a->sweep2(*b, mMove, other->mMove, &contact);
                break;
            default:
                break; // counted, never a hit
            }
            if (result->mTested < 0xFFFF) ++result->mTested;
            if (!hit) continue;
            if (result->mHit < 0xFFFF) ++result->mHit;
            hitCallback(context, this, other, i, j, &contact, user);
        }
    }
}

} // namespace nCollision
