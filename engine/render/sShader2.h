#pragma once
// The shader system: turns a request to draw one pass of a technique with the
// current settings into a compiled shader.
//
// It binds the shader object database (`rShader2`) once: every object gets a
// default slot in the object table that draw contexts start each frame from
// (`getParamDefault`), an entry in the object index (name hash, dependencies)
// and, for constant buffers, a device buffer. From a technique pass, a draw
// context's table, four vertex-stream layouts and the target encoding it
// computes a 64-bit shader key (`calcShaderKey`) and looks the key up in the
// packages: root, area, then common 0 to 3. Nothing is compiled at run time:
// a key no package holds is printed once as a "[SHADERKEY]" line and the draw
// is refused.
//
//   const ShaderEntry* e = shaders->getShader(technique, pass, table, layouts, encoding, 0);
//   if (!e) { ...the draw is dropped... }
//
// Threads: `getShader` may run on every recording thread at once. Packages are
// searched without a lock (they change only between frames); the shader list
// of reported keys is appended to under the system lock. The database, the
// object index and the reference-function list change only in `bindObjects`.
//
// Fixed tables: 256 key words per key and 8,192 shader-list records. A key
// whose words would not fit (or whose function tree loops) is refused: no
// shader, counted, printed once. A full shader list takes no more records:
// counted, printed once, and further missing keys are not printed.

#include "engine/app/cSystem.h"
#include "engine/core/ZrColor.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class cArea;
class cDraw;
class rShader2;
class rShaderCache;
class rShaderPackage;
class ZrGpuBuffer;
class ZrGpuDevice;
class ZrGpuInputLayout;
class ZrGpuObject;
class ZrGpuShader;
struct ShaderEntry;
struct ShaderKeyDesc;

class sShader2 : public cSystem {
    ZR_DTI_DECLARE(sShader2)

    /// Slots of the default parameter table.
    static constexpr uint32_t PARAM_SLOT_NUM = 8192;
    /// Words one key is computed from.
    static constexpr uint32_t KEY_WORD_NUM = 256;
    /// Records of the shader list.
    static constexpr uint32_t SHADER_LIST_NUM = 8192;
    /// Low key words known to be shared by different keys across packages.
    static constexpr uint32_t CONFLICT_NUM = 1024;
    /// Package slots, in the order they are searched.
    enum PackageSlot : uint32_t {
        PACKAGE_ROOT = 0,
        PACKAGE_AREA = 1,
        PACKAGE_COMMON = 2, ///< common packages 0 to 3 in slots 2 to 5
        PACKAGE_NUM = 6,
    };
    /// Output encodings (the function objects "FOutputEncode...").
    static constexpr uint32_t OUTPUT_ENCODING_NUM = 14;
    /// The technique that draws picked shaders in their colour, one pass per colour.
    static constexpr uint32_t PICKER_TECHNIQUE_INDEX = 2911;
    static constexpr uint32_t PICKER_TECHNIQUE_ID = 0x48a50b5f;
    /// The constant buffer the picker colours are written into.
    static constexpr uint32_t PICKER_CONSTANT_SLOT = 368;
    /// Kind word of a shader-list record: kind 5, bit 16 a key reported missing, bit 31 an
    /// area technique.
    static constexpr uint32_t LIST_KIND = 5;
    static constexpr uint32_t LIST_MISSING = 0x10000;
    static constexpr uint32_t LIST_AREA = 0x80000000u;

    /// One parameter: its value (a pointer to a view, a state object, an object of the
    /// database or a 16-byte aligned constant block, or a plain word) and its key, the data
    /// word (for a function slot ((slotHash ^ selectedHash) << 12) | selectedIndex; for a
    /// parameter the option value, 0 default).
    struct Param {
        uintptr_t mValue = 0;
        uint32_t mKey = 0;
        bool operator==(const Param& o) const { return mValue == o.mValue && mKey == o.mKey; }
    };
    /// What a parameter slot's constant block is: its size in 32-bit words and its default
    /// contents (null: zeros).
    struct ParamDesc {
        uint16_t mSize = 0;
        const uint32_t* mpDefault = nullptr;
    };
    /// A record of the shader list.
    struct ListRecord {
        const ShaderEntry* mpShader = nullptr;
        uint32_t mKind = 0;
        uint32_t mKeyLow = 0;
        uint32_t mKeyHigh = 0;
    };
    /// A function slot that the reference shaders bind to another function.
    struct ReferenceFunction {
        uint32_t mIndex = 0;    ///< the slot (the referenced function)
        uintptr_t mValue = 0;   ///< the reference function's default value
        uint32_t mData = 0;     ///< ((referenceHash ^ referencedHash) << 12) | referenceIndex
    };

