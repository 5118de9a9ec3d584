#include "game/main/cRunLimit.h"

#include "engine/render/cArea.h"
#include "engine/app/sArea.h"
#include "engine/core/ZrDTI.h"
#include "engine/core/ZrLog.h"

#include <cctype>
#include <cstring>

namespace {

/// "-name" or "/name", letters compared without case.
bool runLimitIsSwitch(const char* arg, const char* name) {
    if (!arg || (arg[0] != '-' && arg[0] != '/')) return false;
    const size_t n = std::strlen(name);
    if (std::strlen(arg + 1) != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(arg[1 + i])) != name[i]) return false;
    return true;
}

/// A decimal count from 1 to 2^31 - 1; 0 for anything else.
uint32_t runLimitCount(const char* text) {
    if (!text || !*text) return 0;
    uint64_t v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9' || p - text >= 10) return 0;
        v = v * 10 + static_cast<uint64_t>(*p - '0');
    }
    return v > 0x7FFFFFFFu ? 0 : static_cast<uint32_t>(v);
}

} // namespace

bool cRunLimit::parse(int32_t argc, const char* const* argv) {
    bool ok = true;
    for (int32_t i = 0; argv && i < argc; ++i) {
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (runLimitIsSwitch(argv[i], "frames")) {
            const uint32_t n = runLimitCount(value);
            if (n == 0) {
                ZrLog::print("run: -frames wants a number of frames from 1 on; ignored\n");
                ok = false;
                continue;
            }
            mFrameMax = n;
            ++i;
        } else if (runLimitIsSwitch(argv[i], "until")) {
            if (!value || !*value || value[0] == '-' || value[0] == '/') {
                ZrLog::print("run: -until wants an area name; ignored\n");
                ok = false;
                continue;
            }
            mUntil = value;
            ++i;
        }
    }
    return ok;
}

std::string cRunLimit::describe(const sArea* areas) {
    std::string chain;
    if (!areas) return chain;
    for (uint32_t i = 0; i < areas->mAreaPt && i < sArea::LEVEL_MAX; ++i) {
        cArea* area = areas->mpArea[i];
        if (!area) break;
        if (!chain.empty()) chain += " > ";
        chain += area->getName();
    }
    return chain;
}

bool cRunLimit::step(const sArea* areas) {
    if (!isActive() || mbDone) return false;
    ++mFrames;
    const std::string chain = describe(areas);
    if (mFrames == 1 || chain != mLastChain) {
        ZrLog::print("run: areas %s (frame %u)\n", chain.empty() ? "(none)" : chain.c_str(), mFrames);
        mLastChain = chain;
    }
    if (!mUntil.empty() && areas) {
        for (uint32_t i = 0; i < areas->mAreaPt && i < sArea::LEVEL_MAX; ++i) {
            cArea* area = areas->mpArea[i];
            if (!area) break;
            const ZrDTI* dti = area->getDTI();
            // Reached once the area has started: loaded, set up and running its frames.
            if (area->mInit && (mUntil == area->getName() || (dti && mUntil == dti->getName()))) {
                ZrLog::print("run: %s is live after %u frames; the program ends\n", mUntil.c_str(), mFrames);
                mbDone = true;
                return true;
            }
        }
    }
    if (mFrameMax != 0 && mFrames >= mFrameMax) {
        if (mUntil.empty())
            ZrLog::print("run: %u frames run; the program ends\n", mFrames);
        else
            ZrLog::print("run: %u frames run without %s; the program ends\n", mFrames, mUntil.c_str());
        mbDone = true;
        return true;
    }
    return false;
}
