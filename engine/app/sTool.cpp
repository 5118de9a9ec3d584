#include "engine/app/sTool.h"

#include "engine/app/sMain.h"
#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrScalableAllocator.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sRender.h"

#include <cstdio>
#include <cstring>
#include <mutex>

ZR_DTI_DEFINE(sTool, sToolBase, 0)

sTool* sTool::spInstance = nullptr;

namespace {

using P = ZrProperty;

// Guards the instance pointer and the rings: a print on another thread either finds the
// system whole or finds none.
std::mutex& toolTraceLock() {
    static std::mutex lock;
    return lock;
}

// The channels hooked, by ring.
constexpr uint32_t kToolRingChannel[sTool::RING_NUM] = {ZrLog::CHANNEL_MESSAGE, ZrLog::CHANNEL_WARNING,
                                                         ZrLog::CHANNEL_ERROR, ZrLog::CHANNEL_INFO};

struct ToolAllocatorRow {
    uint32_t mCategory;
    const char* mpLabel;
};
constexpr ToolAllocatorRow kToolAllocatorRows[sTool::OVERLAY_ALLOCATOR_NUM] = {
    {0, "DEFAULT"}, {12, "UNIT"},      {10, "RESOURCE"}, {5, "TEMPORARY"}, {11, "SYSTEM"},
    {18, "EFFECT"}, {13, "AREA"},      {3, "ARRAY"},     {2, "STRING"},    {14, "SOUND"},
    {15, "PHYSICS"}, {4, "COLLISION"}, {17, "AI"},       {19, "GUI"},      {7, "UI"},
    {1, "GLOBAL"},  {6, "DEVELOP"},    {8, "COLLADA"},   {16, "NETWORK"},  {20, "INSTANCING"}};

constexpr uint32_t kOverlayWhite = sToolBase::makeColor(0xff, 0xff, 0xff, 0xff);

} // namespace

sTool::sTool(uint32_t workSize) : mWorkSize(workSize) {
    std::memset(mRing, 0, sizeof(mRing));
    mConsoleColor[0] = makeColor(0xff, 0xff, 0xff, 0xff);
    mConsoleColor[1] = makeColor(0xff, 0xff, 0, 0xff);
    mConsoleColor[2] = makeColor(0xff, 0, 0, 0xff);
    mConsoleColor[3] = makeColor(0, 0xff, 0xff, 0xff);
    mbOwnLock = true;
    {
        std::lock_guard<std::mutex> lock(toolTraceLock());
        spInstance = this;
        for (uint32_t r = 0; r < RING_NUM; ++r) {
            const uint32_t channel = kToolRingChannel[r];
            // A second tool system keeps the first one's forwarding, not itself.
            if (ZrLog::getCallback(channel) != &traceCallback) {
                mPrevious[r] = ZrLog::getCallback(channel);
                mPreviousUser[r] = ZrLog::getUserWord(channel);
            }
        }
    }
    for (uint32_t r = 0; r < RING_NUM; ++r) ZrLog::setCallback(kToolRingChannel[r], &traceCallback, r);
}

sTool::~sTool() {
    {
        std::lock_guard<std::mutex> lock(toolTraceLock());
        if (spInstance == this) spInstance = nullptr;
    }
    for (uint32_t r = 0; r < RING_NUM; ++r)
        if (ZrLog::getCallback(kToolRingChannel[r]) == &traceCallback)
            ZrLog::setCallback(kToolRingChannel[r], mPrevious[r], mPreviousUser[r]);
}

int32_t sTool::traceCallback(const char* text, uint32_t ring) {
    if (!text) return 0;
    ZrLog::Callback next = nullptr;
    uint32_t nextUser = 0;
    uint32_t colour = 0;
    {
        std::lock_guard<std::mutex> lock(toolTraceLock());
        if (sTool* tool = spInstance; tool && ring < RING_NUM) {
            TraceRing& r = tool->mRing[ring];
            char* line = r.mLine[r.mCount % RING_LINES];
            size_t length = std::strlen(line);
            for (const char* c = text; *c; ++c) {
                if (*c == '\n') {
                    line[length] = 0;
                    ++r.mCount;
                    line = r.mLine[r.mCount % RING_LINES];
                    length = 0;
                    line[0] = 0;
                } else if (length < LINE_SIZE - 1) {
                    line[length++] = *c;
                }
            }
            line[length] = 0;
            next = tool->mPrevious[ring];
            nextUser = tool->mPreviousUser[ring];
            colour = ring; // the colour index the default routine of the channel passes
        }
    }
    // Passed on outside the lock.
    if (next && next != &traceCallback) return next(text, nextUser);
    gZrLogOutput.write(text, colour);
    return 0;
}

