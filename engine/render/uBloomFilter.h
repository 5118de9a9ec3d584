#pragma once
// The bloom filter. Only the class and its type record are built; its settings
// and its drawing are not built yet.

#include "engine/render/uFilter.h"

class uBloomFilter : public uFilter {
    ZR_DTI_DECLARE(uBloomFilter)

    uBloomFilter() = default;
};
