#pragma once
// The scene system: the units that matter for drawing other units (lights,
// ambient lights, shadows, fogs, tone-map controls, grass winds and shadow
// lights) and the answers draw code asks of them per drawable.
//
// Unit pool. Such units attach themselves when created and detach when they
// end. Once a frame `move` sorts the pool by scene category (the category and
// order every unit reports through `cUnit::getDefaultParams`), so that each
// kind of unit forms one contiguous group, and keeps two dynamic trees
// (cDynamicBVHCollision) up to date: the light tree of local lights and the
// wind tree of local grass winds. The pool is a flat array of fixed capacity
// (2,048 as the game's main system creates it); a full pool refuses further
// units, counts them and prints the refusal.
//
// Within a category, units sort by order value (lower first) and then by the
// serial the pool gave them when they attached, so the same scene always
// yields the same groups and the same light lists, whatever the heap layout.
//
// Queries (sSceneLight.cpp: lights; sSceneSelect.cpp: fog, tone map, shadows,
// winds) walk one group of the last sort, or a tree; they run on the drawing
// threads after `move` of the frame and take no lock. `attach`, `detach` and
// every tree change take the system lock when the lock convention asks for it
// (cSystem.h). Texture settings are read by the texture loader (rTexture.h).
//
// One instance exists at most; `getInstance` is null before it is created.

#include "engine/app/cSystem.h"
#include "engine/geometry/cDynamicBVHCollision.h"
#include "engine/core/ZrGeomTypes.h"
#include "engine/core/ZrVector.h"

#include <cstdint>
#include <string>
#include <vector>

class cDraw;
class cResource;
class cUnit;
class uLight;
class uShadow;
class uGrassWind;
class rTexture;
namespace nDraw {
class InputLayout;
class Texture;
class VertexBuffer;
}

class sScene : public cSystem {
    ZR_DTI_DECLARE(sScene)

    /// Texture detail values.
    enum TextureDetail : int32_t {
        TEXDETAIL_HIGHEST = 0,
        TEXDETAIL_HIGH = 1,
        TEXDETAIL_MEDIUM = 2,
        TEXDETAIL_LOW = 3,
        TEXDETAIL_LOWEST = 4,
    };

    /// Scene categories: the group a pooled unit sorts into.
    enum Category : uint32_t {
        CATEGORY_LOCAL_LIGHT = 0,    ///< lights with bounds, kept in the light tree
        CATEGORY_GLOBAL_LIGHT = 1,
        CATEGORY_LIGHT_FACTOR = 2,   ///< reported by no unit yet
        CATEGORY_AMBIENT = 3,
        CATEGORY_SHADOW = 4,
        CATEGORY_FOG = 5,
        CATEGORY_TONE_MAP = 6,
        CATEGORY_LOCAL_WIND = 7,     ///< point and line winds, kept in the wind tree
        CATEGORY_WIND_DIRECTION = 8,
        CATEGORY_SHADOW_LIGHT = 9,
        CATEGORY_OTHER = 10,         ///< every other unit, and every unit not alive
        CATEGORY_NUM = 11,
    };

    static constexpr uint32_t DEFAULT_CAPACITY = 2048;
    /// Light slots of a draw, and the most winds a draw takes.
    static constexpr uint32_t LIGHT_SLOT_NUM = 8;
    static constexpr uint32_t WIND_MAX = 8;
    static constexpr uint32_t TREE_LIGHT = 0;
    static constexpr uint32_t TREE_WIND = 1;
    /// The margin of the geometry objects the trees are queried with.
    static constexpr float QUERY_MARGIN = 0.04f;

