#include "game/main/flow/aInit.h"

#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrRandom.h"
#include "engine/core/ZrTime.h"
#include "engine/io/rArchive.h"
#include "engine/render/sRender.h"
#include "engine/render/scene/sScene.h"
#include "game/main/flow/aKaldo.h"
#include "game/main/flow/nFlowArea.h"
#include "game/main/flow/refreshUnitRef.h"
#include "game/main/sMediator.h"
#include "game/screen/uKaldoGUI.h"
#include "game/screen/isAllUnitsGone.h"
#include "game/screen/uGUI_Tarnlogo_License.h"

#include <cstdio>

ZR_DTI_DEFINE(aInit, cArea, 0)

namespace {

constexpr uint32_t kInitLogoLine = 10;

} // namespace

aInit::aInit() {
    // Two starts within the same second of a minute draw the same numbers.
    ZrTime now{};
    ZrTime::now(now);
    (void)ZrTime::toLocal(now);
    gRandom.seed(static_cast<uint32_t>(ZrTime::getLocal().second));
}

ZrDTI* aInit::getParentDTI() { return &aKaldo::DTI; }

bool aInit::load() {
    switch (getStep()) {
    case 0:
        nFlowArea::killAllUnits();
        setStep(1);
        return false;
    case 1:
        if (isAllUnitsGone()) setStep(2);
        return false;
    case 2:
        if (!mCommonArc.isRequested()) {
            nFlowArea::clearToBlack();
            mCommonArc.request(&rArchive::DTI, "rom_pc\\gui\\common", 2);
            if (sMediator* hub = sMediator::getInstance()) hub->startNowLoading(0.0f);
        }
        if (mCommonArc.isReady(getName())) setStep(3);
        return false;
    case 3:
        if (!mLanguageArc.isRequested()) {
            // "rom\gui\common\common_eng" ... "_jpn" for Japanese and any other language.
            static char path[64];
            std::snprintf(path, sizeof(path), "rom\\gui\\common\\common%s", uKaldoGUI::getLanguageSuffix());
            mLanguageArc.request(&rArchive::DTI, path, 2);
        }
        if (!mLanguageArc.isReady(getName())) return false;
        if (sMediator* hub = sMediator::getInstance()) hub->endNowLoading();
        setStep(0);
        return true;
    default:
        return false;
    }
}

void aInit::start() {
    if (sScene* scene = sScene::getInstance()) scene->TextureDetail = sScene::TEXDETAIL_HIGHEST;
    setStep(0);
    if (sMediator* hub = sMediator::getInstance()) hub->resetMaxFrameRate();
}

void aInit::move() {
    // No repaint presents over the start area.
    if (sRender* render = sRender::getInstance()) render->holdIdlePresent(30.0f);
    switch (getStep()) {
    case 0:
        setStep(1);
        break;
    case 1:
        // Into the logo step with the sub-step and the spare byte cleared.
        mRno = (mRno & ~0xFFFFFFu) | 3;
        break;
    case 3:
        if (getSubStep() == 0) {
            if (mpLogo) mpLogo->die();
            mpLogo = nullptr;
            // The unit system owns the logo once it is on its line.
            if (sUnit* units = sUnit::getInstance()) {
                mpLogo = new uGUI_Tarnlogo_License();
                (void)units->addUnit(kInitLogoLine, mpLogo, 0);
            }
            setSubStep(1);
            break;
        }
        // A logo that has gone counts as finished; its result does not change the target.
        (void)refreshUnitRef(mpLogo);
        if (mpLogo && !mpLogo->isEnd()) break;
        if (mpLogo) {
            (void)mpLogo->getResult();
            mpLogo->die();
            mpLogo = nullptr;
        }
        setStep(8);
        setSubStep(0);
        break;
    case 7:
        nFlowArea::killAllUnits();
        nFlowArea::requestArea("aTitle");
        break;
    case 8:
        nFlowArea::killAllUnits();
        nFlowArea::requestArea("aAdvertise");
        break;
    default:
        break;
    }
}

void aInit::leave() { nFlowArea::killAllUnits(); }
