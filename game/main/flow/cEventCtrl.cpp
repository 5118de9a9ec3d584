#include "game/main/flow/cEventCtrl.h"

#include "engine/core/ZrDTI.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "game/data/rEventHit.h"
#include "game/main/flow/aGame.h"
#include "game/main/flow/aMission.h"
#include "game/main/flow/aRoom.h"

#include <cstring>

ZR_DTI_DEFINE_ABSTRACT(cEvent, ZrObject, 0)
ZR_DTI_DEFINE(cEventChgRoom, cEvent, 0)
ZR_DTI_DEFINE(cEventCtrl, ZrObject, 0)

cEventInfo& cEventInfo::operator=(const cEventInfo& other) {
    if (this == &other) return *this;
    mKind = other.mKind;
    std::memcpy(mClassName, other.mClassName, NAME_SIZE);
    mClassName[NAME_SIZE - 1] = '\0';
    mParam = other.mParam;
    mPos = ZrVector4(other.mPos.x, other.mPos.y, other.mPos.z, 0.0f);
    std::memcpy(mValue, other.mValue, sizeof(mValue));
    mLast = 0;
    return *this;
}

void cEvent::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("mpInfo", ZrProperty::TYPE_CLASSREF, ZrProperty::ATTR_READONLY, this, &mpInfo);
}

bool cEventChgRoom::execute() {
    cArea* area = aMission::getGameArea();
    if (mpInfo && area && area->isKindOf(&aGame::DTI)) {
        aGame* game = static_cast<aGame*>(area);
        game->mRoomChgFlg = 1;
        game->mRoomChgNo = static_cast<uint32_t>(mpInfo->mParam);
        game->mPlPosSetFlg = true;
        game->mPlPos = ZrVector3(mpInfo->mPos.x, mpInfo->mPos.y, mpInfo->mPos.z);
    }
    return false;
}

cEventCtrl::~cEventCtrl() {
    for (Slot& s : mSlot) removeSlot(&s);
}

cEventInfo& cEventCtrl::getTemplate() {
    static cEventInfo sTemplate;
    return sTemplate;
}

cEventCtrl::Slot* cEventCtrl::add() {
    for (Slot& s : mSlot) {
        if (s.mId != -1) continue;
        s.mInfo = getTemplate();
        s.mId = mNextId;
        mNextId = mNextId >= ID_LAST ? 0 : mNextId + 1;
        return &s;
    }
    return nullptr;
}

void cEventCtrl::update() {
    restoreEvents();
    for (Slot& s : mSlot) {
        if (s.mpEvent) runSlot(&s);
    }
}

void cEventCtrl::restoreEvents() {
    for (Slot& s : mSlot) {
        if (s.mId == -1 || s.mpEvent) continue;
        const ZrDTI* dti = ZrDTI::findByName(s.mInfo.mClassName);
        if (!dti || !dti->isKindOf(&cEvent::DTI)) continue;
        ZrObject* object = dti->newInstance(); // an abstract record makes nothing
        if (!object) continue;
        s.mpEvent = static_cast<cEvent*>(object);
        s.mpEvent->mpInfo = &s.mInfo;
    }
}

void cEventCtrl::runSlot(Slot* slot) {
    if (!slot || !slot->mpEvent) return;
    if (!slot->mpEvent->execute()) removeSlot(slot);
}

void cEventCtrl::removeSlot(Slot* slot) {
    if (!slot) return;
    delete slot->mpEvent;
    slot->mpEvent = nullptr;
    slot->mId = -1;
}

cEventCtrl::Slot* cEventCtrl::addRoomChange(const cEventHitData& record) {
    cEventInfo& t = getTemplate();
    std::memset(t.mClassName, 0, sizeof(t.mClassName));
    std::strcpy(t.mClassName, "cEventChgRoom");
    t.mKind = 0;
    t.mPos = ZrVector4(record.ExecPlPos.x, record.ExecPlPos.y, record.ExecPlPos.z, 0.0f);
    aRoom* room = aRoom::getLiveRoom();
    return room && room->mpEventCtrl ? room->mpEventCtrl->add() : nullptr;
}