    /// The place of a light or wind in a tree: tree index in the low 4 bits of `mWord`,
    /// the tree node (null while not in a tree) and the pool serial of the unit.
    struct TreeEntry {
        uint32_t mWord = 0;
        cDynamicBVHCollision::Node* mpNode = nullptr;
        uint32_t mSerial = 0;
    };
    /// One pool entry: the unit and the serial it attached with.
    struct PoolEntry {
        cUnit* mpUnit = nullptr;
        uint32_t mSerial = 0;
    };
    /// One group of the last sort: its first pool index and unit count.
    struct Group {
        uint32_t mFirst = 0;
        uint32_t mNum = 0;
    };
    /// A value-name table entry (group names).
    struct NameEntry {
        const char* mpName;
        uint32_t mValue;
    };

    /// Publishes the instance, allocates a pool of `capacity` units (none when the
    /// allocation fails) and creates both trees.
    explicit sScene(uint32_t capacity = DEFAULT_CAPACITY);
    /// Resets the pool and trees and clears the instance.
    ~sScene() override;

    [[nodiscard]] static sScene* getInstance() { return spInstance; }

    /// "ShaderVariationReduction", "Objects" and "Test" groups.
    void createProperty(ZrPropertyList* list) override;

    // --- pool and trees -------------------------------------------------------------------

    /// Appends `unit` to the pool (null ignored). A full pool refuses it, counts the
    /// refusal and prints the pool message. Any thread.
    void attach(cUnit* unit);
    /// Takes the first entry of `unit` out of the pool; the last entry moves into its place.
    /// A unit not pooled changes nothing. Any thread.
    void detach(cUnit* unit);
    /// Sorts and groups the pool and brings the trees up to date. Game thread, once a frame.
    void move() override;
    /// Sorts and groups the pool, takes every local light and wind out of its tree, clears
    /// both trees, drops every joint-block reservation and empties the pool. Game thread.
    void reset();
    /// The purge step before a scene is loaded: `reset`.
    void clear() override { reset(); }
    /// Adds `offset` to every node of both trees (a world shift).
    void translate(const ZrVector3& offset);
    /// Inserts a local light (flag bit 14) with its bounding box into the light tree;
    /// true when inserted.
    bool insertLight(uLight* light, TreeEntry* entry);
    /// Inserts a point or line wind with its box into the wind tree; true when inserted.
    bool insertWind(uGrassWind* wind, TreeEntry* entry);
    /// Moves the node of `entry` to `box` unless its corners are unchanged.
    void updateTreeEntry(const ZrAABB& box, TreeEntry* entry);
    /// Takes the node of `entry` out of its tree (clearing an emptied tree) and zeroes it.
    void removeTreeEntry(TreeEntry* entry);

    [[nodiscard]] uint32_t getUnitNum() const { return mUnitNum; }
    [[nodiscard]] uint32_t getCapacity() const { return mCapacity; }
    [[nodiscard]] cUnit* getUnit(uint32_t index) const { return index < mUnitNum ? mpPool[index].mpUnit : nullptr; }
    [[nodiscard]] const Group& getGroup(uint32_t category) const { return mGroup[category < CATEGORY_NUM ? category : CATEGORY_OTHER]; }
    /// Units a full pool refused since construction.
    [[nodiscard]] uint32_t getRefusedNum() const { return mRefusedNum; }
    [[nodiscard]] cDynamicBVHCollision* getLightTree() const { return mpLightTree; }
    [[nodiscard]] cDynamicBVHCollision* getWindTree() const { return mpWindTree; }
    /// The category (0-10) and order (0-255) `unit` sorts by: 10 and 0 unless it is alive
    /// (state 1 or 2); categories above 10 count as 10, orders outside 0-255 are clamped.
    static void getCategory(cUnit* unit, uint32_t* category, uint32_t* order);
    /// True when the unit system draws `unit` this frame (false without a unit system).
    [[nodiscard]] static bool isDrawable(const cUnit* unit);

    /// Keeps `texture` (a reference added) as the environment cube resource, giving the
    /// previous one back; when it has a device texture, that texture (a reference added)
    /// replaces the environment cube texture, whose reference is given back.
    void setEnvCubeTexture(rTexture* texture);
    [[nodiscard]] rTexture* getEnvCubeResource() const { return mpEnvCubeResource; }

