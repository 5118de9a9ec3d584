#pragma once
// A collision system with the demo box room registered (floor y 0, walls at x and
// z -2000 and 4000, attribute word 1 so that the default filter keeps it).

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/io/ZrMemoryStream.h"
#include "tools/sbc_builder/cSbcBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

struct cDemoRoomFixture : ::testing::Test {
    std::unique_ptr<rCollision> room = [] {
        auto r = std::make_unique<rCollision>();
        std::vector<uint8_t> bytes = cSbcBuilder::write({cSbcBuilder::makeBoxRoom()}, cSbcBuilder::LAYOUT_PAIR, {1});
        ZrMemoryStream s(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
        EXPECT_TRUE(r->load(&s));
        return r;
    }();
    std::unique_ptr<sCollision> sys{new sCollision()};
    sCollision::Param param;
    void SetUp() override { ASSERT_GE(sys->registSbc(room.get(), 1, 0, true, 0), 0); }
};
