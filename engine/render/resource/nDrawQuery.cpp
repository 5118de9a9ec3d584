#include "engine/render/resource/nDrawQuery.h"

#include "engine/render/sRender.h"

ZR_DTI_DEFINE(nDraw::Query, nDraw::Resource, 0)

namespace nDraw {

Query::Query() : mpDevice(sRender::getDevice()) {
    sRender::checkResult(mpDevice->createQuery(&mpQuery), "IRender->getDevice()->CreateQuery(&desc,&mpQuery)");
}

Query::~Query() {
    if (mpDevice) mpDevice->release(mpQuery);
}

} // namespace nDraw