    /// "uLight::GROUP_0" to "uLight::GROUP_31", then a null name.
    virtual const NameEntry* getLightGroupNames();
    /// "uGrassWind::GROUP_0" to "uGrassWind::GROUP_7", then a null name.
    virtual const NameEntry* getWindGroupNames();

    // --- texture settings ------------------------------------------------------------------

    /// The "TextureDetail" setting for a texture; the name is not looked at.
    virtual int32_t getTextureDetail(const char* textureName);
    /// The "TextureMipLimite" setting for a texture (0 to 7: the smallest level kept is 2 to
    /// that power); the name is not looked at.
    virtual int32_t getTextureMipLimit(const char* textureName);

    // --- lights (sSceneLight.cpp) -----------------------------------------------------------

    /// Light slot parameters: two blocks of 8 slots of 12 float4 registers.
    static constexpr uint32_t SLOT_LIGHT_BLOCK = 537;
    static constexpr uint32_t SLOT_LIGHT_BLOCK2 = 538;
    static constexpr uint32_t LIGHT_SLOT_FLOATS = 48;
    static constexpr uint32_t SLOT_LIGHT_GROUP = 535;
    static constexpr uint32_t SLOT_LIGHT_RANGES = 709;
    static constexpr uint32_t SLOT_AMBIENT = 534;
    static constexpr uint32_t SLOT_SHADOW_AMOUNT = 807;
    static constexpr uint32_t SLOT_ENV_CUBE = 887;
    static constexpr uint32_t SLOT_APPROX_SWITCH = 1308;
    static constexpr uint32_t SLOT_APPROX_SWITCH_OFF = 1309;
    /// First parameters of the four per-slot texture tables (slots 0-7 follow).
    static constexpr uint32_t SLOT_LIGHT_TEX_A = 1330;
    static constexpr uint32_t SLOT_LIGHT_TEX_B = 848;
    static constexpr uint32_t SLOT_LIGHT_TEX_C = 856;
    static constexpr uint32_t SLOT_LIGHT_TEX_D = 1338;
    /// Floats of the ambient block.
    static constexpr uint32_t AMBIENT_FLOATS = 38;

    /// The 32-bit descriptor of light slot `slot` in parameter `param` (537 or 538): value
    /// type 1, 12 registers, float offset 48 x slot.
    [[nodiscard]] static constexpr uint32_t getLightSlotDesc(uint32_t param, uint32_t slot) {
        return param << 22 | (LIGHT_SLOT_FLOATS * slot) << 12 | 12u << 6 | 1u;
    }
    /// The light class (0-4) of technique key `key` for the light-loop ranges; -1 for none.
    [[nodiscard]] static int32_t getLightClass(uint32_t key);

    /// The lights that reach a drawable of bounding sphere `sphere` in scene mode
    /// `sceneMode` and light groups `groupMask`: global lights first, then local ones by
    /// priority. `list` holds at least `maxCount` + 1 entries; `maxCount` above 8 counts as
    /// 8. Returns the number written.
    uint32_t collectLights(uLight** list, uint32_t sceneMode, uint32_t groupMask, uint32_t maxCount,
                           const ZrSphere& sphere);
    /// Selects the lights of a drawable and fills the light slots of `context`.
    void applyLighting(cDraw* context, uint32_t groupMask, uint32_t maxCount, const ZrSphere& sphere);
    /// Writes (groupMask & 0xFF) / 255 into parameter 535 unless it holds that already.
    void setLightGroupParam(cDraw* context, uint32_t groupMask);
    /// Folds the lights that contribute approximately into the spherical-harmonic block
    /// (534) with the ambient light and writes 807, 887 and 1308. `flags` bit 0: gather
    /// lights and shadow lights; bit 2: bind the ambient environment cube.
    void applyApproximateLighting(cDraw* context, uint32_t groupMask, uint32_t flags, const ZrSphere& sphere);

    // --- fog, tone map, shadows, winds (sSceneSelect.cpp) ---------------------------------