void sTool::copyLine(uint32_t ring, uint32_t back, char* out, uint32_t size) const {
    if (!size) return;
    out[0] = 0;
    if (ring >= RING_NUM || back == 0) return;
    std::lock_guard<std::mutex> lock(toolTraceLock());
    const TraceRing& r = mRing[ring];
    // Only the last 63 complete lines are still whole in the ring.
    if (back > r.mCount || back >= RING_LINES) return;
    const char* line = r.mLine[(r.mCount - back) % RING_LINES];
    std::snprintf(out, size, "%s", line);
}

uint32_t sTool::getLineCount(uint32_t ring) const {
    if (ring >= RING_NUM) return 0;
    std::lock_guard<std::mutex> lock(toolTraceLock());
    return mRing[ring].mCount;
}

void sTool::createProperty(ZrPropertyList* list) {
    list->addField("TraceConsole", P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
    list->addField("mTraceConsole", P::TYPE_BOOL, 0, this, &mTraceConsole);
    list->addField("mTraceConsoleType", P::TYPE_U32, 0, this, &mTraceConsoleType);
    list->addField("mTraceConsoleOffset", P::TYPE_POINT, 0, this, &mTraceConsoleOffset);
    list->addField("mTraceConsoleLineNum", P::TYPE_U32, 0, this, &mTraceConsoleLineNum);
    list->addField("mTraceConsoleWidth", P::TYPE_U32, 0, this, &mTraceConsoleWidth);
    list->addField("mTraceConsoleSize", P::TYPE_SIZE, 0, this, &mTraceConsoleSize);
    list->addField("mConsoleColor", P::TYPE_COLOR, P::ATTR_ARRAY, this, mConsoleColor, RING_NUM);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("mDisplayProcessForRom", P::TYPE_BOOL, 0, this, &mDisplayProcessForRom);
    list->addField("mDisplayMemoryForRom", P::TYPE_BOOL, 0, this, &mDisplayMemoryForRom);
    list->addField("mDisplayRenderBufferInfo", P::TYPE_BOOL, 0, this, &mDisplayRenderBufferInfo);
    list->addField("mDisplayStartUpTime", P::TYPE_BOOL, 0, this, &mDisplayStartUpTime);
    sToolBase::createProperty(list);
}

void sTool::beginFrame() {}

void sTool::move() { sToolBase::move(); }

void sTool::createMenu(ZrPropertyList*) {}

void sTool::draw(cDraw* context) {
    sToolBase::draw(context);
    sPrimitive* primitive = sPrimitive::getInstance();
    cPrim* prim = primitive ? primitive->getCPrim2D(context, 2, 0) : nullptr;
    if (!prim) return;
    if (mDisplayProcessForRom) drawFrameRates(context);
    if (mDisplayMemoryForRom) drawAllocators(context);
    if (mDisplayRenderBufferInfo) drawRenderBuffers(context);
    if (mTraceConsole) drawConsole(context, prim);
    if (mDisplayStartUpTime) drawText(context, 30, 20, gZrLogOutput.isOpen() ? gZrLogOutput.getPath() : "", kOverlayWhite, 12, 12);
}

void sTool::drawFrameRates(cDraw* context) {
    auto line = [&](const char* format, float fps, int32_t y) {
        char text[64];
        std::snprintf(text, sizeof(text), format, double(fps), double(1000.0f / fps));
        uint32_t color = kOverlayWhite;
        int32_t cell = 12;
        if (fps < 20.0f) {
            color = makeColor(0xff, 0, 0, 0xff);
            cell = 15;
        } else if (fps < 25.0f) {
            color = makeColor(0xff, 0xff, 0, 0xff);
        }
        drawText(context, 40, y, text, color, cell, cell);
    };
    const sMain* main = sMain::getInstance();
    const sRender* render = sRender::getInstance();
    line("Cpu:%4.1ff %4.1fms", main ? main->mActualFps : 0.0f, 150);
    line("Graphic:%4.1ff %4.1fms", render ? render->mRenderFps : 0.01f, 166);
}

void sTool::drawAllocators(cDraw* context) {
    const ZrAllocator* shown[OVERLAY_ALLOCATOR_NUM] = {};
    uint32_t shownNum = 0;
    int32_t y = 40;
    for (const ToolAllocatorRow& row : kToolAllocatorRows) {
        ZrAllocator* a = gZrAllocatorTable[row.mCategory];
        if (!a || shownNum >= OVERLAY_ALLOCATOR_NUM) continue;
        bool seen = false;
        for (uint32_t i = 0; i < shownNum; ++i) seen = seen || shown[i] == a;
        if (seen) continue;
        shown[shownNum++] = a;
        const uint32_t used = a->getUsedSize(), total = a->getTotalSize(), max = a->getMaxUsedSize();
        const uint32_t largest = a->isKindOf(&ZrScalableAllocator::DTI) ? static_cast<ZrScalableAllocator*>(a)->getMaxAvail() : 0;
        const uint32_t empty = total >= used ? total - used : 0;
        const int32_t usedPercent = total ? int32_t(100.0 * used / total) : 0;
        const int32_t emptyPercent = total ? int32_t(100.0 * empty / total) : 0;
        char text[160];
        std::snprintf(text, sizeof(text), "U:%6dKiB(%2d%%) E:%6dKiB(%3d%%) MAX:%3d MAV:%6dKiB ", int32_t(used / 1024),
                      usedPercent, int32_t(empty / 1024), emptyPercent, int32_t(max / 1048576 + 1),
                      int32_t(largest / 1024));
        const int32_t length = int32_t(std::strlen(text));
        uint32_t color = makeColor(0x80, 0x80, 0xff, 0xc0);
        if (usedPercent > 90) color = makeColor(0xff, 0, 0, 0xc0);
        else if (usedPercent > 80) color = makeColor(0xff, 0xff, 0, 0xc0);
        drawText(context, 1280 - 11 * length, y, text, color, 11, 13);
        const int32_t labelLength = int32_t(std::strlen(row.mpLabel));
        drawText(context, 1280 - 11 * (labelLength + 1) - 11 * length, y, row.mpLabel, makeColor(0x40, 0x40, 0xff, 0xc0),
                 11, 13);
        y += 13;
    }
}

void sTool::drawRenderBuffers(cDraw* context) {
    const sRender* render = sRender::getInstance();
    if (!render) return;
    uint32_t fill[3], size[3];
    render->getBufferFill(fill, size);
    static const char* const kFormats[3] = {"DrawBuffer   :%4dKiB/%4dKiB(%2.2f%%)\n",
                                            "TempVertex   :%4dKiB/%4dKiB(%2.2f%%)\n",
                                            "TempIndex    :%4dKiB/%4dKiB(%2.2f%%)\n"};
    for (int i = 0; i < 3; ++i) {
        const float percent = size[i] ? 100.0f * float(fill[i]) / float(size[i]) : 0.0f;
        char text[96];
        std::snprintf(text, sizeof(text), kFormats[i], int32_t(fill[i] / 1024), int32_t(size[i] / 1024), double(percent));
        const uint32_t color = percent >= 80.0f ? makeColor(0xff, 0xa5, 0, 0xff) : kOverlayWhite;
        drawText(context, 40, 250 + 8 * i, text, color, 8, 8);
    }
}

void sTool::drawConsole(cDraw* context, cPrim* prim) {
    const uint32_t ring = mTraceConsoleType;
    if (ring >= RING_NUM) return;
    const uint32_t count = getLineCount(ring);
    const uint32_t n = mTraceConsoleLineNum < count ? mTraceConsoleLineNum : count;
    const int32_t w = mTraceConsoleSize.w, h = mTraceConsoleSize.h;
    const int32_t x0 = mTraceConsoleOffset.x, y0 = mTraceConsoleOffset.y;
    drawRect(prim, x0, y0 + h, x0 + int32_t(mTraceConsoleWidth) * w, y0 + h + int32_t(n) * h, makeColor(0, 0, 0, 0x40));
    const uint32_t width = mTraceConsoleWidth < LINE_SIZE - 1 ? mTraceConsoleWidth : LINE_SIZE - 1;
    for (uint32_t k = 1; k <= n; ++k) {
        char line[LINE_SIZE];
        copyLine(ring, k, line, width + 1);
        drawText(context, x0, y0 + int32_t(n - k + 1) * h, line, mConsoleColor[ring], w, h);
    }
}