    /// The bare system: publishes the instance and copies the renderer's sRGB switch (false
    /// without one); no database and no packages (tests and tools bind their own).
    sShader2();
    /// Starts the system: loads the database at `databasePath` (null: the path
    /// "system\\shader\\ShaderPackage") through the resource system and binds it, then, with `loadRoot`, the
    /// root package. Missing data does not stop the program: a database that cannot be
    /// loaded prints "Shader compile failed. %s" and leaves the system without objects; a
    /// missing root package prints "sShader2: Root shader package is not loaded.".
    sShader2(const char* databasePath, bool loadRoot);
    /// Releases the packages it holds, every compiled shader and device object, and the
    /// database it loaded.
    ~sShader2() override;

    /// Per frame (game thread): the newest live area, once initialised, names the area
    /// package (`changeArea`).
    void move() override;

    [[nodiscard]] static sShader2* getInstance() { return spInstance; }

    /// Queues one shader for creation. Any thread.
    void queueShader() { mQueuedNum.fetch_add(1); }
    /// Counts one queued shader as created; once every queued one is, both counters
    /// return to 0. Any thread.
    void finishShader();

    [[nodiscard]] uint32_t getProcessedNum() const { return mProcessedNum.load(); }
    [[nodiscard]] uint32_t getQueuedNum() const { return mQueuedNum.load(); }
    /// The renderer's sRGB switch as it was when this system started.
    [[nodiscard]] bool isSRGBEnable() const { return mbSRGBEnable; }

    // --- the database and its objects (game thread, between frames) ---------------------

    /// Binds `database` (not owned; it must outlive the binding): the default table, the
    /// constant buffers, the object index, the output encodings and the reference
    /// functions. Null unbinds. Two objects with one name hash end the program.
    void bindObjects(rShader2* database);
    [[nodiscard]] rShader2* getDatabase() const { return mpDatabase; }
    /// Objects bound (the table's length); 0 without a database.
    [[nodiscard]] uint32_t getObjectNum() const { return mObjectNum; }
    /// The id of object `index`: index | (name hash << 12); 0 for no object.
    [[nodiscard]] uint32_t getObjectId(uint32_t index) const;
    /// The current id of the object whose name hash is bits 12-31 of `id`, or 0.
    [[nodiscard]] uint32_t findObject(uint32_t id) const;
    /// The id of the first object named `name` (byte for byte), or 0.
    [[nodiscard]] uint32_t findObjectByName(const char* name) const;
    /// The 20-bit name hash of object `index` (0 out of range).
    [[nodiscard]] uint32_t getObjectHash(uint32_t index) const;
    /// Index of the function object of output encoding `encoding` (0-13), 0 when none.
    [[nodiscard]] uint32_t getOutputEncoding(uint32_t encoding) const {
        return encoding < OUTPUT_ENCODING_NUM ? mOutputEncoding[encoding] : 0;
    }
    [[nodiscard]] const std::vector<ReferenceFunction>& getReferenceFunctions() const { return mReference; }
    /// The device buffer of constant-buffer object `index`, or null.
    [[nodiscard]] ZrGpuBuffer* getConstantBuffer(uint32_t index) const;

    // --- keys and selection (any recording thread) --------------------------------------

    /// The low word of the key of a pass whose vertex and pixel programs are `program[0]`
    /// and `program[1]`, under the object table `table` (`getObjectNum` slots), the four
    /// stream layouts and the target encoding; the high word goes to `high` when given.
    /// A key that does not fit the key-word table answers 0 (and 0 in `high`).
    [[nodiscard]] uint32_t calcShaderKey(const uint32_t program[2], const Param* table, const uint32_t layout[4],
                                         uint32_t encoding, uint32_t* high) const;
    /// The compiled shader of pass `pass` of technique `technique` under `table`, or null
    /// (no technique, a pass it lacks, a key no package holds). `table` is changed while
    /// the reference functions are tried and is put back before the call returns.
    [[nodiscard]] const ShaderEntry* getShader(uint32_t technique, uint32_t pass, Param* table,
                                               const uint32_t layout[4], uint32_t encoding, uint32_t fallback);
    /// The packages' shader for the whole key (root, area, then common 0 to 3), or null.
    [[nodiscard]] const ShaderEntry* findShader64(uint32_t keyLow, uint32_t keyHigh) const;
    /// The same by the low word alone; null at once for a low word of the conflict list.
    [[nodiscard]] const ShaderEntry* findShader32(uint32_t keyLow) const;
    /// The "[SHADERKEY]" text of a pass's key: where it belongs, the key, the technique
    /// and pass, the layouts, the encoding and every slot the key depends on.
    [[nodiscard]] std::string formatShaderKey(uint32_t technique, uint32_t pass, const Param* table,
                                              const uint32_t layout[4], uint32_t encoding,
                                              const char* area = nullptr) const;

