#include "engine/render/sPrimitive.h"

#include "engine/core/ZrLog.h"
#include "engine/render/cDraw.h"

#include <algorithm>

ZR_DTI_DEFINE(sPrimitive, cSystem, 0)

sPrimitive* sPrimitive::spInstance = nullptr;

sPrimitive::sPrimitive() { spInstance = this; }

sPrimitive::~sPrimitive() {
    if (spInstance == this) spInstance = nullptr;
}

sPrimitive::Recorder* sPrimitive::recorderOf(const cDraw* context) {
    if (!context || context->mContextNo >= RECORDER_NUM) return nullptr;
    return &mRecorders[context->mContextNo];
}

void sPrimitive::beginDraw(cDraw* context, cDraw* subs, uint32_t count) {
    if (!subs) {
        if (Recorder* r = recorderOf(context)) *r = Recorder{context, cPrim{}};
        return;
    }
    for (uint32_t i = 0; i < std::min(count, RECORDER_NUM); ++i)
        if (Recorder* r = recorderOf(&subs[i])) *r = Recorder{&subs[i], cPrim{}};
}

bool sPrimitive::endDraw(cDraw* context, cDraw* subs, uint32_t count) {
    bool ok = true;
    auto close = [&](const cDraw* c) {
        Recorder* r = recorderOf(c);
        if (!r || r->mpContext != c) {
            ZrLog::print("*** sPrimitive::endDraw : no draw pass open for context %u ***\n",
                         c ? unsigned(c->mContextNo) : 0u);
            ok = false;
        }
        if (r) r->mpContext = nullptr;
    };
    if (!subs) {
        close(context);
        return ok;
    }
    for (uint32_t i = 0; i < std::min(count, RECORDER_NUM); ++i) close(&subs[i]);
    return ok;
}

bool sPrimitive::isDrawing(const cDraw* context) const {
    return context && context->mContextNo < RECORDER_NUM && mRecorders[context->mContextNo].mpContext == context;
}

cPrim* sPrimitive::getCPrim2D(cDraw* context, uint32_t mode, void*) {
    Recorder* r = recorderOf(context);
    if (!r) return nullptr;
    r->mPrim.reset(mode == 2 ? 23u : 17u);
    return &r->mPrim;
}
