#include "engine/app/uSchedulerEdit.h"

ZR_DTI_DEFINE(uSchedulerEdit, uScheduler, ZrDTI::FLAG_HIDDEN)