    // --- key descriptions of shader cache files ------------------------------------------

    /// Checks a remapped description against the bound database: its layouts name objects
    /// with a default value, its technique is one and has the pass, and the key of the pass
    /// under the default table with the description's entries applied is the stored key.
    /// False with the reason printed.
    [[nodiscard]] bool verifyKeyDesc(const ShaderKeyDesc& desc) const;
    /// The five words of the version digest of the objects the description depends on, for
    /// platform `platform`. False (words 0) when the version lists nest too deep.
    [[nodiscard]] bool calcVersionDigest(const ShaderKeyDesc& desc, uint32_t out[5], uint32_t platform) const;
    /// The "[SHADERKEY]" text of a description, with `area` as the area part.
    [[nodiscard]] std::string formatKeyDesc(const ShaderKeyDesc& desc, const char* area) const;

    // --- packages and lists (game thread, between frames) -------------------------------

    /// Puts `package` (not owned) into slot `slot` (`PackageSlot`); null empties it.
    void setPackage(uint32_t slot, rShaderPackage* package);
    [[nodiscard]] rShaderPackage* getPackage(uint32_t slot) const { return slot < PACKAGE_NUM ? mpPackage[slot] : nullptr; }
    /// Loads package "sc\\<platform>\\<name>" (null: "root") from its archive
    /// "sa\\<platform>\\<name>": null, with nothing requested, when the archive's file does
    /// not exist or there is no resource system; null when the package fails to load.
    /// Otherwise the package with one reference for the caller (the archive's is given back).
    [[nodiscard]] rShaderPackage* loadPackage(const char* name);
    /// Makes the package named by the area's shader archive name the area package, unless
    /// that name is the current one. The frame in flight is finished and purged first; the
    /// compiled shaders and device objects of area techniques are released, then the old
    /// package; the conflict scan runs after the new one is in.
    void changeArea(cArea* area);
    /// The cache file path of a key: "sc\\<platform>\\<area or root>\\<high><low>".
    [[nodiscard]] static std::string makeDynamicPath(const char* area, uint32_t keyHigh, uint32_t keyLow);
    /// Enters a low key word that different keys share; false when the list is full
    /// (counted, printed once).
    bool addConflictKey(uint32_t keyLow);
    /// Installs common package `slot` (0-3; null empties it), taking one reference of it and
    /// giving back the one held for the old package. The same package again changes
    /// nothing; otherwise the frame in flight is finished and purged first, and the conflict
    /// scan runs after.
    void setCommonPackage(rShaderPackage* package, uint32_t slot);
    /// The conflict scan over the loaded packages: a key of one package whose low word
    /// another package answers is a duplicate when both compiled shaders are equal
    /// (`mDuplicatedShader`), else a conflict that is printed; low words that cannot be
    /// searched alone go to the conflict list.
    void checkHashConflicts();
    /// Low words refused because the conflict list was full.
    [[nodiscard]] uint32_t getConflictOverflowNum() const { return mConflictOverflowNum; }
    [[nodiscard]] uint32_t getConflictNum() const { return static_cast<uint32_t>(mConflict.size()); }
    // --- compiled shaders and the device-object cache (under the system lock) ----------

