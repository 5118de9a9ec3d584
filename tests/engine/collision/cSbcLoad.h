#pragma once
// A background collision resource built in memory from meshes, one part each,
// attribute word 1 (the default filter keeps it).

#include "engine/collision/rCollision.h"
#include "engine/io/ZrMemoryStream.h"
#include "tools/sbc_builder/cSbcBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

inline std::unique_ptr<rCollision> loadSbcParts(const std::vector<cSbcBuilder::Mesh>& parts) {
    auto r = std::make_unique<rCollision>();
    std::vector<uint8_t> bytes = cSbcBuilder::write(parts, cSbcBuilder::LAYOUT_PAIR, {1});
    ZrMemoryStream s(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    EXPECT_TRUE(r->load(&s));
    return r;
}
