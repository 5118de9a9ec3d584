#include "engine/render/light/cLightVolumeHandler.h"

cLightVolumeHandler::~cLightVolumeHandler() = default;