    /// Records of the device-object cache.
    static constexpr uint32_t DEVICE_CACHE_NUM = 8192;
    /// Binding words one stage's reflection may give.
    static constexpr uint32_t BINDING_NUM = 512;
    /// Kinds of device-object cache records (bit 31 of the kind word: an area object).
    enum CacheKind : uint32_t { CACHE_VERTEX = 1, CACHE_PIXEL = 2, CACHE_GEOMETRY = 3, CACHE_INPUT_LAYOUT = 4 };
    /// A stage record: byte-code size in bits 10-31 of the first word (0: no program), the
    /// program's identity hash, the byte code (our device's shader blob).
    struct StageRecord {
        uint32_t mSizeWord = 0;
        uint32_t mHash = 0;
        const uint8_t* mpCode = nullptr;
        [[nodiscard]] uint32_t getSize() const { return mSizeWord >> 10; }
    };
    /// A record of the device-object cache.
    struct CacheRecord {
        ZrGpuObject* mpObject = nullptr;
        uint32_t mKind = 0;
        uint32_t mHash = 0;
    };
    /// The device shader of a stage record through the cache: one with the same identity
    /// and area flag is shared, else one is made and entered. Null for no byte code, a
    /// failed creation, or a full cache (refused, counted, printed once).
    [[nodiscard]] ZrGpuShader* getStageShader(uint32_t kind, const StageRecord& record, bool area);
    /// Reflects one stage's blob: every constant buffer, sampler and texture it binds is
    /// entered once in `objects` (by name among the database's objects) and, samplers, then
    /// textures, then constant buffers, given a binding word (list position, object index,
    /// bind point) in `bindings`; the count word (total, samplers, textures, buffers) goes
    /// to `count`. For the pixel stage the discard, depth and target bits go to `flags`.
    /// False for byte code that is not a readable blob, or past `BINDING_NUM` words.
    bool reflectStage(const StageRecord& record, uint32_t stage, std::vector<uint32_t>& objects,
                      std::vector<uint32_t>& bindings, uint32_t* count, uint32_t* flags);
    /// The layout part of a compiled shader: four input-layout ids (streams 0-3, 0 none) and
    /// the layout word that starts the identity of the layout made for it.
    struct LayoutRecord {
        uint32_t mLayout[4] = {};
        uint32_t mWord = 0;
    };
    /// Builds the compiled shader of a key from its stage records (shaders shared through
    /// the cache) and, when given, its layout record (the input layout shared through the
    /// cache too), and enters it in the shader list (kind 5, bit 31 the area flag). Null
    /// when a stage cannot be reflected or the list is full.
    const ShaderEntry* createShader(uint32_t keyLow, uint32_t keyHigh, const StageRecord& vertex,
                                    const StageRecord& geometry, const StageRecord& pixel, bool area,
                                    const LayoutRecord* layout = nullptr);
    /// A new device input layout from the vertex formats in the default slots of the four
    /// layout ids (streams 0-3, 0 none): every element gets its stream as input slot and the
    /// semantic of its running position over all streams ("POSITION", "NORMAL", "TANGENT",
    /// "BINORMAL", "TEXCOORD" 0-11; 16 at most, more are refused and counted). Null for no
    /// element, an id whose slot holds no input layout, or a failed creation (reported through
    /// `sRender::checkResult`). The caller owns the result. Any thread; the cache is not
    /// touched. The vertex record is the program the layout is made for (our device does not
    /// match layouts against programs).
    [[nodiscard]] ZrGpuInputLayout* createInputLayout(const uint32_t layout[4], const StageRecord& vertex) const;
    /// The device input layout of a layout record through the cache: its identity is the
    /// CRC-32 of the vertex program's identity started from the layout word (the ids are not
    /// part of it), with the area flag; one is made and entered when absent. Under the lock.
    [[nodiscard]] ZrGpuInputLayout* getInputLayout(const LayoutRecord& layout, const StageRecord& vertex, bool area);
    [[nodiscard]] uint32_t getDeviceCacheNum() const { return static_cast<uint32_t>(mDeviceCache.size()); }
    [[nodiscard]] uint32_t getDeviceCacheOverflowNum() const { return mDeviceCacheOverflowNum; }
    /// Input elements left out because a layout's streams held more than 16.
    [[nodiscard]] uint32_t getInputElementOverflowNum() const { return mInputElementOverflowNum.load(); }
    /// Releases a record's object by kind (a device object for kinds 1-4, a compiled shader
    /// for kind 5) and clears it, keeping bit 31 of the kind word.
    void releaseHolder(CacheRecord& record);
    void releaseHolder(ListRecord& record);

    /// "ClearShader": deletes the shader cache files of this platform, the tree
    /// "<mShaderCacheFolder>/sc/<platform>", and forgets the shader list. The folder must be
    /// an absolute path of a folder that is not the root, and no element of the tree's path
    /// may be a link; otherwise nothing is deleted (printed). Links inside the tree are
    /// removed, never followed. Nothing at all while the rendering thread executes a frame.
    /// False when nothing was deleted.
    bool clearShader();
    /// The resource system's cache folder that "ClearShader" empties ("" until set: then
    /// "ClearShader" deletes nothing).
    std::string mShaderCacheFolder;
    [[nodiscard]] uint32_t getShaderListNum();
    [[nodiscard]] ListRecord getShaderListRecord(uint32_t i);
    /// Shader-list records refused because the list was full, and keys refused because
    /// their words did not fit.
    [[nodiscard]] uint32_t getListOverflowNum() const { return mListOverflowNum.load(); }
    [[nodiscard]] uint32_t getKeyOverflowNum() const { return mKeyOverflowNum.load(); }

