#pragma once
// The live room of the room tests with what the stage sets reach besides: the work
// rates, a game sound system with EQ entries 0 and 10 (both on category 8), and
// schedules of unit tracks built in memory. Its tear-down ends the units before the
// schedules they play go.

#include "engine/app/rScheduler.h"
#include "engine/app/uScheduler.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/sound/rSoundEQ.h"
#include "game/main/services/nKaldoServiceState.h"
#include "game/main/services/sKaldoSound.h"
#include "game/main/sWorkRate.h"
#include "game/stage/uStageSetTimeSlow.h"
#include "tests/engine/app/cSdlBuilder.h"
#include "tests/game/flow/cRoomFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

class cStageSetFixture : public cRoomScriptRunFixture {
protected:
    static constexpr uint32_t EQ_CATEGORY = 8;

    void SetUp() override {
        cRoomScriptRunFixture::SetUp();
        nKaldoServiceState::reset();
        uStageSetTimeSlow::resetShared();
        mSound = std::make_unique<sKaldoSound>();
        mEq = loadEq();
        mSound->setEq(mEq.get());
        mUnits.move(); // names the lines for the schedules
    }
    void TearDown() override {
        mUnits.clear();
        uStageSetTimeSlow::resetShared();
        mSound.reset();
        nKaldoServiceState::reset();
        cRoomScriptRunFixture::TearDown();
    }

    /// A schedule of `length` frames whose unit tracks are `names`, each a schedule player
    /// on line 4 (so that a track unit can have sub-units of its own).
    rScheduler* schedule(const std::vector<std::string>& names, uint32_t length = 100) {
        cSdlBuilder b;
        b.mChecksum = mUnits.getLineNameChecksum();
        b.mLength = length;
        for (const std::string& n : names) b.unit(uScheduler::DTI.getId(), n, 4);
        std::vector<uint8_t> bytes = b.build();
        mSchedules.push_back(std::make_unique<rScheduler>());
        ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
        EXPECT_TRUE(mSchedules.back()->load(&stream));
        return mSchedules.back().get();
    }
    /// The track units of a schedule set playing tracks "gate" and "fountain", after its
    /// first move; the fountain plays a schedule of its own whose track unit "jet" is its
    /// sub-unit. Null members when the set made no player.
    struct Fountain {
        cUnit* gate = nullptr;
        uScheduler* fountain = nullptr;
        uScheduler* jet = nullptr;
    };
    /// A schedule set of "gate" and "fountain" on line 7, moved once, with its fountain.
    Fountain placeFountain(uStageSetScheduler*& set) {
        set = place(7, new uStageSetScheduler(schedule({"gate", "fountain"})));
        mUnits.move();
        Fountain f;
        if (!set->mpSdlUnit) return f;
        f.gate = set->mpSdlUnit->getTrackUnit(0);
        f.fountain = static_cast<uScheduler*>(set->mpSdlUnit->getTrackUnit(1));
        if (!f.gate || !f.fountain) return f;
        f.fountain->setResource(schedule({"jet"}));
        f.jet = place(4, new uScheduler());
        f.fountain->setTrackUnit(f.jet, 0);
        return f;
    }
    /// Places `unit` on `line` and returns it.
    template <class T>
    T* place(uint32_t line, T* unit) {
        EXPECT_TRUE(mUnits.addUnit(line, unit, 0));
        return unit;
    }
    /// The EQ entry the sound system fades or holds on the category of entries 0 and 10.
    int32_t eqIndex() const { return mSound->mEqIndex[EQ_CATEGORY]; }

    sWorkRate mRates;
    std::unique_ptr<sKaldoSound> mSound;
    std::unique_ptr<rSoundEQ> mEq;
    std::vector<std::unique_ptr<rScheduler>> mSchedules;

private:
    /// Eleven entries, all on category 8; entry 10 with values apart from the others.
    static std::unique_ptr<rSoundEQ> loadEq() {
        std::vector<uint8_t> b;
        const auto put = [&b](uint32_t v) {
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        put(rSoundEQ::MAGIC);
        put(1u | 11u << 16); // version 1, 11 entries
        put(0);
        for (uint32_t id = 0; id < 11; ++id) {
            for (uint32_t w : {id, EQ_CATEGORY, 0xFu, 1u, 2u}) put(w);
            for (int i = 0; i < 12; ++i) {
                const float f = id == 10 ? 600.0f : 0.0f;
                uint32_t w;
                std::memcpy(&w, &f, 4);
                put(w);
            }
        }
        auto eq = std::make_unique<rSoundEQ>();
        eq->setPath("sound\\se\\eq");
        ZrMemoryStream stream(b.data(), static_cast<uint32_t>(b.size()), ZrMemoryStream::MODE_READ);
        EXPECT_TRUE(eq->load(&stream));
        eq->addState(cResource::STATE_LOADED);
        return eq;
    }
};
