#include "engine/collision/cGeometryJointGroup.h"

#include "engine/app/uCoord.h"
#include "engine/collision/cGeometryJoint.h"
#include "engine/collision/cModelLink.h"
#include "engine/collision/cMotionSequenceSupport.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/object/ZrGeometry.h"

#include <algorithm>
#include <cstring>

ZR_DTI_DEFINE(nCollision::cGeometryJointGroup, nCollision::cCollisionNode, 0)

namespace nCollision {

namespace {

using P = ZrProperty;

cGeometryJointGroup* groupOf(void* owner) {
    return static_cast<cGeometryJointGroup*>(owner);
}
uint32_t groupGetUniqueID(void* owner, uint32_t index) {
    return groupOf(owner)->getUniqueID(index);
}
void groupSetUniqueID(void* owner, uint32_t value, uint32_t index) {
    groupOf(owner)->setUniqueID(value, index);
}
uint32_t groupUniqueIDCount(void* owner) {
    return groupOf(owner)->getUniqueIDNum();
}
void groupResizeUniqueIDs(void* owner, uint32_t count) {
    groupOf(owner)->setUniqueIDNum(count);
}

} // namespace

cGeometryJointGroup::cGeometryJointGroup() : cCollisionNode(&cGeometryJoint::DTI) {}

cGeometryJointGroup::~cGeometryJointGroup() {
    delete mpFreeObject;
    freeUniqueIDs();
    delete mpMotionSequenceSupport;
}

void cGeometryJointGroup::createProperty(ZrPropertyList* list) {
    constexpr uint16_t kHidden = P::ATTR_NOSTORE | P::ATTR_HEADER;
    const auto mark = [&](const char* name, uint16_t type, uint16_t attr) {
        list->addField(name, type, attr, this, nullptr);
    };
    if (ZrProperty* e = list->addField("mpMotionSequenceSupport", P::TYPE_CLASSREF, P::ATTR_HEADER,
                                       this, &mpMotionSequenceSupport))
        e->mpClass = &cMotionSequenceSupport::DTI;
    list->addField("mpFreeObject", P::TYPE_CLASSREF, P::ATTR_HEADER, this, &mpFreeObject);
    mark("DetailProperty", P::TYPE_PAGEBEGIN, P::ATTR_NOSTORE);
    list->addField("ID ", P::TYPE_U32, P::ATTR_READONLY, this, &mID);
    mark("FreeInfo", P::TYPE_PAGEBEGIN, kHidden);
    mark("FreeFlag", P::TYPE_GROUP, kHidden);
    list->addField("Free0", P::TYPE_U32, 0, this, &Free0);
    list->addField("Free1", P::TYPE_U32, 0, this, &Free1);
    list->addField("Free2", P::TYPE_U32, 0, this, &Free2);
    list->addField("Free3", P::TYPE_U32, 0, this, &Free3);
    mark("", P::TYPE_GROUPEND, P::ATTR_NOSTORE);
    mark("", P::TYPE_PAGEEND, P::ATTR_NOSTORE);
    mark("UniqueIDTable", P::TYPE_PAGEBEGIN, P::ATTR_NOSTORE);
    ZrProperty ids = P::accessor("UniqueID", P::TYPE_U32, P::ATTR_ARRAY, this, &groupGetUniqueID,
                                 &groupSetUniqueID);
    ids.mpCountFunction = P::fn(&groupUniqueIDCount);
    ids.mpResize = P::fn(&groupResizeUniqueIDs);
    list->addCopy(ids);
    mark("", P::TYPE_PAGEEND, P::ATTR_NOSTORE);
    list->addField("mGeometryFreeObjectDTI", P::TYPE_CLASS, 0, this, &mGeometryFreeObjectDTI);
    cCollisionNode::createProperty(list);
    mark("ListUI", P::TYPE_PAGEBEGIN, P::ATTR_NOSTORE);
    cGeometryJoint::addShownProperties(list, mpFreeObject);
    mark("", P::TYPE_PAGEEND, P::ATTR_NOSTORE);
    mark("", P::TYPE_PAGEEND, P::ATTR_NOSTORE);
}

cGeometryJoint* cGeometryJointGroup::getJointEntry(uint32_t index) const {
    cGeometry* e = getEntry(index);
    return e && e->getDTI()->isKindOf(&cGeometryJoint::DTI) ? static_cast<cGeometryJoint*>(e)
                                                            : nullptr;
}

ZrObject* cGeometryJointGroup::getFreeObject(uint32_t index) const {
    const cGeometryJoint* e = getJointEntry(index);
    return e ? e->mpFreeObject : nullptr;
}

bool cGeometryJointGroup::isModelAlive() const {
    const cModelLink* link = cModelLink::get();
    const uCoord* model = mpModel && link ? link->getCoord(mpModel) : nullptr;
    if (!model)
        return false;
    const uint32_t state = model->getState();
    return state == cUnit::STATE_CREATED || state == cUnit::STATE_ACTIVE;
}

void cGeometryJointGroup::update() {
    if (mpModel && !isModelAlive())
        setModel(nullptr);
    if (mpModel && mpMotionSequenceSupport)
        setEnable(mpMotionSequenceSupport->evaluate(mpModel));
    cCollisionNode::update();
}

void cGeometryJointGroup::setEnable(bool flag) {
    if (flag == isEnable())
        return;
    if (flag) {
        // Back on: no sweep spans the frames the group was off.
        for (uint32_t i = 0; i < getEntryNum(); ++i) {
            if (cGeometryJoint* e = getJointEntry(i)) {
                e->resetSweep();
                e->updateWorld();
            }
        }
    }
    cCollisionNode::setEnable(flag);
}

void cGeometryJointGroup::setModel(uModel* model) {
    if (model == mpModel)
        return;
    mpModel = model;
    for (uint32_t i = 0; i < getEntryNum(); ++i) {
        if (cGeometryJoint* e = getJointEntry(i)) {
            e->mpModel = model;
            e->updateWorld();
        }
    }
    // Then the sweeps start where the shapes now are (only swept spheres have one).
    for (uint32_t i = 0; i < getEntryNum(); ++i)
        if (cGeometryJoint* e = getJointEntry(i))
            e->resetSweep();
}

void cGeometryJointGroup::setupEntry(uint32_t index) {
    cGeometryJoint* e = getJointEntry(index);
    if (!e)
        return;
    e->mpModel = mpModel;
    e->setFreeObjectClass(mGeometryFreeObjectDTI.getRecord());
}

void cGeometryJointGroup::copy(const ZrObject* other) {
    copyGroup(other, false, true, true);
}

bool cGeometryJointGroup::copyFrom(const ZrObject* other, bool copyEntries, bool) {
    return copyGroup(other, copyEntries, true, true);
}

bool cGeometryJointGroup::copyGroup(const ZrObject* other, bool copyEntries, bool copyFree,
                                    bool copyFreeObject) {
    if (!other || other == this || !other->getDTI()->isKindOf(&cGeometryJointGroup::DTI))
        return false;
    const auto* o = static_cast<const cGeometryJointGroup*>(other);
    // Slots, enable flag, box, colour and mark; the entries keep their contents here.
    cCollisionNode::copyFrom(other, true, false);
    mpModel = o->mpModel;
    if (copyFreeObject)
        cGeometryJoint::copyOwnedObject(&mpFreeObject, o->mpFreeObject);
    if (copyEntries) {
        for (uint32_t i = 0; i < getEntryNum(); ++i) {
            const cGeometry* source = o->getEntry(i);
            if (!source)
                continue;
            cGeometry* entry = getEntry(i);
            if (!entry) {
                entry = newEntry();
                if (!entry)
                    continue;
                mGeometryArray.mpArray[i] = entry;
            }
            const bool joints = entry->getDTI()->isKindOf(&cGeometryJoint::DTI) &&
                                source->getDTI()->isKindOf(&cGeometryJoint::DTI);
            if (joints)
                static_cast<cGeometryJoint*>(entry)->copyAttach(
                    static_cast<const cGeometryJoint*>(source), copyFree, copyFreeObject);
            else
                entry->copy(source);
        }
    }
    if (mUniqueIDNum != o->mUniqueIDNum)
        setUniqueIDNum(o->mUniqueIDNum);
    if (mpUniqueID && o->mpUniqueID)
        std::memcpy(mpUniqueID, o->mpUniqueID,
                    sizeof(uint32_t) * std::min(mUniqueIDNum, o->mUniqueIDNum));
    if (const cMotionSequenceSupport* from = o->mpMotionSequenceSupport) {
        if (!mpMotionSequenceSupport)
            mpMotionSequenceSupport =
                static_cast<cMotionSequenceSupport*>(cMotionSequenceSupport::DTI.newInstance());
        if (cMotionSequenceSupport* to = mpMotionSequenceSupport) {
            to->mFlgActive = from->mFlgActive;
            to->mRule = from->mRule;
            to->mMotionListNo = from->mMotionListNo;
            to->mSequencePageNo = from->mSequencePageNo;
            to->mTargetSequenceBit = from->mTargetSequenceBit;
            to->mNowSequenceBit = 0;
            to->mTargetBeforeMotionNo = 0;
            to->mTargetBeforeMotionFrame = 0.0f;
        }
    } else if (mpMotionSequenceSupport) {
        // The switch stays, but always enables.
        mpMotionSequenceSupport->mFlgActive = false;
    }
    return true;
}

uint32_t cGeometryJointGroup::getUniqueID(uint32_t index) const {
    return index < mUniqueIDNum && mpUniqueID ? mpUniqueID[index] : 0;
}

void cGeometryJointGroup::setUniqueID(uint32_t value, uint32_t index) {
    if (index < mUniqueIDNum && mpUniqueID)
        mpUniqueID[index] = value;
}

void cGeometryJointGroup::freeUniqueIDs() {
    if (mpUniqueID)
        ZrDTI::freeClass(DTI, mpUniqueID);
    mpUniqueID = nullptr;
    mUniqueIDNum = 0;
}

void cGeometryJointGroup::setUniqueIDNum(uint32_t count) {
    if (count == mUniqueIDNum)
        return;
    freeUniqueIDs();
    if (count == 0)
        return;
    void* table = ZrDTI::allocateClass(DTI, sizeof(uint32_t) * static_cast<size_t>(count), 16);
    if (!table)
        return; // no table: the count stays 0
    std::memset(table, 0, sizeof(uint32_t) * static_cast<size_t>(count));
    mpUniqueID = static_cast<uint32_t*>(table);
    mUniqueIDNum = count;
}

} // namespace nCollision