    /// The platform id: the render system's, 4 without one.
    [[nodiscard]] uint32_t getPlatform() const;
    /// The name of platform `id` (-1: the current one): "DX9", "DX10", ... "Undefined".
    [[nodiscard]] static const char* getPlatformName(int32_t id);

    /// Switching it on or off forgets the shader list.
    void setDynamicShaderLoading(bool on);
    [[nodiscard]] bool isDynamicShaderLoading() const { return mbDynamicShaderLoading; }

    /// The settings, in this order: "ClearShader", "mpShader", "mShaderNum", "mCacheNum",
    /// "mDynamicShaderLoading", the
    /// "Debug" group (trace switches, "mUseReferenceShader", "mConflictSIDNum",
    /// "mDuplicatedShader") and the "ShaderPicker" page (picked keys, the dynamic picker
    /// and the colours).
    void createProperty(ZrPropertyList* list) override;
    /// Writes the four picker colours and the dynamic picker colour (bytes / 255) into a new
    /// block of the picker constant buffer in `draw`'s command memory and binds it there.
    void writePickerConstants(cDraw* draw);
    /// Picks record `index` of the shader list (-1: 0; clamped to the list) as the key drawn
    /// in the dynamic picker colour; with `mDynamicShaderPickerCurrentSegmentOnly` the
    /// nearest area shader in the direction of the step, once around the list at most.
    void setDynamicShaderPickerIndex(uint32_t index);
    [[nodiscard]] uint32_t getDynamicShaderPickerIndex() const { return mDynamicShaderPickerIndex; }

    /// Prefer the reference functions of the database when they have a shader (default on).
    bool mUseReferenceShader = true;
    /// The picker: keys drawn in colours 0-3, and the dynamically picked key (colour 4).
    bool mEnableShaderPicker = false;
    uint64_t mShaderPickId[4] = {};
    uint64_t mDynamicShaderPickId = 0;
    bool mDynamicShaderPickerCurrentSegmentOnly = false;
    std::string mDynamicShaderPickSegment = "root";
    uint32_t mShaderPickerIndex = 0; ///< kept for the property editor; nothing reads it
    ZrColor mShaderPickerColor[4];
    ZrColor mDynamicShaderPickerColor;
    /// Trace switches of the shader tools; nothing here reads them.
    bool mTraceHLSLCode = false, mTracePreHLSLCode = false, mTracePreAssemblyCode = false;
    /// Identical shaders found in more than one package.
    uint32_t mDuplicatedShader = 0;
    /// The area package's name ("root" stands for shaders outside it).
    std::string mAreaName;
    /// The 256 parameter handles the clip modes select slot 1080 from (0: none).
    uint32_t mClipHandle[256] = {};

    /// The parameter tables draw contexts start every frame from: `getParamNum` slots of
    /// descriptors and defaults. The database loader fills them; `setParamTables` makes
    /// them `n` slots (at most `PARAM_SLOT_NUM`) of zero defaults and empty descriptors.
    void setParamTables(uint32_t n);
    [[nodiscard]] uint32_t getParamNum() const { return static_cast<uint32_t>(mParamDefault.size()); }
    [[nodiscard]] const Param* getParamDefault() const { return mParamDefault.data(); }
    [[nodiscard]] const ParamDesc* getParamDesc() const { return mParamDesc.data(); }
    std::vector<Param> mParamDefault;
    std::vector<ParamDesc> mParamDesc;

    /// The handles linked to one parameter slot: bits 20-25 of `mWord` count them.
    struct ParamLink {
        uint32_t mWord = 0;
        const uint32_t* mpHandle = nullptr;
        [[nodiscard]] uint32_t getCount() const { return (mWord >> 20) & 0x3F; }
    };
    /// The link table, one entry per parameter slot (`getParamNum`; none linked after
    /// `setParamTables`).
    [[nodiscard]] const ParamLink* getParamLink() const { return mParamLink.data(); }
    std::vector<ParamLink> mParamLink;

private:
    struct IndexEntry {
        uint32_t mHash = 0;          ///< 20-bit name hash
        uint16_t mFunctionNum = 0;   ///< function dependencies
        uint16_t mOtherNum = 0;      ///< other dependencies, after them in the list
        uint32_t mDepStart = 0;      ///< first dependency in `mDependency`
    };
    struct KeyWords;

