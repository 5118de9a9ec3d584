#include "engine/render/shader/nDrawInputLayout.h"

ZR_DTI_DEFINE(nDraw::InputLayout, nDraw::Resource, 0)
