#pragma once
// The room defaults of one room ("scr\stNNN\etc\stNNN", extension "rdf"): the
// player's start (position, facing in degrees, camera facing), the player's and
// the enemies' shadow groups, a constant force, three sets of effect colour and
// intensity scales, the orbs' colour scale, the HDR mapping values and three
// default environment maps.
//
// The file is the object serialiser's binary form (tag 0) of the property lists
// below, so its counts and sizes are checked by the serialiser before anything
// is read; a file it refuses leaves the defaults. The room holds the resource for
// its lifetime and reads the members in place.

#include "engine/core/ZrObject.h"
#include "engine/core/ZrVector.h"
#include "engine/io/cResource.h"

#include <cstdint>

/// The player's part of the room defaults.
class cRoomDefaultPlayer : public ZrObject {
    ZR_DTI_DECLARE(cRoomDefaultPlayer)

    void createProperty(ZrPropertyList* list) override;
    /// Back to the defaults; false.
    virtual bool reset();

    bool mShadowCastOff = false;
    bool mShadowRecvOff = false;
    bool mShadowCastOff1 = true;
    bool mShadowRecvOff1 = true;
    bool mSetLight = false;
    ZrVector3 mLightMapScale{1.0f, 1.0f, 1.0f};
};

class cRoomDefaultData : public ZrObject {
    ZR_DTI_DECLARE(cRoomDefaultData)

    ~cRoomDefaultData() override;
    void createProperty(ZrPropertyList* list) override;
    /// Back to the defaults, except `mPlSetting`, which keeps its values; the environment
    /// maps are released first.
    virtual void reset();

    /// The force: a zero vector sets the power to 0 and keeps the direction; any other
    /// sets the power to its length and the direction to it divided by its length (itself
    /// when the length is below the float epsilon).
    void setForceVec(const ZrVector3& v);
    /// The direction as given (not normalised); the force becomes direction x power.
    void setForceDir(const ZrVector3& d);
    /// The force becomes direction x power.
    void setForcePower(float p);
    [[nodiscard]] const ZrVector3& getForceVec() const { return mForceVec; }
    [[nodiscard]] const ZrVector3& getForceDir() const { return mForceDir; }
    [[nodiscard]] float getForcePower() const { return mForcePower; }

    ZrVector3 mPlPos;
    float mPlAngY = 0.0f; ///< degrees
    float mCmrAngY = 0.0f;
    cRoomDefaultPlayer mPlSetting;
    bool mEnemyShadowCastOff = false;
    bool mEnemyShadowRecvOff = false;
    bool mEnemyShadowCastOff1 = true;
    bool mEnemyShadowRecvOff1 = true;
    ZrVector4 mPtclColorScale{1.0f, 1.0f, 1.0f, 1.0f};
    float mPtclIntensityScale = 1.0f;
    ZrVector4 mLightColorScale{1.0f, 1.0f, 1.0f, 1.0f};
    float mLightIntensityScale = 1.0f;
    ZrVector4 mPtclColorScale2{1.0f, 1.0f, 1.0f, 1.0f};
    float mPtclIntensityScale2 = 1.0f;
    ZrVector4 mLightColorScale2{1.0f, 1.0f, 1.0f, 1.0f};
    float mLightIntensityScale2 = 1.0f;
    ZrVector4 mPtclColorScale3{1.0f, 1.0f, 1.0f, 1.0f};
    float mPtclIntensityScale3 = 1.0f;
    ZrVector4 mLightColorScale3{1.0f, 1.0f, 1.0f, 1.0f};
    float mLightIntensityScale3 = 1.0f;
    ZrVector4 mOrbColorScale{1.0f, 1.0f, 1.0f, 1.0f};
    float mLDR2Curve = 0.01f;
    float mLDR2Range = 2.0f;
    /// Default environment maps; each holds one reference.
    cResource* mpDefaultEnvMap = nullptr;
    cResource* mpDefaultEnvMap2 = nullptr;
    cResource* mpDefaultEnvMap3 = nullptr;

private:
    ZrVector3 mForceVec;
    ZrVector3 mForceDir;
    float mForcePower = 0.0f;
};

class rRoomDefault : public cResource {
    ZR_DTI_DECLARE(rRoomDefault)

    rRoomDefault();
    ~rRoomDefault() override;

    static constexpr uint16_t DATA_VERSION = 0;

    void createProperty(ZrPropertyList* list) override;
    const char* getExtension() override { return "rdf"; }
    /// Reads the file into `mData`; false when the serialiser refuses it.
    bool load(ZrStream* stream) override;
    /// Writes nothing: false.
    bool save(ZrStream* stream) override;
    /// `mData` back to its defaults (the player setting kept).
    void clear() override;
    /// Writes the resource in the serialiser's form (the tools' and tests' writer).
    bool write(ZrStream* stream);

    cRoomDefaultData mData;
};
