#include "game/main/sException.h"

ZR_DTI_DEFINE(sException, cSystem, 0)

sException::~sException() = default;
