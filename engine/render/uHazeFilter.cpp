#include "engine/render/uHazeFilter.h"

ZR_DTI_DEFINE(uHazeFilter, uFilter, 0)
