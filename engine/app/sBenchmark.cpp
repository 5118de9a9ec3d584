#include "engine/app/sBenchmark.h"

#include "engine/app/sApp.h"
#include "engine/app/sArea.h"
#include "engine/app/sMain.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/render/cArea.h"
#include "platform/automation/ZrPlatformAutomation.h"

#include <cstdio>
#include <cstring>
#include <vector>

ZR_DTI_DEFINE(sBenchmark, cSystem, 0)
ZR_DTI_DEFINE(sBenchmark::BenchmarkInfo, ZrObject, 0)

sBenchmark* sBenchmark::spInstance = nullptr;

namespace {

using P = ZrProperty;
using Kit = ZrPlatformAutomation;

/// The arguments of this process as one text, joined by spaces.
std::string benchmarkProcessCommandLine() {
    std::string text;
    if (std::FILE* f = std::fopen("/proc/self/cmdline", "rb")) {
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof(buffer), f)) > 0 && text.size() < (1u << 20)) text.append(buffer, got);
        std::fclose(f);
    }
    while (!text.empty() && text.back() == '\0') text.pop_back();
    for (char& c : text)
        if (c == '\0') c = ' ';
    return text;
}

sBenchmark::CommandLineQuery sBenchmarkCommandLine = &benchmarkProcessCommandLine;

void benchmarkSelectEvent(void* owner, uint32_t index) {
    static_cast<sBenchmark*>(owner)->select(static_cast<int32_t>(index));
}

ZrObject* benchmarkInfoGet(void* owner, uint32_t index) { return static_cast<sBenchmark*>(owner)->getBenchmark(index); }
void benchmarkInfoSet(void*, ZrObject*, uint32_t) {}
uint32_t benchmarkInfoCount(void* owner) { return static_cast<sBenchmark*>(owner)->mBenchmarkNum; }

bool benchmarkIsAreaClass(const ZrDTI* dti) { return dti && dti->isKindOf(&cArea::DTI); }

} // namespace

void sBenchmark::BenchmarkInfo::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("mName", P::TYPE_CSTRING, P::ATTR_READONLY | P::ATTR_NOSTORE, this, &mName);
    list->addField("mMeasureFrame", P::TYPE_U32, 0, this, &mMeasureFrame);
    list->addField("mAvgFPS", P::TYPE_F32, 0, this, &mAvgFPS);
    list->addField("mPrevAvgFPS", P::TYPE_F32, 0, this, &mPrevAvgFPS);
}

sBenchmark::CommandLineQuery sBenchmark::setCommandLineQuery(CommandLineQuery query) {
    const CommandLineQuery old = sBenchmarkCommandLine;
    sBenchmarkCommandLine = query ? query : &benchmarkProcessCommandLine;
    return old;
}

sBenchmark::sBenchmark() {
    mBenchmarkState = STATE_IDLE;
    const std::string line = sBenchmarkCommandLine();
    const size_t at = line.find("-openautomate");
    if (at != std::string::npos) {
        // The start text: past spaces and double quotes, up to the next double quote.
        size_t begin = at + std::strlen("-openautomate");
        while (begin < line.size() && (line[begin] == ' ' || line[begin] == '"')) ++begin;
        const size_t end = line.find('"', begin);
        const std::string text = line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        auto kit = std::make_unique<Kit>();
        if (!kit->start(text.c_str())) ZrLog::fatal("%s", text.c_str());
        setAutomation(std::move(kit));
    }
    mBenchmarkState = mOAEnable ? STATE_AUTOMATION : STATE_IDLE;
    spInstance = this;
}

sBenchmark::~sBenchmark() {
    if (spInstance == this) spInstance = nullptr;
}

void sBenchmark::setAutomation(std::unique_ptr<ZrPlatformAutomation> kit) {
    mpAutomation = std::move(kit);
    mOAEnable = mpAutomation != nullptr;
    mBenchmarkState = mOAEnable ? STATE_AUTOMATION : STATE_IDLE;
}

