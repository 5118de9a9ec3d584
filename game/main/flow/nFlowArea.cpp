#include "game/main/flow/nFlowArea.h"

#include "engine/app/sArea.h"
#include "engine/app/sCamera.h"
#include "engine/app/cUnit.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrDTI.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/cResource.h"
#include "engine/render/scene/rTexture.h"
#include "game/main/services/sKaldoResource.h"

void nFlowArea::killAllUnits() {
    if (sUnit* units = sUnit::getInstance()) units->killAll();
}

void nFlowArea::clearToBlack() {
    if (sCamera* cameras = sCamera::getInstance()) cameras->mBGColor = ZrColor(0, 0, 0, 0xFF);
}

void nFlowArea::touchDefaultCube() {
    if (sKaldoResource* res = sKaldoResource::getInstance())
        if (cResource* r = res->loadResource(&rTexture::DTI, "system\\texture\\DefaultCube_CM", 1)) r->release();
}

void nFlowArea::requestArea(const char* name) {
    sArea* areas = sArea::getInstance();
    if (!areas) return;
    if (ZrDTI* dti = ZrDTI::findByName(name)) {
        areas->requestArea(dti);
    } else {
        ZrLog::print("Flow: no area class %s\n", name);
    }
}

cUnit* nFlowArea::createUnit(const char* name, const ZrDTI& base, uint32_t line) {
    sUnit* units = sUnit::getInstance();
    ZrDTI* dti = ZrDTI::findByName(name);
    if (!units) return nullptr;
    if (!dti) {
        ZrLog::print("Flow: no unit class %s\n", name);
        return nullptr;
    }
    if (!dti->isKindOf(&base)) {
        ZrLog::print("Flow: %s is not a %s\n", name, base.getName());
        return nullptr;
    }
    ZrObject* object = dti->newInstance();
    if (!object) return nullptr;
    cUnit* unit = static_cast<cUnit*>(object);
    if (!units->addUnit(line, unit, 0)) {
        delete unit;
        return nullptr;
    }
    return unit;
}

int32_t nFlowArea::getValue(ZrObject* object, const char* name, int32_t fallback) {
    if (!object) return fallback;
    ZrPropertyList list;
    object->createProperty(&list);
    const ZrProperty* entry = list.find(name);
    return entry ? entry->getInteger() : fallback;
}

bool nFlowArea::setValue(ZrObject* object, const char* name, int32_t value) {
    if (!object) return false;
    ZrPropertyList list;
    object->createProperty(&list);
    ZrProperty* entry = list.find(name);
    if (!entry) return false;
    entry->setInteger(value);
    return true;
}
