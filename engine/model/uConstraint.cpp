#include "engine/model/uConstraint.h"

#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"

ZR_DTI_DEFINE(uConstraint, cUnit, 0)
ZR_DTI_DEFINE(uConstraint::cConstraint, uModel::Constraint, 0)

uConstraint::uConstraint() { mCns.mpParent = this; }

void uConstraint::solve(uModel::Joint* joint, uModel* model) {
    (void)joint;
    (void)model;
}

uModel::Joint* uConstraint::getJoint(uint32_t index) {
    (void)index;
    return nullptr;
}

void uConstraint::cConstraint::createProperty(ZrPropertyList* list) {
    uModel::Constraint::createProperty(list);
    list->addField("mpParent", ZrProperty::TYPE_CLASSREF, ZrProperty::ATTR_READONLY, this, &mpParent);
}

void uConstraint::cConstraint::solve(uModel::Joint* joint, uModel* model) {
    // A chain that links back to its first unit ends there; any other loop ends on a bound.
    uint32_t budget = 4096;
    for (uConstraint* unit = mpParent; unit && budget; --budget) {
        unit->solve(joint, model);
        unit = unit->mpNextCns;
        if (unit == mpParent) break;
    }
}

uint32_t uConstraint::cConstraint::getJointNum() { return mpParent ? mpParent->getJointNum() : 0; }

uModel::Joint* uConstraint::cConstraint::getJoint(uint32_t index) {
    return mpParent ? mpParent->getJoint(index) : nullptr;
}

uConstraint::cConstraint* uConstraint::cConstraint::getNext() {
    return mpParent && mpParent->mpNextCns ? &mpParent->mpNextCns->mCns : nullptr;
}

uConstraint::cConstraint* uConstraint::cConstraint::getPrev() {
    return mpParent && mpParent->mpPrevCns ? &mpParent->mpPrevCns->mCns : nullptr;
}