    static constexpr uint32_t SLOT_TONE_MAP = 370;
    static constexpr uint32_t SLOT_TONE_MAP_SWITCH = 1038;
    static constexpr uint32_t SLOT_WIND_BLOCK = 521;
    static constexpr uint32_t SLOT_WIND_DIRECTION = 1188;
    static constexpr uint32_t SLOT_WIND_POINT = 1189;
    static constexpr uint32_t SLOT_WIND_LINE = 1190;
    static constexpr uint32_t SLOT_WIND_SWITCH = 1192;
    /// Floats of the wind block: counts, then 8 of A, B and C each.
    static constexpr uint32_t WIND_FLOATS = 100;

    /// The last drawable tone-map control of the context's branch kind applies itself;
    /// without one, parameters 370 (0.5, 2.0, 1.0, 1.0) and 1038 get their defaults.
    void applyToneMap(cDraw* context);
    /// The view parameters of a viewport: the tone map (the camera system calls this).
    virtual void applyViewUnit(cDraw* context);
    /// The last drawable fog of the branch kind and of a kind in `kindMask` applies
    /// itself; without one, parameters 1268, 1275 and 1248 get their defaults.
    virtual void applyPassUnit(cDraw* context, uint32_t kindMask);
    /// Applies the first drawable shadow of `kind` not bound to a light; false for none.
    bool applyShadowByKind(cDraw* context, uint32_t kind);
    /// Binds the four shadow slots: at most min(count0, 2) shadows of kind 0 into slots 0-1
    /// and min(count1, 2) of kind 1 into slots 2-3, lowest order first, of the shadows in
    /// `kindMask` that reach `drawable`; slots left over are cleared.
    void applyShadows(cDraw* context, uint32_t kindMask, uint32_t count0, uint32_t count1, const void* drawable);
    /// Clears the four shadow slots.
    void clearShadows(cDraw* context);
    /// The first drawable shadow bound to `light`, or null.
    [[nodiscard]] uShadow* findShadowFor(const uLight* light);
    /// True when more than one unbound drawable shadow exists of the kind that has more.
    [[nodiscard]] bool hasSeveralShadows();
    /// The winds that reach box `box`: directional winds first, then point winds, then the
    /// others from the end backwards. At most `maxCount` (8 at most). Returns the count.
    uint32_t collectWinds(uint32_t maxCount, const ZrAABB& box, uGrassWind** list, uint32_t kindMask,
                          uint32_t groupMask);
    /// Selects the winds of a swaying drawable and writes the wind block and switches.
    void applyWind(cDraw* context, uint32_t maxCount, const ZrAABB& box, uint32_t kindMask, uint32_t groupMask,
                   float freqScale, float dirScale, float localScale);

    // --- scene-wide textures and joint matrices (sSceneTexture.cpp) ---------------------

