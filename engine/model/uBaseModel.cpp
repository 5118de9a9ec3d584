#include "engine/model/uBaseModel.h"

ZR_DTI_DEFINE_ABSTRACT(uBaseModel, uCoord, 0)

uBaseModel::uBaseModel() = default;
