#include "game/main/flow/aKaldo.h"

#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "engine/io/ZrFile.h"
#include "engine/io/cResource.h"
#include "engine/io/rArchive.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/rShaderPackage.h"
#include "engine/sound/rSoundEQ.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundReverb.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "game/main/flow/aInit.h"
#include "game/main/flow/nFlowArea.h"
#include "game/main/flow/nFlowMessage.h"
#include "game/main/flow/refreshUnitRef.h"
#include "game/main/sMediator.h"
#include "game/main/services/sKaldoResource.h"
#include "game/main/services/sKaldoSound.h"
#include "game/main/services/sMessage.h"
#include "game/screen/getLanguage.h"
#include "game/screen/uMessage.h"

#include <cstdio>

ZR_DTI_DEFINE(aKaldo, cArea, 0)

namespace {

constexpr uint32_t kKaldoBackground = 2; // request flags: load on the loader thread
constexpr uint32_t kKaldoAtOnce = 1;     // request flags: load on the calling thread
constexpr uint32_t kKaldoNowLoadingLine = 26;
constexpr uint32_t kKaldoShaderArcNum = 4;
/// The debug font: its message file (the glyph table) and its texture share the path.
constexpr const char* kKaldoDebugMessage = "id\\message\\msg_debug";

/// Loads at once through the game's resource system; null without one.
cResource* kaldoLoadNow(const ZrDTI* dti, const char* path) {
    sKaldoResource* resources = sKaldoResource::getInstance();
    return resources ? resources->loadResource(dti, path, kKaldoAtOnce) : nullptr;
}

void kaldoRelease(cResource*& r) {
    if (r) r->release();
    r = nullptr;
}

/// True when the file of (class, path) exists; false without a resource system.
bool kaldoFileExists(const ZrDTI* dti, const char* path) {
    sKaldoResource* resources = sKaldoResource::getInstance();
    if (!resources) return false;
    char file[261] = "";
    resources->getTypeFilePath(file, dti, path);
    return file[0] && ZrFile::exists(file);
}

} // namespace

aKaldo::~aKaldo() {
    kaldoRelease(mpSystemSeBank);
    kaldoRelease(mpReverb);
    if (sMessage* messages = sMessage::getInstance()) messages->closeWindow(sMessage::DEBUG_WINDOW, nullptr, nullptr);
    // The unit system deletes the debug unit once it has died; without the system the
    // unit is gone already.
    if (sUnit::getInstance() && refreshUnitRef(mpDebugMessage)) {
        mpDebugMessage->setFlag(cUnit::BE_FIX, false);
        mpDebugMessage->die();
    }
    mpDebugMessage = nullptr;
}

