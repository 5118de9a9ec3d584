#include "game/main/flow/uScriptPlayer.h"

ZR_DTI_DEFINE(uScriptPlayer, cUnit, 0)
