#include "engine/model/uActorModel.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/io/cResource.h"

ZR_DTI_DEFINE(uActorModel, uModel, 0)
ZR_DTI_DEFINE(uActorModel::Constraint, uModel::Constraint, 0)
ZR_DTI_DEFINE_ABSTRACT(uActorModel::Montage, cResource, 0)

namespace {

uint32_t actorGetJntNo(void* o) { return static_cast<uActorModel::Constraint*>(o)->mJntNo; }
void actorSetJntNo(void* o, uint32_t v) { static_cast<uActorModel::Constraint*>(o)->setJntNo(v); }

} // namespace

void uActorModel::Constraint::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("mParentJntNo", ZrProperty::TYPE_U32, 0, this, &mParentJntNo);
    list->addAccessor("mJntNo", ZrProperty::TYPE_U32, 0, this, &actorGetJntNo, &actorSetJntNo);
}

void uActorModel::Constraint::solve(ZrMatrix44* wmat, uModel* model) {
    if (!wmat || !model) return;
    cUnit* parent = model->getParent();
    if (!parent || !parent->getDTI()->isKindOf(&uCoord::DTI)) return;
    *wmat = *static_cast<uCoord*>(parent)->getJointMatrix(static_cast<int32_t>(mParentJntNo));
}

void uActorModel::Constraint::setJntNo(uint32_t no) {
    if (mpOwner)
        if (uModel::Joint* old = mpOwner->getJointByNo(mJntNo)) old->setConstraint(nullptr);
    mJntNo = no;
    if (mpOwner)
        if (uModel::Joint* joint = mpOwner->getJointByNo(mJntNo)) joint->setConstraint(this);
}

uActorModel::uActorModel() {
    for (Constraint& c : mConstraint) c.mpOwner = this;
    for (Motion& m : mMotion) m.mAttr = 0x2090;
}

uActorModel::~uActorModel() { setMontage(nullptr); }

void uActorModel::setMontage(cResource* montage) {
    if (montage) montage->addRef();
    if (mpMontage) mpMontage->release();
    mpMontage = montage;
}

void uActorModel::createProperty(ZrPropertyList* list) {
    uModel::createProperty(list);
    using P = ZrProperty;
    const auto group = [&](const char* name) {
        list->addField(name, P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
    };
    const auto end = [&] { list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr); };
    group("Offset");
    list->addField("mOffsetPos", P::TYPE_VECTOR3, 0, this, &mOffsetPos);
    list->addField("mOffsetAngle", P::TYPE_VECTOR3, 0, this, &mOffsetAngle);
    end();
    group("Montage");
    P montage;
    list->addCopy(montage.initCustom(this, "mpMontage", "resource", &mpMontage, 0, 0));
    list->addField("mMontageNo", P::TYPE_U32, 0, this, &mMontageNo);
    end();
    group("Constraint");
    list->addField("mConstraint", P::TYPE_CLASS, P::ATTR_ARRAY, this, mConstraint, CONSTRAINT_NUM);
    end();
}

void uActorModel::move() {
    updateMotion();
    const ZrVector3 angle = getAngle();
    mPos += mOffsetPos;
    setAngle(angle + mOffsetAngle);
    updateLocalMatrix();
    updateWorldMatrix();
    mPos -= mOffsetPos;
    setAngle(angle);
    mMoveResult = 0;
    if (mpMontage && mpMontage->getDTI()->isKindOf(&Montage::DTI))
        mMoveResult = static_cast<Montage*>(mpMontage)->applyMontage(this, mMontageNo);
}
