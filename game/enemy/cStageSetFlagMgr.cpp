#include "game/enemy/cStageSetFlagMgr.h"

#include "game/main/sMediator.h"

#include <algorithm>

ZR_DTI_DEFINE(cStageSetFlagMgr, ZrObject, 0)

namespace {
int32_t stageSetFlagRoom() {
    const sMediator* hub = sMediator::getInstance();
    return hub ? hub->mRoomNo : -1;
}
} // namespace

void cStageSetFlagMgr::setFlag(int32_t id) { setFlag(stageSetFlagRoom(), id); }
bool cStageSetFlagMgr::checkFlag(int32_t id) const { return checkFlag(stageSetFlagRoom(), id); }

void cStageSetFlagMgr::setFlag(int32_t room, int32_t id) {
    if (!checkFlag(room, id)) mFlags.push_back({room, id});
}

bool cStageSetFlagMgr::checkFlag(int32_t room, int32_t id) const {
    return std::any_of(mFlags.begin(), mFlags.end(),
                       [&](const cStageSetFlagEntry& e) { return e.mRoom == room && e.mId == id; });
}
