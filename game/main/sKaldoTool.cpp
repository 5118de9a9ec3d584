#include "game/main/sKaldoTool.h"

ZR_DTI_DEFINE(sKaldoTool, sTool, 0)

sKaldoTool::sKaldoTool() : sTool(65536) {}

sKaldoTool::~sKaldoTool() = default;