    /// The system textures, by index.
    enum SystemTexture : uint32_t {
        SYSTEX_WHITE = 0,
        SYSTEX_GREY = 1,
        SYSTEX_BLACK = 2,
        SYSTEX_FONT = 3,
        SYSTEX_NOISE = 4,
        SYSTEX_ENV_CUBE = 5,        ///< `mpEnvCubeTexture`
        SYSTEX_COMPARE = 6,
        SYSTEX_NORMAL_DECODE = 7,
        SYSTEX_DITHER = 8,
        SYSTEX_FACE_COLOR_CUBE = 9,
        SYSTEX_FACE_INDEX_CUBE = 10,
        SYSTEX_FACE_COORD_CUBE = 11,
        SYSTEX_DETAIL_FONT = 12,
        SYSTEX_NUM = 13,
    };
    /// Joint-matrix texture: 64 rows of 32 blocks of 8 joints (4x3 matrices, three RGBA32F
    /// texels a joint; 384 bytes a block).
    static constexpr uint32_t JOINT_ROW_NUM = 64;
    static constexpr uint32_t JOINT_BLOCK_NUM = 32;
    static constexpr uint32_t JOINT_BLOCK_BYTES = 384;
    static constexpr uint32_t JOINT_TEXTURE_WIDTH = 768;
    /// The joint block handle of no block: every joint operation ignores it.
    static constexpr uint32_t JOINT_NONE = 0xFFFFFFFFu;
    /// Roles of the three joint-matrix textures, which rotate every frame.
    enum JointRole : uint32_t { JOINT_CURRENT = 0, JOINT_PREVIOUS = 1, JOINT_SPARE = 2, JOINT_ROLE_NUM = 3 };
    static constexpr uint32_t SLOT_SCENE_TEST = 367;
    static constexpr uint32_t SLOT_SCENE_WORD = 588;
    static constexpr uint32_t SLOT_TEST_TEXTURE = 820;
    static constexpr uint32_t SLOT_SRGB_SWITCH = 1024;
    static constexpr uint32_t SLOT_JOINT_TEXTURE = 846;
    static constexpr uint32_t SLOT_JOINT_TEXTURE_PREV = 847;
    static constexpr uint32_t SLOT_JOINT_COORD = 530;
    static constexpr uint32_t SLOT_JOINT_RUN = 531;
    static constexpr uint32_t SLOT_JOINT_RUN_PREV = 532;
    static constexpr uint32_t SLOT_JOINT_RUN2 = 533;

    /// Builds the system textures: the file ones through the resource system (a missing
    /// file leaves its own member empty and prints for the font and the cube), the others
    /// generated.
    void initSysTexture();
    /// Puts `texture` (a reference added) in place of system texture `index` (0-12), whose
    /// reference is given back. Null textures and indices past the table are ignored.
    void setSystemTexture(nDraw::Texture* texture, uint32_t index);
    [[nodiscard]] nDraw::Texture* getSystemTexture(uint32_t index) const;
    /// The debug font the tools draw text with ("system\\texture\\detail_sysfont_AM_NOMIP":
    /// 16 x 32-texel glyphs, 16 a row from the space): the resource `initSysTexture` loaded,
    /// not a reference of its own; null until then, when the load failed and after release.
    cResource* mpSysFontTexture = nullptr;
    /// Reserves a run of (jointCount + 7) / 8 blocks in one row, the first place in row
    /// order; the handle (count << 24 | first block << 12 | row), or `JOINT_NONE`. Any thread.
    uint32_t allocJointBlock(uint32_t jointCount);
    /// Gives a run back. Any thread.
    void freeJointBlock(uint32_t handle);
    /// The write address of a run in this frame's mapped joint texture: null without a
    /// mapping, for `JOINT_NONE`, or when the run was handed out already this frame.
    [[nodiscard]] uint8_t* mapJointBlock(uint32_t handle);
    /// Binds the joint textures and the run's coordinates (and addresses) to `context`.
    void bindJointTexture(cDraw* context, uint32_t handle);
    /// Frame hooks of the renderer: clear the written mask; rotate and map; blend and unmap.
    virtual void clearJointWriteMask();
    virtual void beginJointFrame();
    virtual void endJointFrame();
    /// Writes the scene-wide parameters into the frame's main draw context.
    virtual void applySceneParams(cDraw* context);
    [[nodiscard]] nDraw::Texture* getJointTexture(uint32_t role) const {
        return role < JOINT_ROLE_NUM ? mpJointTexture[role] : nullptr;
    }
    [[nodiscard]] uint32_t getJointReserveMask(uint32_t row) const { return row < JOINT_ROW_NUM ? mJointReserve[row] : 0; }
    [[nodiscard]] uint8_t* getJointMapped() const { return mpJointMapped; }
    [[nodiscard]] uint8_t* getJointPrevMapped() const { return mpJointPrevMapped; }

