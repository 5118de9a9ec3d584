#include "engine/render/uBloomFilter.h"

ZR_DTI_DEFINE(uBloomFilter, uFilter, 0)
