#include "game/screen/uGUI_TutorialGame.h"

#include <algorithm>

ZR_DTI_DEFINE(uGUI_TutorialGame, uKaldoGUI, 0)

uGUI_TutorialGame::uGUI_TutorialGame(int32_t type) : mType(std::clamp(type, 0, TYPE_MAX)) {}
