#include "game/main/sKaldoVibration.h"

ZR_DTI_DEFINE(sKaldoVibration, sVibration, 0)

sKaldoVibration::sKaldoVibration() = default;

sKaldoVibration::~sKaldoVibration() = default;

void sKaldoVibration::clear() { reset(); }