    void releaseObjects();
    /// The default table with the description's entries applied.
    void applyKeyDesc(const ShaderKeyDesc& desc, std::vector<Param>& table) const;
    void buildObjectIndex();
    /// Collects the key words of pass `pass`; false when they do not fit.
    bool collectPassWords(KeyWords& words, const uint32_t program[2], const Param* table, const uint32_t layout[4],
                          uint32_t encoding) const;
    bool collectKeyWords(KeyWords& words, uint32_t function, const Param* table, uint32_t depth) const;
    bool calcKey(const uint32_t program[2], const Param* table, const uint32_t layout[4], uint32_t encoding,
                 uint32_t* low, uint32_t* high) const;
    /// The key of pass `pass` of technique index `technique`; false without such a pass.
    bool calcPassKey(uint32_t technique, uint32_t pass, const Param* table, const uint32_t layout[4],
                     uint32_t encoding, uint32_t* low, uint32_t* high) const;
    void applyReferenceFunctions(Param* table, std::vector<Param>& saved) const;
    void restoreReferenceFunctions(Param* table, const std::vector<Param>& saved) const;
    /// The picker colour of a key (0-4), or -1.
    int32_t pickColor(uint32_t low, uint32_t high) const;
    /// The packages' shader of the picker technique's pass `color` under the table, or null.
    const ShaderEntry* findPickerShader(int32_t color, const Param* table, const uint32_t layout[4],
                                        uint32_t encoding) const;
    /// Under the lock: a record of the key exists; otherwise one is added (when there is
    /// room) and true returned, so that the caller reports it once.
    bool addMissingKey(uint32_t low, uint32_t high, bool area);
    void reportKeyOverflow() const;
    bool isAreaTechnique(uint32_t technique) const;

    std::atomic<uint32_t> mProcessedNum{0};
    std::atomic<uint32_t> mQueuedNum{0};
    bool mbSRGBEnable = false;

    rShader2* mpDatabase = nullptr;
    uint32_t mObjectNum = 0;
    std::vector<IndexEntry> mIndex;        ///< by object index
    std::vector<uint16_t> mDependency;     ///< the shared dependency list
    std::vector<uint16_t> mSorted;         ///< object indices by name hash
    std::vector<ZrGpuBuffer*> mConstantBuffer; ///< by object index
    ZrGpuDevice* mpDevice = nullptr;       ///< the device the constant buffers belong to
    uint32_t* mpDefaultBlocks = nullptr;   ///< 16-byte aligned copies of the buffers' default contents
    uint32_t mOutputEncoding[OUTPUT_ENCODING_NUM] = {};
    std::vector<ReferenceFunction> mReference;

    rShaderPackage* mpPackage[PACKAGE_NUM] = {};
    /// Slots whose package this system holds a reference of (loaded or installed here,
    /// not put in by `setPackage`).
    bool mbOwnPackage[PACKAGE_NUM] = {};
    /// The database the start-up loaded (a reference held), or null.
    rShader2* mpOwnDatabase = nullptr;
    /// Empties slot `slot`, giving back the reference held for its package.
    void releasePackage(uint32_t slot);
    /// The dynamic-loading end of `getShader`: the compiled shader of the key from the shader
    /// list, else from the cache file at `path` (under the lock). Null when neither has one.
    const ShaderEntry* loadCachedShader(uint32_t low, uint32_t high, const std::string& path, bool area);
    std::vector<uint32_t> mConflict;
    uint32_t mConflictOverflowNum = 0;
    std::vector<CacheRecord> mDeviceCache; ///< under the system lock
    uint32_t mDeviceCacheOverflowNum = 0;
    mutable std::atomic<uint32_t> mInputElementOverflowNum{0};
    /// Releases every record of the device-object cache and of the shader list.
    void releaseCompiled();
    std::vector<ListRecord> mShaderList;   ///< under the system lock
    bool mbDynamicShaderLoading = false;
    uint32_t mDynamicShaderPickerIndex = 0;
    std::atomic<uint32_t> mListOverflowNum{0};
    mutable std::atomic<uint32_t> mKeyOverflowNum{0};

    static sShader2* spInstance;
};