    /// The stock full-screen quad: 4 vertices of 24 bytes (x, y, z floats, colour word, u, v
    /// floats) as a triangle strip from the top left; null when it could not be created.
    [[nodiscard]] nDraw::VertexBuffer* getQuad() const { return mpQuad; }
    /// The index ramp: 4,096 floats 0 to 4095 in a 16,384-byte buffer (null on failure).
    [[nodiscard]] nDraw::VertexBuffer* getIndexRamp() const { return mpIndexRamp; }
    /// Builds the index ramp buffer; null when it could not be created.
    static nDraw::VertexBuffer* createIndexRamp();
    /// The quad's 96 bytes.
    static void makeQuadVertices(uint8_t* out);

    // --- stock meshes (scene/sSceneMesh.cpp) ------------------------------------------------

    /// The shader database's stock vertex format of the meshes: the input-layout object at
    /// this index, its elements filled by their names.
    static constexpr uint32_t STOCK_LAYOUT_OBJECT = 101;
    /// A vertex format with the names of its elements (the layout's element numbers index
    /// them); what the mesh builders fill.
    struct MeshLayout {
        const nDraw::InputLayout* mpLayout = nullptr;
        const std::string* mpNames = nullptr;
        uint32_t mNameNum = 0;
    };
    /// Vertices of the unit geodesic sphere subdivided `level` times from the octahedron (8 x
    /// 4^level independent triangles) in `layout`, every element filled by its name, or only
    /// "Position" with `positionOnly`. Empty without a layout or for a level above 6.
    static std::vector<uint8_t> makeSphereVertices(uint32_t level, const MeshLayout& layout, bool positionOnly);
    /// Vertices of the cube from -1 to 1 subdivided `level` times through its edge midpoints
    /// (12 x 4^level triangles), normals from the triangles. Empty as above.
    static std::vector<uint8_t> makeBoxVertices(uint32_t level, const MeshLayout& layout);
    /// The meshes as vertex buffers: null without a layout or when the buffer cannot be made.
    static nDraw::VertexBuffer* createSphereMesh(uint32_t level, const MeshLayout& layout);
    static nDraw::VertexBuffer* createBoxMesh(uint32_t level, const MeshLayout& layout);
    static nDraw::VertexBuffer* createPositionSphereMesh(uint32_t level, const MeshLayout& layout);
    /// The stock vertex format of the shader system's database (no layout without one).
    [[nodiscard]] static MeshLayout getStockLayout();
    /// Sphere meshes of detail 3 and 2, the box mesh and the plain sphere; null when not made.
    [[nodiscard]] nDraw::VertexBuffer* getSphereMesh(uint32_t detail) const {
        return detail == 3 ? mpSphereMesh[0] : detail == 2 ? mpSphereMesh[1] : nullptr;
    }
    [[nodiscard]] nDraw::VertexBuffer* getBoxMesh() const { return mpBoxMesh; }
    [[nodiscard]] nDraw::VertexBuffer* getPositionSphereMesh() const { return mpPositionSphereMesh; }

    /// Texel data of the generated system textures (32-bit words, lowest byte red; RG16
    /// texels with red in the low half).
    static void makeNormalDecodeTexels(uint32_t* out);   ///< 256 x 256
    static void makeNoiseTexels(uint32_t* out);          ///< 32 x 32
    static void makeDitherTexels(uint32_t* out);         ///< 4 x 4
    static void makeFaceIndexTexels(uint32_t* out);      ///< six 1 x 1 faces
    static void makeFaceCoordTexels(uint32_t* out);      ///< six 64 x 64 faces

    // --- parameter helpers ------------------------------------------------------------------

    /// A new constant block for parameter `slot` of `context` in its command memory, at least
    /// `minWords` words (and the slot's declared size) rounded up to 16 bytes, holding the
    /// slot's defaults; bound to the slot with its current key. Null when memory is exhausted.
    static float* allocParamBlock(cDraw* context, uint32_t slot, uint32_t minWords);
    /// Binds {value, key} unless the slot holds them already.
    static void setParamIfChanged(cDraw* context, uint32_t slot, uintptr_t value, uint32_t key);
    /// Binds the default value of slot `from` under `key` into `slot`.
    static void setParamDefault(cDraw* context, uint32_t slot, uint32_t from, uint32_t key);

