#pragma once
// The screen-capture unit: takes the scene picture of one frame into a render-target
// texture and from then on draws that texture over the screen in its colour, every
// frame, until the unit ends.
//
// Its texture is the shared temporary scene texture (`SCENE_TEXTURE_PATH`, an
// `rRenderTargetTexture` loaded at once by the default constructor) or one given at
// construction (the screen break's "id\mclear\BcScreenBreak"). `start` asks the
// renderer for a copy of the next frame's picture into the texture
// (`sRender::requestSceneCopy`, taken right after the scene where the frame cache
// is); the unit counts as captured once the renderer has recorded it. Without a
// renderer or without a texture there is nothing to wait for: a started capture is
// captured at once and draws nothing. The texture is handed to the hub for the
// screens that show it (`getTexture`, `sMediator::setScreenCapture`).
//
//   auto* c = new uCapture();                   // ...put on a move line
//   c->mColor = uCapture::WHITE;
//   c->start();                                 // copied with the next frame
//   if (c->isCaptured()) hub->setScreenCapture(c->getTexture());
//
// Game thread, like the units' move phases; the renderer's queue is locked.

#include "engine/app/cUnit.h"

#include <cstdint>

class rTexture;

class uCapture : public cUnit {
    ZR_DTI_DECLARE(uCapture)

    /// The shared temporary scene texture the default constructor loads.
    static constexpr const char* SCENE_TEXTURE_PATH = "system\\filter\\BcTempSceneTexture";
    /// The screen break's render target, shown by the screens after a mission's end.
    static constexpr const char* SCREEN_BREAK_TEXTURE_PATH = "id\\mclear\\BcScreenBreak";
    /// Draw-mode words: the default, and the one a room change sets while the next room loads.
    static constexpr uint32_t DRAW_MODE_DEFAULT = 23;
    static constexpr uint32_t DRAW_MODE_LOADING = 12;
    static constexpr uint32_t CAPTURE_PARAM_DEFAULT = 25;
    /// The shared white colour (ARGB) the game flow gives its captures.
    static constexpr uint32_t WHITE = 0x00FFFFFF;

    /// On the shared temporary scene texture (no texture when it cannot be loaded).
    uCapture();
    /// On `texture` (a render-target texture resource; the unit takes a reference of its
    /// own); null gives a unit without texture.
    explicit uCapture(rTexture* texture);
    /// Drops a copy still waiting and the texture reference.
    ~uCapture() override;

    /// The render-target texture at `path` loaded at once, with the caller's reference;
    /// null (and a log line) without a resource system, or when it cannot be loaded or is
    /// no texture with a device texture.
    [[nodiscard]] static rTexture* loadTexture(const char* path);

    /// Requests the capture: the next frame's picture is copied into the texture. Without
    /// a renderer, a texture, or room in the renderer's queue the capture counts as taken at
    /// once. A second call while waiting changes nothing; after a capture it takes anew.
    void start();
    /// Started (capture requested).
    [[nodiscard]] bool isRequested() const { return mRequested; }
    /// The picture has been copied (or there was nothing to wait for); latched.
    [[nodiscard]] bool isCaptured();
    /// Requested and not captured yet.
    [[nodiscard]] bool isCapturing() { return mRequested && !isCaptured(); }

    /// Latches the captured flag once the renderer has recorded the copy.
    void move() override;
    /// Once captured: the texture over the whole screen in `mColor` (screen-space pass).
    void draw(cDraw* context) override;

    /// The texture resource (null without one), for the hub; no reference is added.
    [[nodiscard]] rTexture* getTexture() const { return mpTexture; }

    uint32_t mColor = WHITE;                          ///< ARGB; the colour the picture is drawn in
    /// The capture setting the flow gives (24 in mission 14's room 205). Kept for the screens
    /// that read it: the renderer takes its copies at one point of the frame, which this
    /// setting does not move.
    uint32_t mCaptureParam = CAPTURE_PARAM_DEFAULT;

private:
    rTexture* mpTexture = nullptr;
    bool mRequested = false;
    bool mCaptured = false;
};
