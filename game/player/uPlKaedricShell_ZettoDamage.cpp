#include "game/player/uPlKaedricShell_ZettoDamage.h"

ZR_DTI_DEFINE(uPlKaedricShell_ZettoDamage, cUnit, 0)
