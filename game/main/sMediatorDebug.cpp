// The hub's developer overlays: mission score, heaps, pad input and frame rate.
// Each draws only while its debug switch is on and the game debug pause is off.

#include "game/main/sMediator.h"

#include "engine/app/sMain.h"
#include "engine/core/ZrAllocator.h"
#include "engine/render/sRender.h"
#include "game/debug/sKaldoDebug.h"
#include "game/main/sDip.h"
#include "game/main/sEnemyCtrl.h"
#include "game/main/save/sSave.h"
#include "game/main/services/sKaldoPad.h"
#include "game/main/services/sMessage.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

bool mediatorOverlayOn(uint32_t dip) {
    const sKaldoDebug* debug = sKaldoDebug::getInstance();
    if (debug && debug->mbPause) return false;
    return sDip::isSwitchOn(dip);
}

[[gnu::format(printf, 6, 7)]] void mediatorLine(std::vector<sMediator::DebugText>* out, int32_t x, int32_t y,
                                                int32_t w, int32_t h, const char* format, ...) {
    sMediator::DebugText line{x, y, w, h, {}};
    va_list args;
    va_start(args, format);
    std::vsnprintf(line.mText, sizeof(line.mText), format, args);
    va_end(args);
    out->push_back(line);
}

/// Hours, minutes and seconds of `t` 60-per-second frames, as the overlay counts them.
void mediatorClock(float t, int32_t* h, int32_t* m, int32_t* s) {
    *h = static_cast<int32_t>(t / 216000.0f);
    *m = static_cast<int32_t>(t / 3600.0f - 60.0f * static_cast<float>(*h));
    *s = static_cast<int32_t>(t / 60.0f - (60.0f * static_cast<float>(*m) + 3600.0f * static_cast<float>(*h)));
}

/// The lines of one overlay, as the message system's debug text.
void mediatorEmit(const sMediator* hub, void (sMediator::*collect)(std::vector<sMediator::DebugText>*) const) {
    sMessage* messages = sMessage::getInstance();
    if (!messages) return;
    std::vector<sMediator::DebugText> lines;
    (hub->*collect)(&lines);
    for (const sMediator::DebugText& l : lines) {
        const int32_t pos[2] = {l.mX, l.mY};
        const int32_t size[2] = {l.mWidth, l.mHeight};
        messages->drawText(pos, size, sMediator::DEBUG_TEXT_COLOR, "%s", l.mText);
    }
}

} // namespace

void sMediator::collectScoreDebug(std::vector<DebugText>* out) const {
    if (!mediatorOverlayOn(DIP_SCORE_DEBUG)) return;
    constexpr int32_t x = 240, size = 20, step = 24;
    int32_t y = 160;
    auto next = [&] {
        const int32_t at = y;
        y += step;
        return at;
    };
    if (mMissionNo == 50) {
        int32_t h, m, s;
        mediatorLine(out, x, next(), size, size, "Stage = (%d)", getGameAreaValue(0));
        const float t = mVigilIncrementTime - mSecretTimer;
        mediatorLine(out, x, next(), size, size, "PlayTime = (%.04f)", static_cast<double>(t));
        mediatorClock(t, &h, &m, &s);
        mediatorLine(out, x, next(), size, size, "PlayTime = %02d:%02d:%02d", h, m, s);
        const float g = mVigilIncrementTime - 7200.0f;
        mediatorLine(out, x, next(), size, size, "GetTime = (%.04f)", static_cast<double>(g));
        mediatorClock(g, &h, &m, &s);
        mediatorLine(out, x, next(), size, size, "GetTime = %02d:%02d:%02d:", h, m, s);
        const sEnemyCtrl* enemies = sEnemyCtrl::getInstance();
        mediatorLine(out, x, next(), size, size, "Em Kill = (%d)", enemies ? enemies->getDieCount(-1) : 0);
        mediatorLine(out, x, next(), size, size, "Get Red Orb = (%d)", mOrbMissionGet);
        return;
    }
    const cMissionEvaluate& e = mMissionScore;
    mediatorLine(out, x, next(), size, size, "PlayTime = (%.04f)", static_cast<double>(e.mPlayTime));
    mediatorLine(out, x, next(), size, size, "BattlePointTotal = (%.04f)", static_cast<double>(e.BattlePointTotal));
    mediatorLine(out, x, next(), size, size, "AddBattlePoint = (%.04f)", static_cast<double>(e.BattlePointAdd));
    mediatorLine(out, x, next(), size, size, "DamageValue = (%.04f)", static_cast<double>(e.DamageValue));
    mediatorLine(out, x, next(), size, size, "EnemyMultiple = (%.04f)", static_cast<double>(e.EnemyMultilple));
    mediatorLine(out, x, next(), size, size, "StylishMultiple = (%.04f)", static_cast<double>(e.StylishMultilple));
    mediatorLine(out, x, next(), size, size, "OrbMissionGet = (%d)", mOrbMissionGet);
    mediatorLine(out, x, next(), size, size, "OrbMissionAll = (%d)", mOrbMissionAll);
    mediatorLine(out, x, next(), size, size, "Keisu_N = (%d)", e.Keisu_N);
    mediatorLine(out, x, next(), size, size, "Keisu_A = (%d)", e.Keisu_A);
    mediatorLine(out, x, next(), size, size, "Keisu_Answer = (%.04f)", static_cast<double>(e.Keisu_Answer));
    const sSave* save = sSave::getInstance();
    mediatorLine(out, x, next(), size, size, "Kill Enemy Cnt = (%d)", save ? save->mEnemyDieCnt : 0);
}

