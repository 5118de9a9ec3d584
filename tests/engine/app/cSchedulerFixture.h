#pragma once
// A main system, a unit system with serial lines whose line names are set, and
// a resource system rooted in a temporary folder, for the tests of schedules
// and their player. `load` writes a schedule under the native folder with the
// unit system's line-name checksum and loads it; `play` puts a new player on
// line 0 with that schedule.

#include "engine/app/rScheduler.h"
#include "engine/app/sMain.h"
#include "engine/app/sUnit.h"
#include "engine/app/uScheduler.h"
#include "engine/io/ZrFile.h"
#include "engine/io/sResource.h"
#include "tests/engine/app/cSdlBuilder.h"
#include "tests/support/ZrTestSupport.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

template <class Main = sMain>
class cSchedulerFixture : public ZrTempDirTest {
protected:
    void SetUp() override {
        ZrTempDirTest::SetUp();
        std::filesystem::create_directories(mDir / "resource");
        std::filesystem::create_directories(mDir / "nativeDX10");
        sMain::setLogicalProcessorOverride(1);
        mMain = std::make_unique<Main>();
        mUnit = std::make_unique<sUnit>();
        for (uint32_t i = 0; i < mUnit->getLineNum(); ++i)
            mUnit->getLine(i).setAttr(sUnit::MoveLine::ATTR_PARALLEL, false);
        mUnit->move(); // names the lines: their checksum is what schedules must carry
        mpSystem = new sResource();
        mpSystem->setRootDirectory(ZrFile::fromHostPath(mDir.c_str()).c_str());
    }
    void TearDown() override {
        mUnit.reset();
        delete mpSystem;
        mMain.reset();
        sMain::setLogicalProcessorOverride(0);
        ZrTempDirTest::TearDown();
    }

    /// Writes `bytes` as the native file `path` + ".sdl".
    void write(const std::string& path, const std::vector<uint8_t>& bytes) const {
        zrWriteTestFile(mDir / "nativeDX10", path + ".sdl", bytes);
    }
    /// The schedule at `path` (one reference for the caller), or null.
    rScheduler* load(const std::string& path, cSdlBuilder b, bool signed_ = true) {
        if (signed_) b.mChecksum = mUnit->getLineNameChecksum();
        write(path, b.build());
        return static_cast<rScheduler*>(mpSystem->getResource(&rScheduler::DTI, path.c_str(), sResource::LOAD_SYNC));
    }
    /// A player on line 0 holding `schedule` (the caller's reference is given back).
    uScheduler* play(rScheduler* schedule) {
        uScheduler* s = new uScheduler;
        mUnit->addUnit(0, s, 0);
        s->setResource(schedule);
        if (schedule) schedule->release();
        return s;
    }
    /// True while the resource system holds (class, path).
    bool isLoaded(const ZrDTI* dti, const char* path) {
        cResource* r = mpSystem->getResource(dti, path, sResource::LOAD_FIND_ONLY);
        if (r) r->release();
        return r != nullptr;
    }
    /// True when some printed line contains `part`.
    static bool printed(const ZrLogCapture& log, const std::string& part) {
        for (const ZrLogCapture::Line& line : log.all()) {
            if (line.text.find(part) != std::string::npos) return true;
        }
        return false;
    }
    /// One frame of the unit system's move-type passes.
    void frame() {
        mUnit->move();
        mUnit->moveAfter();
        mUnit->sync();
        mUnit->moveFinal();
    }

    std::unique_ptr<sMain> mMain;
    std::unique_ptr<sUnit> mUnit;
    sResource* mpSystem = nullptr;
};
