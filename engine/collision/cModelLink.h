#pragma once
// What the collision objects read of a model unit: its coordinate frame and
// life state, the world matrices of its joints, and the frames and sequence
// bits of its motion layers. Geometry joints and joint groups
// (cGeometryJoint.h, cGeometryJointGroup.h) follow models through it.
//
// The model unit belongs to engine/model, which fills this interface in
// (engine/model/cModelCollisionLink.cpp registers its implementation before
// `main`); the collision objects therefore hold a `uModel*` without knowing
// the class. Without a registered implementation (a program that links no
// model code, and so has no model units) every model counts as absent.
//
//   if (const cModelLink* link = cModelLink::get())
//       const ZrMatrix44* hand = link->getJointMatrix(model, 12);  // null: no such joint
//
// Threads: the implementation is set once before `main`; the reads run on the
// thread that moves the model, as the model's own code does.

#include "engine/core/ZrVector.h"

#include <cstdint>

class uCoord;
class uModel;

namespace nCollision {

class cModelLink {
public:
    static constexpr uint32_t LAYER_NUM = 8; ///< motion layers of a model
    static constexpr uint32_t PAGE_NUM = 4;  ///< sequence pages of a layer

    virtual ~cModelLink() = default;

    /// The model as a coordinate unit (life state, rotation, scale, world matrix); never null
    /// for a model.
    virtual uCoord* getCoord(uModel* model) const = 0;
    /// The world matrix of the joint numbered `jointNo` (row vectors, translation in row 3);
    /// null when the model has no such joint.
    virtual const ZrMatrix44* getJointMatrix(uModel* model, uint32_t jointNo) const = 0;
    /// True when the model's first motion-list bank holds a list.
    virtual bool hasMotionList(uModel* model) const = 0;
    /// The current frame of motion layer `layer` (below LAYER_NUM).
    virtual float getMotionFrame(uModel* model, uint32_t layer) const = 0;
    /// The current sequence bits of layer `layer`, page `page` (below PAGE_NUM).
    virtual uint32_t getSequence(uModel* model, uint32_t layer, uint32_t page) const = 0;
    /// The bits of the page's sequence entries passed between frames `from` and `to`.
    virtual uint32_t getSequenceBits(uModel* model, uint32_t layer, uint32_t page, int32_t from,
                                     int32_t to) const = 0;

    /// The registered implementation, or null.
    static const cModelLink* get() { return spLink; }
    /// Registers the implementation (the model code does it once, before `main`).
    static void set(const cModelLink* link) { spLink = link; }

private:
    static inline const cModelLink* spLink = nullptr;
};

} // namespace nCollision
