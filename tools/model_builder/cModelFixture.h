#pragma once
// Fixture models and motions built from code, through the one writer of each
// layout (`rModel::write`, `rMotionList::write`):
//
//   - a capsule: a cylinder of `ring` vertices round, `segment` rings along y,
//     closed by two poles, on a chain of joints up its axis (each joint the
//     child of the one below, one envelope per joint), one primitive;
//   - a motion bank whose motion 0 holds one track in each of the sixteen
//     vector key encodings and motion 1 a looping walk with root motion.
//
//   std::vector<uint8_t> mod = rModel::write(cModelFixture::makeCapsule(4, 8, 6, 1.0f));

#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"

#include <cstdint>

namespace cModelFixture {

/// A capsule of height `height` (radius height / 8) on a chain of `jointNum` joints.
[[nodiscard]] rModel::Image makeCapsule(uint32_t jointNum, uint32_t ring, uint32_t segment,
                                        float height);
/// A bank for a chain of `jointNum` joints: motion 0 with one track per key encoding
/// (joint numbers 0, 1, ... wrapping at `jointNum`), motion 1 a 30-frame looping walk.
[[nodiscard]] rMotionList::Image makeMotionBank(uint32_t jointNum);

} // namespace cModelFixture