void sMediator::collectMemoryDebug(std::vector<DebugText>* out) const {
    if (!mediatorOverlayOn(DIP_MEMORY_DEBUG)) return;
    int32_t y = 160;
    const uint32_t count = ZrAllocator::getRegistryCount();
    for (uint32_t i = 0; i < count; ++i, y += 26) {
        const ZrAllocator* a = ZrAllocator::getRegistryEntry(i);
        if (!a) continue;
        const uint64_t used = a->getUsedSize();
        const uint64_t total = a->getTotalSize();
        const int32_t percent = total ? static_cast<int32_t>(static_cast<double>(used) / static_cast<double>(total) * 100.0) : 0;
        mediatorLine(out, 960, y, 20, 20, "%s", a->getName());
        mediatorLine(out, 1040, y, 20, 20, "%8dKB(%3d)", static_cast<int32_t>(used / 1024), percent);
    }
}

void sMediator::collectPadDebug(std::vector<DebugText>* out) const {
    if (!mediatorOverlayOn(DIP_PAD_DEBUG)) return;
    const sKaldoPad* pads = sKaldoPad::getInstance();
    if (!pads) return;
    const sKaldoPad::cPadInfo& pad = pads->mPadInfo[0];
    // Every button of an enabled view is one it can report.
    const uint32_t valid = pad.mIsEnable ? 0xFFFFu : 0u;
    auto mark = [&](uint32_t bit) {
        if (!(valid & (1u << bit))) return "-";
        return (pad.mBtn.on & (1u << bit)) ? "X" : "o";
    };
    struct Place {
        uint32_t bit;
        int32_t x, y;
    };
    static constexpr Place kPlaces[] = {{8, 64, 592},   {10, 64, 608},  {9, 172, 592},  {11, 172, 608},
                                        {4, 84, 612},   {12, 152, 612}, {7, 76, 630},   {5, 92, 630},
                                        {0, 110, 634},  {3, 128, 634},  {15, 144, 630}, {13, 160, 630},
                                        {6, 84, 648},   {14, 152, 648}};
    for (const Place& p : kPlaces) mediatorLine(out, p.x, p.y, 24, 24, "%s", mark(p.bit));
    // The sticks as the engine's signed axes (full scale 32767).
    auto axis = [](float v) { return static_cast<int32_t>(v * 32767.0f); };
    const sKaldoPad::cPadInfo::Analog& l = pad.mAnlg[sKaldoPad::LEFT];
    const sKaldoPad::cPadInfo::Analog& r = pad.mAnlg[sKaldoPad::RIGHT];
    mediatorLine(out, 104 + axis(l.x) / 8191, 656 - axis(l.y) / 8191, 24, 24, "%s", mark(1));
    mediatorLine(out, 132 + axis(r.x) / 8191, 656 - axis(r.y) / 8191, 24, 24, "%s", mark(2));
}

void sMediator::collectFpsDebug(std::vector<DebugText>* out) const {
    if (!mediatorOverlayOn(DIP_FPS_DEBUG)) return;
    const sMain* main = sMain::getInstance();
    const sRender* render = sRender::getInstance();
    const float fps = main ? main->mActualFps : 0.0f;
    const float rfps = render ? render->getRenderFps() : 0.0f;
    mediatorLine(out, 40, 24, 20, 20, "FPS:%2.2f (%3.2fms) RFPS:%2.2f(%3.2fms)", static_cast<double>(fps),
                 static_cast<double>(1000.0f / fps), static_cast<double>(rfps), static_cast<double>(1000.0f / rfps));
}

void sMediator::drawScoreDebug() const { mediatorEmit(this, &sMediator::collectScoreDebug); }
void sMediator::drawMemoryDebug() const { mediatorEmit(this, &sMediator::collectMemoryDebug); }
void sMediator::drawPadDebug() const { mediatorEmit(this, &sMediator::collectPadDebug); }
void sMediator::drawFpsDebug() const { mediatorEmit(this, &sMediator::collectFpsDebug); }
