#include "game/actor/uKaldoMovie.h"

ZR_DTI_DEFINE(uKaldoMovie, uMovie, 0)
