#include "game/main/flow/aBenchmark.h"

ZR_DTI_DEFINE(aBenchmark, aMission, 0)