void sBenchmark::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    constexpr uint16_t kShown = P::ATTR_READONLY | P::ATTR_NOSTORE;
    constexpr uint16_t kHeader = P::ATTR_NOSTORE | P::ATTR_HEADER;
    list->addField("Benchmark Mode", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("mBenchmarkNum", P::TYPE_U32, kShown, this, &mBenchmarkNum);
    list->addField("mBenchmarkIndex", P::TYPE_U32, kShown, this, &mBenchmarkIndex);
    list->addField("mBenchmarkAll", P::TYPE_BOOL, kShown, this, &mBenchmarkAll);
    list->addField("mOAEnable", P::TYPE_BOOL, kShown, this, &mOAEnable);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("Benchmark Status", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("mBenchmarkState", P::TYPE_U32, kShown, this, &mBenchmarkState);
    list->addField("mFrameTime", P::TYPE_F32, kShown, this, &mFrameTime);
    list->addField("mMaxFrameTime", P::TYPE_U32, kShown, this, &mMaxFrameTime);
    list->addField("mFrameCount", P::TYPE_U32, kShown, this, &mFrameCount);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("Benchmark Info", P::TYPE_GROUP, kHeader, this, nullptr);
    ZrProperty info = ZrProperty::accessor("BenchmarkInfo", P::TYPE_CLASSREF, kShown | P::ATTR_ARRAY, this,
                                           &benchmarkInfoGet, &benchmarkInfoSet);
    info.mpCountFunction = ZrProperty::fn(&benchmarkInfoCount);
    list->addCopy(info);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
}

void sBenchmark::createMenu(ZrPropertyList* menu) {
    if (mBenchmarkNum == 0) return;
    constexpr uint16_t kHeader = P::ATTR_NOSTORE | P::ATTR_HEADER;
    constexpr uint16_t kEvent = P::ATTR_NOSTORE | P::ATTR_EVENT;
    menu->addField("Benchmark", P::TYPE_PAGEBEGIN, kHeader, this, nullptr);
    if (ZrProperty* e = menu->addField("All", P::TYPE_EVENT32, kEvent, this, nullptr, 0xFFFFFFFFu))
        e->mpGetter = ZrProperty::fn(&benchmarkSelectEvent);
    menu->addField("", P::TYPE_GROUP, kHeader, this, nullptr);
    for (uint32_t i = 0; i < mBenchmarkNum; ++i)
        if (ZrProperty* e = menu->addField(mBenchmarks[i].mName, P::TYPE_EVENT32, kEvent, this, nullptr, i))
            e->mpGetter = ZrProperty::fn(&benchmarkSelectEvent);
    menu->addField("", P::TYPE_PAGEEND, P::ATTR_NOSTORE, this, nullptr);
}

int32_t sBenchmark::addBenchmark(ZrDTI* area, uint32_t measureFrames, const char* name) {
    if (mBenchmarkNum >= BENCHMARK_MAX) return -1;
    if (!name) {
        name = area ? area->getName() : "";
        if (benchmarkIsAreaClass(area))
            if (sArea* areas = sArea::getInstance())
                if (sArea::AreaInfo* node = areas->findInfo(area); node && node->mName) name = node->mName;
    }
    BenchmarkInfo& b = mBenchmarks[mBenchmarkNum];
    b.mpArea = area;
    b.mName = name;
    b.mMeasureFrame = measureFrames;
    b.mAvgFPS = 0;
    b.mPrevAvgFPS = 0;
    return static_cast<int32_t>(mBenchmarkNum++);
}

void sBenchmark::select(int32_t index) {
    mBenchmarkState = STATE_JUMP;
    mBenchmarkAll = index < 0;
    mBenchmarkIndex = index < 0 ? 0 : static_cast<uint32_t>(index);
}

bool sBenchmark::allowQuit() {
    if (!mOAEnable) return true;
    if (mBenchmarkState == STATE_IDLE) mBenchmarkState = STATE_AUTOMATION;
    return false;
}

bool sBenchmark::jumpTo(BenchmarkInfo* benchmark) {
    sArea* areas = sArea::getInstance();
    if (!areas || !benchmark || !benchmarkIsAreaClass(benchmark->mpArea)) return false;
    areas->requestArea(benchmark->mpArea);
    return true;
}

bool sBenchmark::isReady(BenchmarkInfo* benchmark) {
    sArea* areas = sArea::getInstance();
    if (!areas || !benchmark || !benchmarkIsAreaClass(benchmark->mpArea)) return false;
    for (uint32_t i = 0; i < areas->mAreaPt && i < sArea::LEVEL_MAX; ++i) {
        cArea* area = areas->mpArea[i];
        if (area && area->isKindOf(benchmark->mpArea) && area->mInit) return true;
    }
    return false;
}

void sBenchmark::move() {
    sMain* main = sMain::getInstance();
    // An index past the table (benchmarks registered later, or none) goes back to idle.
    BenchmarkInfo* current = getBenchmark(mBenchmarkIndex);
    switch (mBenchmarkState) {
    case STATE_AUTOMATION:
        runAutomation();
        break;
    case STATE_IDLE:
        break;
    case STATE_JUMP:
        if (current && jumpTo(current)) {
            mBenchmarkState = STATE_WAIT;
            mFrameTime = 0;
            mMaxFrameTime = current->mMeasureFrame;
            mFrameCount = 0;
            current->mPrevAvgFPS = current->mAvgFPS;
        } else {
            ZrLog::print("Benchmark jump failed.\n");
            if (mpAutomation) mpAutomation->sendError("Benchmark jump failed.");
            mBenchmarkState = STATE_IDLE;
        }
        break;
    case STATE_WAIT:
        if (current && isReady(current) && main) {
            mBenchmarkState = STATE_SETTLE;
            mSavedFrameWait = main->mFrameWait;
            mSavedMaxFps = main->mMaxFps;
            mFrameCount = 0;
            main->setFrameWait(false);
            main->mMaxFps = PASS_MAX_FPS;
        }
        break;
    case STATE_SETTLE:
        if (!main) break;
        main->mPause = true;
        if (++mFrameCount > SETTLE_FRAMES) {
            mFrameCount = 0;
            main->mPause = false;
            if (mpAutomation) mpAutomation->benchmarkStart();
            mBenchmarkState = STATE_MEASURE;
        }
        break;
    case STATE_MEASURE:
        if (!main || !current) break;
        if (mpAutomation) mpAutomation->benchmarkFrame(mFrameTime);
        ++mFrameCount;
        mFrameTime += main->mDeltaTime;
        // Frames counted per second of nominal time.
        if (mFrameTime > 0 && main->mFps > 0)
            current->mAvgFPS = 1000.0f / ((1000.0f / main->mFps * mFrameTime) / static_cast<float>(mFrameCount));
        if (mFrameTime >= static_cast<float>(mMaxFrameTime)) mBenchmarkState = STATE_FINISH;
        break;
    case STATE_FINISH:
        if (current && mpAutomation) {
            mpAutomation->addResultValue("AvgFPS", current->mAvgFPS);
            mpAutomation->benchmarkEnd();
        }
        if (mOAEnable) {
            mBenchmarkState = STATE_AUTOMATION;
        } else if (mBenchmarkAll && mBenchmarkIndex + 1 < mBenchmarkNum) {
            ++mBenchmarkIndex;
            mBenchmarkState = STATE_JUMP;
        } else {
            mBenchmarkState = STATE_IDLE;
        }
        if (main) {
            main->setFrameWait(mSavedFrameWait);
            main->mMaxFps = mSavedMaxFps;
        }
        break;
    default:
        mBenchmarkState = STATE_IDLE;
        break;
    }
}

void sBenchmark::runAutomation() {
    for (;;) {
        std::string name;
        // Without a kit every query answers Exit.
        const Kit::Command command = mpAutomation ? mpAutomation->getNextCommand(&name) : Kit::COMMAND_EXIT;
        switch (command) {
        case Kit::COMMAND_EXIT:
            mOAEnable = false;
            mBenchmarkState = STATE_IDLE;
            if (sMain* main = sMain::getInstance()) main->requestQuit();
            return;
        case Kit::COMMAND_RUN:
            mBenchmarkState = STATE_IDLE;
            return;
        case Kit::COMMAND_GET_ALL_OPTIONS:
            getAllOptions();
            break;
        case Kit::COMMAND_GET_CURRENT_OPTIONS:
            getCurrentOptions();
            break;
        case Kit::COMMAND_SET_OPTIONS:
            setOptions();
            break;
        case Kit::COMMAND_GET_BENCHMARKS:
            for (uint32_t i = 0; i < mBenchmarkNum; ++i) mpAutomation->addBenchmark(mBenchmarks[i].mName);
            break;
        case Kit::COMMAND_RUN_BENCHMARK: {
            mBenchmarkIndex = 0;
            mBenchmarkAll = true;
            for (uint32_t i = 0; i < mBenchmarkNum; ++i) {
                if (mBenchmarks[i].mName && name == mBenchmarks[i].mName) {
                    mBenchmarkIndex = i;
                    mBenchmarkAll = false;
                    break;
                }
            }
            mBenchmarkState = STATE_JUMP;
            return;
        }
        default:
            break; // codes past the known ones are skipped
        }
    }
}

void sBenchmark::getAllOptions() {
    sApp* app = sApp::getInstance();
    if (!app) return;
    for (uint32_t i = 0; i < app->getItemNum(); ++i) {
        const sApp::Item* item = app->getItem(i);
        if (!item || !(item->mCategory & (sApp::CATEGORY_GRAPHICS | sApp::CATEGORY_DISPLAY))) continue;
        Kit::Option option;
        option.mName = item->getName();
        switch (item->mKind) {
        case sApp::Item::KIND_CHOICE:
            option.mType = Kit::TYPE_ENUM;
            for (uint32_t e = 0; e < item->getEnumNum(); ++e) {
                option.mEnumValue = item->getEnumItem(e).mpName ? item->getEnumItem(e).mpName : "";
                mpAutomation->addOption(option);
            }
            break;
        case sApp::Item::KIND_INT:
            option.mType = Kit::TYPE_INT;
            option.mMin = item->mIntMin;
            option.mMax = item->mIntMax;
            mpAutomation->addOption(option);
            break;
        case sApp::Item::KIND_REAL:
            option.mType = Kit::TYPE_REAL;
            option.mMin = item->mRealMin;
            option.mMax = item->mRealMax;
            mpAutomation->addOption(option);
            break;
        case sApp::Item::KIND_SWITCH:
            option.mType = Kit::TYPE_BOOL;
            mpAutomation->addOption(option);
            break;
        default:
            break;
        }
    }
}

void sBenchmark::getCurrentOptions() {
    sApp* app = sApp::getInstance();
    if (!app) return;
    constexpr uint16_t kCategories = sApp::CATEGORY_GRAPHICS | sApp::CATEGORY_DISPLAY | sApp::CATEGORY_CPU;
    for (uint32_t i = 0; i < app->getItemNum(); ++i) {
        const sApp::Item* item = app->getItem(i);
        if (!item || !(item->mCategory & kCategories)) continue;
        Kit::Value value;
        value.mName = item->getName();
        switch (item->mKind) {
        case sApp::Item::KIND_CHOICE:
            value.mType = Kit::TYPE_ENUM;
            value.mEnum = item->getValueName();
            break;
        case sApp::Item::KIND_REAL:
            value.mType = Kit::TYPE_REAL;
            value.mReal = item->getReal();
            break;
        case sApp::Item::KIND_INT:
            value.mType = Kit::TYPE_INT;
            value.mInt = item->getValue();
            break;
        case sApp::Item::KIND_SWITCH:
            value.mType = Kit::TYPE_BOOL;
            value.mBool = item->getBool();
            break;
        default:
            continue;
        }
        mpAutomation->addOptionValue(value);
    }
}

void sBenchmark::setOptions() {
    sApp* app = sApp::getInstance();
    Kit::Value value;
    while (mpAutomation->getNextOption(&value)) {
        if (!app) continue;
        sApp::Item* item = nullptr;
        for (uint32_t i = 0; i < app->getItemNum() && !item; ++i)
            if (app->getItem(i) && value.mName == app->getItem(i)->getName()) item = app->getItem(i);
        if (!item) continue;
        // An option whose type does not match the item's kind is ignored.
        switch (item->mKind) {
        case sApp::Item::KIND_CHOICE:
            if (value.mType != Kit::TYPE_ENUM) break;
            for (uint32_t e = 0; e < item->getEnumNum(); ++e) {
                const sApp::Entry& entry = item->getEnumItem(e);
                if (entry.mpName && value.mEnum == entry.mpName) {
                    item->setValue(entry.mValue);
                    break;
                }
            }
            break;
        case sApp::Item::KIND_REAL:
            if (value.mType == Kit::TYPE_REAL) item->setReal(static_cast<float>(value.mReal));
            break;
        case sApp::Item::KIND_INT:
            if (value.mType == Kit::TYPE_INT) item->setValue(static_cast<int32_t>(value.mInt));
            break;
        case sApp::Item::KIND_SWITCH:
            if (value.mType == Kit::TYPE_BOOL) item->setBool(value.mBool);
            break;
        default:
            break;
        }
    }
}