    // --- settings ------------------------------------------------------------------------------

    int32_t TextureDetail = TEXDETAIL_HIGHEST;
    int32_t TextureMipLimite = 1;
    bool mShowLightTree = false;
    bool mShowWindTree = false;
    int32_t mDebugView = -1;
    bool mWireFrame = false;
    int32_t mUberWindThreshold = 8;
    bool mUseApproximateLighting = false;
    bool mUseBruteForceLighting = false;
    ZrVector4 mTestParam;
    ZrVector3 mTestPosition;
    ZrVector3 mTestDirection{0, 1, 0};
    ZrVector4 mTestColor{1, 1, 1, 1};
    ZrVector4 mDummyColor{0.1f, 0.8f, 0.1f, 1.0f};
    float mTestType = 0;
    rTexture* mpTestTexture = nullptr;
    bool mUseBVH = true;
    /// The scene's environment cube texture (bound when no ambient light has one).
    nDraw::Texture* mpEnvCubeTexture = nullptr;
    /// The renderer values the ambient block carries: the deferred lighting's diffuse
    /// luminance threshold and the two per-frame lighting values (float 36 is one over the
    /// first, float 37 the second).
    float mDiffuseLuminanceThreshold = 0.125f;
    float mFrameLighting[2] = {1.0f, 1.0f};
    /// Whether forward drawing is forced (no second light block).
    bool mForcedForwardRendering = false;

private:
    static sScene* spInstance;

    /// The sort of `move` and `reset` and the rebuild of the group table.
    void sortAndGroup();
    /// The wind selection of `collectWinds` (`byClass`: directions and points known by
    /// their class) and `applyWind` (by their kind word).
    uint32_t selectWinds(uint32_t maxCount, const ZrAABB& box, uGrassWind** list, uint32_t kindMask,
                         uint32_t groupMask, bool byClass, uint32_t* dirCount, uint32_t* pointCount);
    /// The three joint-matrix textures (constructor) and the release of every scene-wide
    /// texture (destructor).
    void createJointTextures();
    void createStockBuffers();
    void releaseSceneResources();
    /// The serial `unit` attached with, or 0 when it is not pooled.
    [[nodiscard]] uint32_t findSerial(const cUnit* unit) const;

    /// The environment cube resource, and whether `mpEnvCubeTexture` holds a reference
    /// (taken by `setEnvCubeTexture`).
    rTexture* mpEnvCubeResource = nullptr;
    bool mbEnvCubeHeld = false;

    nDraw::Texture* mpSysTexture[SYSTEX_NUM] = {};   ///< index 5 unused: the cube is `mpEnvCubeTexture`
    rTexture* mpSysTextureResource[3] = {};          ///< font, compare, detail font
    nDraw::Texture* mpJointTexture[JOINT_ROLE_NUM] = {};
    nDraw::VertexBuffer* mpQuad = nullptr;
    nDraw::VertexBuffer* mpIndexRamp = nullptr;
    nDraw::VertexBuffer* mpSphereMesh[2] = {};
    nDraw::VertexBuffer* mpBoxMesh = nullptr;
    nDraw::VertexBuffer* mpPositionSphereMesh = nullptr;
    uint32_t mJointReserve[JOINT_ROW_NUM] = {};
    uint32_t mJointWritten[JOINT_ROW_NUM] = {};
    uint8_t* mpJointMapped = nullptr;
    uint32_t mJointPitch = 0;
    uint8_t* mpJointPrevMapped = nullptr;

    PoolEntry* mpPool = nullptr;
    uint32_t mUnitNum = 0;
    uint32_t mCapacity = 0;
    uint32_t mNextSerial = 1;
    uint32_t mRefusedNum = 0;
    Group mGroup[CATEGORY_NUM];
    cDynamicBVHCollision* mpLightTree = nullptr;
    cDynamicBVHCollision* mpWindTree = nullptr;
};
