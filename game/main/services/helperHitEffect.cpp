#include "game/main/services/helperHitEffect.h"

#include "engine/core/ZrRandom.h"
#include "engine/effect/uEffect.h"
#include "game/actor/sKaldoEffect.h"
#include "game/actor/uActor.h"
#include "game/main/services/sMath.h"

#include <cmath>

ZrQuaternion& calcHitEffectRotation(ZrQuaternion& out, const ZrVector3& from, const ZrVector3& to, uint32_t code) {
    // The facing basis: Y world up, Z along the direction on the horizontal plane.
    ZrMatrix44 f;
    ZrVector3 up(0, 1, 0);
    ZrVector3 d(to.x - from.x, to.y - from.y, to.z - from.z);
    sMath::makeMatrixAxisY(f, up, d);

    const float u = ZrRandom::toUnitFloat(gRandom.rand());
    const float roll = (2.0f * u - 1.0f) * 7.5f * (1.0f / 360.0f) * sMath::TWO_PI;
    float ax = 0, ay = 0, az = 0;
    if (code <= 80) {
        const uint32_t j = code % 9;
        if (j < 8) {
            ax = ay = roll;
            az = roll + (j >= 1 ? float(8 - j) * (sMath::PI / 4.0f) : 0.0f);
        }
    } else if (code == 90) {
        az = gRandom.randomFloat() * sMath::TWO_PI;
    }

    // R = Rx Ry Rz F in row-vector convention.
    const float cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay), cz = std::cos(az),
                sz = std::sin(az);
    ZrMatrix44 rx, ry, rz;
    rx.setRow(1, ZrVector4(0, cx, sx, 0));
    rx.setRow(2, ZrVector4(0, -sx, cx, 0));
    ry.setRow(0, ZrVector4(cy, 0, -sy, 0));
    ry.setRow(2, ZrVector4(sy, 0, cy, 0));
    rz.setRow(0, ZrVector4(cz, sz, 0, 0));
    rz.setRow(1, ZrVector4(-sz, cz, 0, 0));
    const ZrMatrix44 r = rx * ry * rz * f;
    out = sMath::toQuaternion(r);
    return out;
}

namespace {

// The move line of game effects.
constexpr uint32_t kEffectLine = 20;
constexpr uint32_t kNoEffect = 0xFFFF;

ZrVector3 sub3(const ZrVector3& a, const ZrVector3& b) { return ZrVector3(a.x - b.x, a.y - b.y, a.z - b.z, 0); }

} // namespace

uEffect* requestHitEffect(uint32_t id, uint32_t number, uActor* attacker, uActor* target, const ZrVector3& point,
                          int32_t joint, uint32_t posKind, uint32_t jointKind, uint32_t orientKind, uint32_t code) {
    if (id == kNoEffect || number == kNoEffect || !attacker || !target) return nullptr;
    sKaldoEffect* effects = sKaldoEffect::getInstance();
    if (!effects) return nullptr;

    const ZrVector3 aim = attacker->getTargetPos();
    const ZrVector3 attackerPos = attacker->getWorldPos();
    const ZrVector3 targetPos = target->getWorldPos();

    // The target joint nearest to the point (first nearest wins).
    int32_t nearestNo = -1;
    ZrVector3 nearestPos = point;
    if (posKind == HIT_POS_NEAREST_JOINT || jointKind == HIT_JOINT_NEAREST) {
        float best = 0;
        for (uint32_t i = 0; i < target->mJointNum; ++i) {
            const uModel::Joint* j = target->getJoint(i);
            const ZrVector3 p(j->mWmat.m[3][0], j->mWmat.m[3][1], j->mWmat.m[3][2], 0);
            const ZrVector3 d = sub3(p, point);
            const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
            if (nearestNo < 0 || d2 < best) {
                best = d2;
                nearestNo = j->mNo;
                nearestPos = p;
            }
        }
    }

    ZrVector3 pos = point;
    ZrVector3 dir(0, 0, 0, 0);
    switch (posKind) {
    case HIT_POS_TARGET:
        pos = target->getTargetPos();
        dir = sub3(attackerPos, targetPos);
        break;
    case HIT_POS_NEAREST_JOINT:
        pos = nearestPos;
        dir = sub3(aim, pos);
        break;
    case HIT_POS_POINT:
        dir = sub3(aim, point);
        break;
    default:
        break;
    }
    pos.w = 0;

    int32_t parentJoint = -1;
    switch (jointKind) {
    case HIT_JOINT_TARGET: parentJoint = target->getTargetJointNo(); break;
    case HIT_JOINT_NEAREST: parentJoint = nearestNo; break;
    case HIT_JOINT_GIVEN: parentJoint = joint; break;
    default: break;
    }

    ZrQuaternion rotation(0, 0, 0, 1);
    if (orientKind >= 1 && orientKind <= 4) {
        ZrMatrix44 basis;
        ZrVector3 up(0, 1, 0, 0);
        if (orientKind <= 2)
            sMath::makeMatrixAxisZ(basis, dir, up);
        else
            sMath::makeMatrixAxisY(basis, up, dir);
        rotation = sMath::toQuaternion(basis);
    } else if (orientKind == 5) {
        if (posKind == HIT_POS_TARGET)
            calcHitEffectRotation(rotation, targetPos, attackerPos, code);
        else
            calcHitEffectRotation(rotation, pos, aim, code);
    }

    if (jointKind == HIT_JOINT_WORLD)
        return effects->setEffectStayQuat(id, number, rotation, pos, -1, -1, kEffectLine, nullptr);

    uEffect* effect = effects->setEffectConst(id, number, target, -1, -1, kEffectLine, target);
    if (!effect) return nullptr;
    const ZrMatrix44* frame = &target->mWorldMatrix;
    if (parentJoint >= 0) {
        if (const uModel::Joint* j = target->getJointByNo(static_cast<uint32_t>(parentJoint))) frame = &j->mWmat;
    }
    // The position in the parent's frame (the transpose of its rotation).
    const ZrVector3 rel(pos.x - frame->m[3][0], pos.y - frame->m[3][1], pos.z - frame->m[3][2], 0);
    ZrVector3 ofs(0, 0, 0, 0);
    float* o[3] = {&ofs.x, &ofs.y, &ofs.z};
    for (int r = 0; r < 3; ++r) *o[r] = rel.x * frame->m[r][0] + rel.y * frame->m[r][1] + rel.z * frame->m[r][2];
    effect->setParent(target, parentJoint);
    effect->setRelationType(uEffect::RELATION_JOINT_OFFSET);
    effect->mQuat = rotation;
    effect->setOfs(ofs);
    return effect;
}

uEffect* requestCollisionHitEffect(uint32_t id, uint32_t number, uActor* attacker, uActor* target,
                                   const uCollisionMgr* mgr, const uCollisionMgr::HitRecord& record,
                                   uint32_t posKind, uint32_t jointKind, uint32_t orientKind, uint32_t code) {
    (void)mgr;
    const int32_t bone = record.mpBody ? record.mpBody->getBoneNo() : -1;
    const ZrVector3 contact(record.mContactPos.x, record.mContactPos.y, record.mContactPos.z, 0);
    return requestHitEffect(id, number, attacker, target, contact, bone, posKind, jointKind, orientKind, code);
}
