#pragma once
// The camera system: eight viewports, each showing the view of one camera
// unit (uCamera.h) in one rectangle of the screen.
//
// Every frame `move` derives each viewport's rectangle from its mode, takes
// the view and projection from its camera, keeps the previous frame's pair
// for effects that reproject, and builds the six frustum planes that the
// visibility tests use. A camera that has ended (state other than 1 or 2) is
// dropped from its viewport, which then shows identity matrices.
//
//   sCamera* c = sCamera::getInstance();
//   c->setCamera(0, myCamera);
//   c->mViewport[1].mMode = 3;                  // the bottom half of the screen
//   if (c->isInFrustumSphere(0, centre, r)) ... // from any job thread
//
// For drawing, `drawViewports` sets each visible viewport of a display up on
// the draw context (camera, scene parameters, the previous frame's camera
// block) and runs the unit system's draw pass into its scene; `clearBlankArea`
// clears what no viewport covers.
//
// Threads: `move` runs on the game thread; the frustum tests read the planes
// without a lock and may run on job threads during the unit passes; the
// planes change only in `move` and in a camera's `moveFinal`, under the lock.

#include "engine/app/cSystem.h"
#include "engine/core/ZrColor.h"
#include "engine/core/ZrRect.h"
#include "engine/core/ZrVector.h"
#include "engine/render/scene/nDrawScene.h"

#include <cstdint>

class cDraw;
class rTexture;
class uCamera;

class sCamera : public cSystem {
    ZR_DTI_DECLARE(sCamera)

    static constexpr uint32_t VIEWPORT_NUM = 8;

    /// Region modes (`Viewport::mMode`).
    enum Mode : uint8_t {
        MODE_FULL = 0,
        MODE_CUSTOM = 1,
        MODE_TOP = 2,
        MODE_BOTTOM = 3,
        MODE_LEFT = 4,
        MODE_RIGHT = 5,
        MODE_TOP_LEFT = 6,
        MODE_BOTTOM_LEFT = 7,
        MODE_TOP_RIGHT = 8,
        MODE_BOTTOM_RIGHT = 9,
        MODE_TILE = 10, ///< a custom region that is a tile of `mVirtualRect`
    };
    /// Frustum planes, in this order.
    enum Plane : uint32_t { PLANE_TOP, PLANE_LEFT, PLANE_BOTTOM, PLANE_RIGHT, PLANE_NEAR, PLANE_FAR, PLANE_NUM };

    class Viewport : public ZrObject {
        ZR_DTI_DECLARE(Viewport)

        void createProperty(ZrPropertyList* list) override;

        /// Refreshes the system's screen rectangle and sets `mRegion` by `mMode`.
        void updateRegion();
        /// Builds the frustum planes from the camera and the current matrices; nothing
        /// without a camera.
        void updateFrustum();
        /// Sets the viewport's camera up on `context`: the drawn matrices (blended toward
        /// the previous ones and shifted by the pixel offset), the scene system's view and
        /// pass parameters and the previous frame's camera block (left out when command
        /// memory is exhausted). False for an invisible viewport.
        bool apply(cDraw* context);

        uCamera* mpCamera = nullptr;     ///< null: the viewport is not in use
        uCamera* mpTestCamera = nullptr; ///< a debug camera slot
        rTexture* mpSceneTexture = nullptr; ///< a render target drawn into instead of the screen; one reference held
        bool mVisible = false;
        uint8_t mNo = 0;                 ///< the viewport's index
        uint8_t mPriority = 0;           ///< draw priority
        uint8_t mMode = MODE_FULL;
        uint8_t mDisplay = 0;            ///< the display pass that draws the viewport
        ZrRect mRegion;                  ///< the rectangle in pixels
        ZrVector4 mPlane[PLANE_NUM];     ///< (a, b, c, d); inside where a x + b y + c z + d >= 0
        ZrMatrix44 mViewMatrix;
        ZrMatrix44 mProjMatrix;
        ZrMatrix44 mPrevViewMatrix;
        ZrMatrix44 mPrevProjMatrix;
        sCamera* mpOwner = nullptr;      ///< the system holding the viewport
        nDraw::Scene mSceneTarget;       ///< the target set over `mpSceneTexture` while it is drawn
    };

    /// The screen rectangle from the renderer when there is one, else zero; the virtual
    /// screen twice its size.
    sCamera();
    ~sCamera() override;

    /// The one instance, or null.
    static sCamera* getInstance() { return spInstance; }

    void createProperty(ZrPropertyList* list) override;
    /// Detaches every camera, makes only viewport 0 visible and restores the colours.
    virtual void reset();
    /// Regions, matrices and frustums of every viewport (see the class comment).
    void move() override;

    /// Shows `camera` in viewport `index`, under the lock.
    void setCamera(uint32_t index, uCamera* camera);
    /// Sets viewport `index`'s region mode (`Mode`), under the lock; nothing past the last.
    void setViewportMode(uint32_t index, uint8_t mode);
    /// Rebuilds the frustum of every viewport showing `camera`; nothing for an ended camera.
    void updateFrustum(uCamera* camera);
    /// True when the sphere reaches inside every plane; false without a camera.
    bool isInFrustumSphere(uint32_t index, const ZrVector3& centre, float radius) const;
    /// The conservative box test; false without a camera.
    bool isInFrustumAABB(uint32_t index, const ZrVector3& min, const ZrVector3& max) const;
    /// Clears, on `context`, every part of `screen` that no visible viewport without a scene
    /// texture covers, to `mBlankColor` with depth 1 and stencil 0.
    void clearBlankArea(cDraw* context, const ZrRect& screen);
    /// Draws, in index order, every visible viewport of display `display` into `context`:
    /// into its scene texture, or into `defaultTarget` (whose clear colour becomes
    /// `mBGColor`).
    virtual void drawViewports(cDraw* context, nDraw::Scene* defaultTarget, uint32_t display);
    /// (0, 0, width, height) of the renderer's screen size when both are non-zero.
    void refreshScreenRect();
    /// Makes `rect` the camera system's viewport of `context`: the rectangle the context's
    /// projections onto the screen read (`cDraw::mViewport`), whatever its render state's
    /// viewport holds. Records nothing; nothing for a null context.
    void setContextViewport(cDraw* context, const ZrRect& rect);
    /// The projection factor that makes `region`'s share of `virtualRect` fill the target.
    static ZrMatrix44 makeTileMatrix(const ZrRect& virtualRect, const ZrRect& region);

    ZrFloat2 mPixelOffset;            ///< sub-pixel shift of the projections, in pixels
    float mMatrixBlend = 0;           ///< above 0: drawing blends toward the previous matrices
    float mSceneBlend = 0;
    Viewport mViewport[VIEWPORT_NUM];
    ZrRect mScreenRect;               ///< (0, 0, width, height) of the renderer's screen
    ZrRect mVirtualRect;              ///< the virtual screen that mode-10 regions are tiles of
    ZrColor mBlankColor{0x68, 0x66, 0x60, 0xFF};
    ZrColor mBGColor{0x40, 0x40, 0x40, 0xFF};
    bool mPause = false;              ///< freezes the previous-frame matrices

private:
    static sCamera* spInstance;
};