bool aKaldo::load() {
    const char* name = getName();
    switch (mLoadStep) {
    case 0:
        if (!mCommonArc.isRequested()) {
            if (sRender* render = sRender::getInstance()) render->setModeWord(2);
            nFlowArea::clearToBlack();
            mCommonArc.request(&rArchive::DTI, "rom\\system\\kaldo_cmn", kKaldoBackground);
        }
        if (!mCommonArc.isReady(name)) return false;
        switch (getLanguage()) {
        case 2: mLoadingArc.request(&rArchive::DTI, "rom\\gui\\loading\\now_loading_ger", kKaldoBackground); break;
        case 3: mLoadingArc.request(&rArchive::DTI, "rom\\gui\\loading\\now_loading_fre", kKaldoBackground); break;
        case 4: mLoadingArc.request(&rArchive::DTI, "rom\\gui\\loading\\now_loading_spa", kKaldoBackground); break;
        case 5: mLoadingArc.request(&rArchive::DTI, "rom\\gui\\loading\\now_loading_ita", kKaldoBackground); break;
        // Japanese and English share the loading screen.
        default: mLoadingArc.request(&rArchive::DTI, "rom\\gui\\loading\\now_loading_jpn", kKaldoBackground); break;
        }
        mLoadStep = 1;
        return false;
    case 1:
        // The common shader archives that exist; a missing one leaves its slot empty.
        for (uint32_t n = 0; n < kKaldoShaderArcNum; ++n) {
            std::snprintf(mShaderArcPath[n], sizeof(mShaderArcPath[n]), "sa\\DX10\\common%u", n);
            if (kaldoFileExists(&rArchive::DTI, mShaderArcPath[n]))
                mShaderArc[n].request(&rArchive::DTI, mShaderArcPath[n], kKaldoBackground);
        }
        mShaderIndex = 0;
        mLoadStep = 2;
        return false;
    case 2: {
        // One common package a call, in slot order; the first empty slot ends the row.
        const uint32_t n = mShaderIndex;
        if (n >= kKaldoShaderArcNum || !mShaderArc[n].isRequested()) {
            mLoadStep = 3;
            return false;
        }
        if (!mShaderArc[n].isReady(name)) return false;
        // An archive that failed to load counts as missing: its package is not looked for.
        if (!mShaderArc[n].get()) {
            mLoadStep = 3;
            return false;
        }
        char path[32];
        std::snprintf(path, sizeof(path), "sc\\DX10\\common%u", n);
        cResource* package = kaldoLoadNow(&rShaderPackage::DTI, path);
        if (package && (package->getState() & cResource::STATE_LOADED)) {
            if (sShader2* shaders = sShader2::getInstance()) shaders->setCommonPackage(static_cast<rShaderPackage*>(package), n);
        }
        kaldoRelease(package);
        mShaderArc[n].release();
        mShaderIndex = static_cast<uint8_t>(n + 1);
        return false;
    }
    case 3:
        if (!mLoadingArc.isReady(name)) return false;
        mIdStream.request(&rSoundStreamRequest::DTI, "sound\\bgm\\id\\id_pc", kKaldoBackground);
        mLoadStep = 7;
        return false;
    case 7:
        if (!mIdStream.isReady(name)) return false;
        mFrontStream.request(&rSoundStreamRequest::DTI, "sound\\sep_for\\sep_for", kKaldoBackground);
        mLoadStep = 9;
        return false;
    case 9:
        if (!mFrontStream.isReady(name)) return false;
        if (sUnit* units = sUnit::getInstance()) units->killLine(kKaldoNowLoadingLine);
        return true;
    default:
        return false;
    }
}

void aKaldo::start() {
    if (sMediator* hub = sMediator::getInstance()) {
        (void)hub->requestFrameRate(60.0f);
        (void)hub->requestFrameWait(true, false);
    }
    // The system sound set-up, each loaded at once; a null result is passed on and ignored.
    // (The curve and directional sets have no resource class yet.)
    mpSystemSeBank = kaldoLoadNow(&rSoundRequest::DTI, "sound\\se\\system\\system00");
    mbSoundSetUp = true;
    sKaldoSound* sound = sKaldoSound::getInstance();
    mpReverb = kaldoLoadNow(&rSoundReverb::DTI, "sound\\se\\reverb");
    if (sound) {
        sound->setReverb(static_cast<rSoundReverb*>(mpReverb));
        sound->selectReverb(0);
    }
    cResource* eq = kaldoLoadNow(&rSoundEQ::DTI, "sound\\se\\eq");
    if (sound) {
        sound->setEq(static_cast<rSoundEQ*>(eq));
        for (int32_t n = 0; n <= 8; ++n) sound->applyEq(n, false, 10.0f);
    }
    kaldoRelease(eq);

    openDebugWindow();

    // Alone at the root: the start area.
    sArea* areas = sArea::getInstance();
    if (areas && !areas->mpArea[1]) areas->requestArea(&aInit::DTI);
}

void aKaldo::openDebugWindow() {
    if (!sMessage::getInstance()) return;
    // The window opens on its message file even without the texture (it then has no font).
    cResource* font = nFlowMessage::loadFont(getName(), kKaldoDebugMessage);
    (void)nFlowMessage::openWindow(getName(), sMessage::DEBUG_WINDOW, kKaldoDebugMessage, font);
    kaldoRelease(font);
    // The unit lives through every unit kill of the later areas, until the root ends it;
    // a second start keeps the one there is.
    if (refreshUnitRef(mpDebugMessage)) return;
    auto* unit = new uMessage();
    unit->setFlag(cUnit::BE_FIX, true);
    if (unit->open(sMessage::DEBUG_WINDOW)) {
        mpDebugMessage = unit;
    } else {
        delete unit;
    }
}

void aKaldo::requestSystemSe(int32_t number) {
    if (!mbSoundSetUp || static_cast<uint32_t>(number) >= 64) return;
    if (sKaldoSound* sound = sKaldoSound::getInstance())
        sound->requestSe(mpSystemSeBank, number, reinterpret_cast<intptr_t>(this), 0);
}
