// The settings values on arbitrary settings-file text: `sApp::loadSettings` reads
// every item through `Item::setValueText` (numbers, choice names, switches) into
// plain members and into the real main system's job-thread count; each value that
// arrives is one its item allows. The console rectangle (`readConsoleRect`) and the
// client size (`parseResolution`, of the stored "Resolution" and of the raw input)
// keep their defaults and limits whatever the file holds.
//
// Input: the settings file's text. One application and one main system live for the
// whole run; the file is rewritten for each input.
#include "engine/app/sApp.h"
#include "engine/app/sMain.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrString.h"
#include "engine/io/ZrRegistry.h"
#include "fuzz/ZrFuzzSupport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using P = ZrProperty;

// The members the test items stand over, in the sections the items are stored in.
struct cFuzzSettingsOwner {
    uint8_t mSwitch = 0;
    uint32_t mChoice = 0;
    int32_t mInt = 5;
    float mReal = 1.0f;
    uint32_t mAvailable = 0x0Bu; // entries 0, 1 and 3
};

const sApp::Entry kFuzzSettingsChoices[] = {{"NONE", 0}, {"FXAA", 1}, {"FXAA3", 2}, {"FXAA3HQ", 3}, {"BIG", 40},
                                            {nullptr, 0}};

uint32_t fuzzSettingsAvailable(void* owner) { return static_cast<cFuzzSettingsOwner*>(owner)->mAvailable; }

P fuzzSettingsField(const char* name, uint16_t type, void* owner, void* location) {
    P e;
    e.mName = name;
    e.mType = type;
    e.mpOwner = owner;
    e.mpLocation = location;
    return e;
}

struct cFuzzSettingsWorld {
    std::string mPath;
    cFuzzSettingsOwner mOwner;
    std::unique_ptr<sApp> mpApp;
    std::unique_ptr<sMain> mpMain;
};

cFuzzSettingsWorld* gFuzzSettings = nullptr;

void fuzzSettingsCheckItems() {
    const cFuzzSettingsOwner& o = gFuzzSettings->mOwner;
    ZR_FUZZ_CHECK(o.mSwitch == 0 || o.mSwitch == 1);
    bool listed = false;
    for (const sApp::Entry* e = kFuzzSettingsChoices; e->mpName; ++e) listed |= uint32_t(e->mValue) == o.mChoice;
    ZR_FUZZ_CHECK(listed);
    ZR_FUZZ_CHECK(o.mChoice < 32 && (o.mAvailable & (1u << o.mChoice)) != 0);
    ZR_FUZZ_CHECK(o.mInt >= -3 && o.mInt <= 9);
    ZR_FUZZ_CHECK(std::isfinite(o.mReal) && o.mReal >= 0.1f && o.mReal <= 8.0f);
    const uint32_t jobs = gFuzzSettings->mpMain->getRequestedJobThreadNum();
    ZR_FUZZ_CHECK(jobs >= 1 && jobs <= sMain::JOB_THREAD_MAX);
}

void fuzzSettingsCheckSize(const char* text) {
    int32_t w = -1, h = -1;
    sApp::parseResolution(text, &w, &h);
    ZR_FUZZ_CHECK(w >= 640 && w <= 8192 && h >= 480 && h <= 8192);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    static cFuzzSettingsWorld world;
    gFuzzSettings = &world;
    world.mPath = (std::filesystem::current_path() / "fuzz_app_settings.ini").string();
    gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, world.mPath.c_str(), 0);
    sApp::setCommandLine("fuzz -noconsole");
    sMain::setLogicalProcessorOverride(8);
    world.mpApp = std::make_unique<sApp>();
    // The main system adds its job-thread item to the application's table.
    world.mpMain = std::make_unique<sMain>();
    cFuzzSettingsOwner& o = world.mOwner;
    sApp& app = *world.mpApp;
    ZR_FUZZ_CHECK(app.addSwitchItem(sApp::CATEGORY_GRAPHICS, fuzzSettingsField("GodRay", P::TYPE_BOOL, &o, &o.mSwitch),
                                    nullptr));
    ZR_FUZZ_CHECK(app.addChoiceItem(sApp::CATEGORY_GRAPHICS,
                                    fuzzSettingsField("AltAntiAlias", P::TYPE_U32, &o, &o.mChoice),
                                    kFuzzSettingsChoices, &fuzzSettingsAvailable, nullptr));
    ZR_FUZZ_CHECK(app.addIntItem(sApp::CATEGORY_ETC, fuzzSettingsField("Count", P::TYPE_S32, &o, &o.mInt), -3, 9,
                                 nullptr));
    ZR_FUZZ_CHECK(app.addRealItem(sApp::CATEGORY_GAME, fuzzSettingsField("MouseBaseSpeed", P::TYPE_F32, &o, &o.mReal),
                                  0.1f, 8.0f, nullptr));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x4000) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (FILE* f = std::fopen(gFuzzSettings->mPath.c_str(), "wb")) {
        std::fwrite(input.data(), 1, input.size(), f);
        std::fclose(f);
    }
    sApp& app = *gFuzzSettings->mpApp;
    app.loadSettings(sApp::CATEGORY_ALL);
    fuzzSettingsCheckItems();

    // Each item straight from the raw text as well.
    for (uint32_t i = 0; i < app.getItemNum(); ++i) app.getItem(i)->setValueText(input.c_str());
    fuzzSettingsCheckItems();

    int32_t rect[4] = {-1, -1, -1, -1};
    sApp::readConsoleRect(rect);
    ZR_FUZZ_CHECK(rect[2] != 0 && rect[3] != 0);
    ZR_FUZZ_CHECK(int64_t{rect[0]} + rect[2] >= 0 && int64_t{rect[1]} + rect[3] >= 0);

    const ZrString resolution = gZrRegistry.getString("DISPLAY", "Resolution", "1280x720");
    fuzzSettingsCheckSize(resolution.getText());
    fuzzSettingsCheckSize(input.c_str());
    return 0;
}
