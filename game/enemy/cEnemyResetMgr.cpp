#include "game/enemy/cEnemyResetMgr.h"

ZR_DTI_DEFINE(cEnemyResetMgr, ZrObject, 0)

void cEnemyResetMgr::entry(int32_t room, uint32_t group, float frames) {
    for (cResetCounter& c : mCounters) {
        if (c.mRoom == room && c.mGroup == group) {
            c.mTimer = frames;
            c.mArmed = false;
            return;
        }
    }
    cResetCounter c;
    c.mRoom = room;
    c.mGroup = group;
    c.mGroupSave = group;
    c.mTimer = frames;
    mCounters.push_back(c);
}

void cEnemyResetMgr::update(int32_t currentRoom, float delta) {
    for (cResetCounter& c : mCounters) {
        if (c.mArmed) {
            c.mTimer -= delta;
            if (c.mTimer < 0.0f) c.mTimer = 0.0f;
        }
        if (c.mRoom != currentRoom) c.mArmed = true;
    }
}

void cEnemyResetMgr::save() {
    for (cResetCounter& c : mCounters) c.mGroupSave = c.mGroup;
}

void cEnemyResetMgr::restore() {
    for (cResetCounter& c : mCounters) {
        c.mGroup = c.mGroupSave;
        c.mTimer = 0.0f;
        c.mArmed = true;
    }
}
