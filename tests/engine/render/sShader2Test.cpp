// The shader system: object ids and lookups, shader keys against an independent
// computation, technique selection through packages, the "[SHADERKEY]" report
// and the fixed tables.

#include "engine/core/ZrLog.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/ShaderEntry.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShaderPackage.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"
#include "engine/render/cDraw.h"
#include "tests/support/ZrTestPropertyList.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

/// The key computed the long way: CRC-32 bit by bit and FNV-1a byte by byte.
struct ShaderKeyTestExpect {
    std::vector<uint32_t> mWords;

    uint32_t high() const {
        uint32_t crc = 0xFFFFFFFFu;
        for (uint32_t w : mWords) {
            for (int b = 3; b >= 0; --b) {
                crc ^= (w >> (8 * b)) & 0xFF;
                for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
            }
        }
        return crc;
    }
    uint32_t low() const {
        uint32_t h = 0x811c9dc5u;
        for (uint32_t w : mWords) {
            const uint32_t v = w ^ 0x14da14dau;
            for (int b = 0; b < 4; ++b) h = (h * 16777619u) ^ ((v >> (8 * b)) & 0xFF);
        }
        return h;
    }
};

uint32_t shaderTestHash(const char* name) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const char* p = name; *p; ++p) {
        crc ^= static_cast<unsigned char>(*p);
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc & 0xFFFFF;
}

/// A small database: a vertex and a pixel program, the pixel one selecting a light
/// function and reading an option; two further light functions; a constant buffer; a
/// layout; a technique of two passes.
class sShader2Test : public ::testing::Test {
protected:
    void SetUp() override {
        ZrGpuDevice::setCurrent(&mDevice);
        mLayout = mDb.addObject("ILPosition", rShader2::KIND_INPUT_LAYOUT);
        mBuffer = mDb.addObject("CBMaterial", rShader2::KIND_CONSTANT_BUFFER);
        mDb.getObject(mBuffer)->mContents = {1, 2, 3, 4, 5};
        mOption = mDb.addObject("pShadowQuality", rShader2::KIND_PARAMETER);
        mLight = mDb.addObject("FLight", rShader2::KIND_FUNCTION);
        mLightAlt = mDb.addObject("FLightToon", rShader2::KIND_FUNCTION);
        mLightRef = mDb.addObject("FLightReference", rShader2::KIND_FUNCTION);
        mVs = mDb.addObject("VSMesh", rShader2::KIND_FUNCTION);
        mPs = mDb.addObject("PSMesh", rShader2::KIND_FUNCTION);
        mDb.getObject(mPs)->mFunctionDep = {static_cast<uint16_t>(mLight)};
        mDb.getObject(mPs)->mOtherDep = {static_cast<uint16_t>(mOption)};
        mDb.getObject(mLightAlt)->mOtherDep = {static_cast<uint16_t>(mOption)};
        mTechnique = mDb.addObject("TMesh", rShader2::KIND_TECHNIQUE);
        mFallback = mDb.addObject("TMeshSimple", rShader2::KIND_TECHNIQUE);
    }
    void TearDown() override {
        mShaders.reset();
        EXPECT_EQ(mDevice.getLiveObjectNum(), 0u);
        ZrGpuDevice::setCurrent(nullptr);
    }

    /// Binds the database (after the passes, which need the ids).
    void bind() {
        mShaders = std::make_unique<sShader2>();
        mShaders->bindObjects(&mDb);
        const uint32_t vs = mShaders->getObjectId(mVs), ps = mShaders->getObjectId(mPs);
        for (uint32_t t : {mTechnique, mFallback}) {
            rShader2::Pass pass;
            pass.mProgram[0] = vs;
            pass.mProgram[1] = ps;
            mDb.getObject(t)->mPass = {pass, pass};
        }
        mDb.getObject(mFallback)->mPass[0].mProgram[1] = 0;
        mTable.assign(mShaders->getParamDefault(), mShaders->getParamDefault() + mShaders->getParamNum());
        mShaders->setPackage(sShader2::PACKAGE_ROOT, &mRoot);
        mShaders->setPackage(sShader2::PACKAGE_COMMON + 3, &mCommon);
    }
    /// The words of the default key of `mTechnique` with one layout in stream 0.
    ShaderKeyTestExpect defaultWords() const {
        return {{(shaderTestHash("ILPosition") << 12) | 0, 0x13, shaderTestHash("VSMesh") << 12,
                 shaderTestHash("PSMesh") << 12}};
    }
    void key(uint32_t* low, uint32_t* high, uint32_t pass = 0) {
        const rShader2::Pass& p = mDb.getObject(mTechnique)->mPass[pass];
        *low = mShaders->calcShaderKey(p.mProgram, mTable.data(), mLayouts, 0x13, high);
    }
    const ShaderEntry* get(uint32_t fallback = 0) {
        return mShaders->getShader(mShaders->getObjectId(mTechnique), 0, mTable.data(), mLayouts, 0x13, fallback);
    }
    /// Binds function slot `slot` to function `selected`, as a draw context does.
    void select(uint32_t slot, uint32_t selected) {
        mTable[slot] = {mShaders->getParamDefault()[selected].mValue,
                        ((mShaders->getObjectHash(slot) ^ mShaders->getObjectHash(selected)) << 12) | selected};
    }

    ZrGpuRecordingDevice mDevice;
    rShader2 mDb;
    std::unique_ptr<sShader2> mShaders;
    std::vector<sShader2::Param> mTable;
    rShaderPackage mRoot, mCommon;
    uint32_t mLayouts[4] = {};
    uint32_t mLayout = 0, mBuffer = 0, mOption = 0, mLight = 0, mLightAlt = 0, mLightRef = 0, mVs = 0, mPs = 0,
             mTechnique = 0, mFallback = 0;
    ShaderEntry mEntryA, mEntryB;
};

TEST_F(sShader2Test, ObjectIdsLookupsAndTheDefaultTable) {
    bind();
    const uint32_t id = mShaders->getObjectId(mLight);
    EXPECT_EQ(id, mLight | shaderTestHash("FLight") << 12);
    EXPECT_EQ(mShaders->getObjectId(0), 0u);
    EXPECT_EQ(mShaders->getObjectId(4000), 0u);
    // By hash: the index part of the argument is ignored, the current index answered.
    EXPECT_EQ(mShaders->findObject((id & ~0xFFFu) | 0x99), id);
    EXPECT_EQ(mShaders->findObject(shaderTestHash("NoSuchObject") << 12), 0u);
    EXPECT_EQ(mShaders->findObjectByName("PSMesh"), mShaders->getObjectId(mPs));
    EXPECT_EQ(mShaders->findObjectByName("psmesh"), 0u);
    for (uint32_t i = 1; i < mDb.getObjectNum(); ++i)
        ASSERT_EQ(mShaders->findObject(mShaders->getObjectId(i)), mShaders->getObjectId(i)) << i;

    // Defaults by kind: a function is bound to itself, a constant buffer to its contents
    // on a 16-byte boundary, with a device buffer of its size; a parameter starts empty.
    const sShader2::Param* t = mShaders->getParamDefault();
    EXPECT_EQ(mShaders->getParamNum(), mDb.getObjectNum());
    EXPECT_EQ(t[mLight].mKey, mLight);
    EXPECT_EQ(t[mLight].mValue, reinterpret_cast<uintptr_t>(mDb.getObject(mLight)));
    EXPECT_EQ(t[mOption], sShader2::Param());
    ASSERT_NE(t[mBuffer].mValue, 0u);
    EXPECT_EQ(t[mBuffer].mValue & 15, 0u);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(t[mBuffer].mValue), mDb.getObject(mBuffer)->mContents.data(), 20), 0);
    EXPECT_EQ(mShaders->getParamDesc()[mBuffer].mSize, 5u);
    EXPECT_NE(mShaders->getConstantBuffer(mBuffer), nullptr);
    EXPECT_EQ(mDevice.getLog("createBuffer").size(), 1u);
}

TEST_F(sShader2Test, KeyWordsFollowTheSlotsAndMatchAnIndependentComputation) {
    bind();
    mLayouts[0] = mShaders->getObjectId(mLayout);
    const uint32_t lightSwap = (shaderTestHash("FLight") ^ shaderTestHash("FLightToon")) << 12;
    struct Case {
        const char* mName;
        std::function<void()> mSet;
        std::vector<uint32_t> mExtra; ///< words after the default ones
    };
    const Case cases[] = {
        {"defaults", [] {}, {}},
        // Bound to itself: nothing added.
        {"light bound to itself", [&] { select(mLight, mLight); }, {}},
        // Another function: the xor of the hashes, then that function's tree (its option,
        // when set, after the pixel program's own).
        {"light bound to the toon light", [&] { select(mLight, mLightAlt); }, {lightSwap}},
        {"toon light and an option", [&] { select(mLight, mLightAlt); mTable[mOption].mKey = 3; }, {lightSwap, 3, 3}},
        {"an option alone", [&] { mTable[mOption].mKey = 7; }, {7}},
    };
    uint32_t defaultLow = 0, defaultHigh = 0;
    key(&defaultLow, &defaultHigh);
    for (const Case& c : cases) {
        mTable.assign(mShaders->getParamDefault(), mShaders->getParamDefault() + mShaders->getParamNum());
        c.mSet();
        ShaderKeyTestExpect expect = defaultWords();
        expect.mWords.insert(expect.mWords.end(), c.mExtra.begin(), c.mExtra.end());
        uint32_t low = 0, high = 0;
        key(&low, &high);
        EXPECT_EQ(low, expect.low()) << c.mName;
        EXPECT_EQ(high, expect.high()) << c.mName;
        // Any added word changes both halves of the key.
        EXPECT_EQ(low == defaultLow, c.mExtra.empty()) << c.mName;
        EXPECT_EQ(high == defaultHigh, c.mExtra.empty()) << c.mName;
    }
}

TEST_F(sShader2Test, OneLayoutInStreamsZeroAndOneGivesTwoKeys) {
    bind();
    const uint32_t layout = mShaders->getObjectId(mLayout);
    uint32_t low[2], high[2];
    for (uint32_t s = 0; s < 2; ++s) {
        std::fill(std::begin(mLayouts), std::end(mLayouts), 0u);
        mLayouts[s] = layout;
        key(&low[s], &high[s]);
        ShaderKeyTestExpect expect = defaultWords();
        expect.mWords[0] = (layout & ~0xFFFu) | s;
        EXPECT_EQ(low[s], expect.low());
    }
    EXPECT_NE(low[0], low[1]);
    EXPECT_NE(high[0], high[1]);
}

TEST_F(sShader2Test, SelectionSearchesThePackagesByLowWordThenByTheWholeKey) {
    bind();
    uint32_t low = 0, high = 0;
    key(&low, &high);
    // In the last common package: found by the low word alone.
    ASSERT_TRUE(mCommon.addShader(low, high, mEntryA));
    const ShaderEntry* found = get();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, mCommon.findShader64(low, high));
    // The root package is asked first.
    ASSERT_TRUE(mRoot.addShader(low, high, mEntryB));
    EXPECT_EQ(get(), mRoot.findShader64(low, high));

    // A low word that another key of the package shares: the low word alone finds nothing,
    // the whole key finds each.
    ASSERT_TRUE(mRoot.addShader(low, high ^ 1, mEntryA));
    EXPECT_EQ(mRoot.findShader32(low), nullptr);
    EXPECT_NE(mRoot.findShader64(low, high ^ 1), mRoot.findShader64(low, high));
    // ...so the search by low word goes on to the common package, which holds the key once.
    EXPECT_EQ(get(), mCommon.findShader64(low, high));
    mShaders->setPackage(sShader2::PACKAGE_COMMON + 3, nullptr);
    EXPECT_EQ(get(), mRoot.findShader64(low, high));
    EXPECT_FALSE(mRoot.addShader(low, high, mEntryA)) << "a key is held once";
    EXPECT_FALSE(mRoot.addShader(0, 0, mEntryA));

    // A low word on the conflict list skips the search by low word.
    rShaderPackage other;
    ASSERT_TRUE(other.addShader(low, 0x1234, mEntryA));
    mShaders->setPackage(sShader2::PACKAGE_ROOT, &other);
    EXPECT_EQ(mShaders->findShader32(low), other.findShader64(low, 0x1234));
    ASSERT_TRUE(mShaders->addConflictKey(low));
    EXPECT_EQ(mShaders->findShader32(low), nullptr);
    EXPECT_EQ(get(), nullptr) << "the whole key differs";
}

TEST_F(sShader2Test, AMissingKeyIsReportedOnceAndNotWithDynamicLoading) {
    bind();
    mLayouts[0] = mShaders->getObjectId(mLayout);
    select(mLight, mLightAlt);
    mTable[mOption].mKey = 5;
    ZrLogCapture log;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(get(), nullptr);
    auto reported = [&] {
        std::vector<std::string> lines;
        for (const std::string& l : log.lines(ZrLog::CHANNEL_ERROR))
            if (l.rfind("[SHADERKEY]", 0) == 0) lines.push_back(l);
        return lines;
    };
    ASSERT_EQ(reported().size(), 1u);
    uint32_t low = 0, high = 0;
    key(&low, &high);
    char head[256];
    std::snprintf(head, sizeof(head), "[SHADERKEY]:DX101\\root:%08x%08x-0009-0048-0002:TMesh-0:%08x-00000000-00000000-00000000:00000013", high,
                  low, mLayouts[0] & ~0xFFFu);
    // Two entries (56 + 16 = 0x48 bytes): the light slot with its chosen function, the option with its value.
    char entries[128];
    std::snprintf(entries, sizeof(entries), ":%08x-%08x:%08x-%08x\n", shaderTestHash("FLight") << 12,
                  shaderTestHash("FLightToon") << 12, shaderTestHash("pShadowQuality") << 12, 5u);
    EXPECT_EQ(reported()[0], std::string(head) + entries);
    ASSERT_EQ(mShaders->getShaderListNum(), 1u);
    const sShader2::ListRecord r = mShaders->getShaderListRecord(0);
    EXPECT_EQ(r.mKind, sShader2::LIST_KIND | sShader2::LIST_MISSING);
    EXPECT_EQ(r.mKeyLow, low);
    EXPECT_EQ(r.mKeyHigh, high);

    // Dynamic loading forgets the list and prints nothing.
    mShaders->setDynamicShaderLoading(true);
    EXPECT_EQ(mShaders->getShaderListNum(), 0u);
    EXPECT_EQ(get(), nullptr);
    EXPECT_EQ(reported().size(), 1u);
}

TEST_F(sShader2Test, ReferenceFunctionsAndTheFallbackStandInForAMissingShader) {
    mDb.getObject(mLightRef)->mAnnotation = {{"referencefunction", rShader2::ANNOTATION_STRING, "FLight"}};
    bind();
    ASSERT_EQ(mShaders->getReferenceFunctions().size(), 1u);
    EXPECT_EQ(mShaders->getReferenceFunctions()[0].mIndex, mLight);

    // The package holds only the key with the light slot bound to the reference.
    std::vector<sShader2::Param> saved = mTable;
    select(mLight, mLightRef);
    uint32_t low = 0, high = 0;
    key(&low, &high);
    mTable = saved;
    ASSERT_TRUE(mRoot.addShader(low, high, mEntryA));
    ZrLogCapture log;
    EXPECT_EQ(get(), mRoot.findShader64(low, high));
    EXPECT_EQ(mTable, saved) << "the caller's table is put back";
    mShaders->mUseReferenceShader = false;
    EXPECT_EQ(get(), nullptr);

    // A fallback technique: its pass 0 (vertex program only).
    const uint32_t noPixel[2] = {mShaders->getObjectId(mVs), 0};
    const uint32_t fbLow = mShaders->calcShaderKey(noPixel, mTable.data(), mLayouts, 0x13, &high);
    ASSERT_TRUE(mCommon.addShader(fbLow, high, mEntryB));
    EXPECT_EQ(get(mShaders->getObjectId(mFallback)), mCommon.findShader64(fbLow, high));
    // Not a technique, or a pass it lacks: nothing.
    EXPECT_EQ(mShaders->getShader(mShaders->getObjectId(mLight), 0, mTable.data(), mLayouts, 0x13, 0), nullptr);
    EXPECT_EQ(mShaders->getShader(mShaders->getObjectId(mTechnique), 2, mTable.data(), mLayouts, 0x13, 0), nullptr);
}

TEST_F(sShader2Test, ThePickerDrawsAPickedKeyWithItsColourPass) {
    // The picker technique sits at its fixed index.
    while (mDb.getObjectNum() < sShader2::PICKER_TECHNIQUE_INDEX)
        mDb.addObject(("Filler" + std::to_string(mDb.getObjectNum())).c_str(), rShader2::KIND_PARAMETER);
    const uint32_t picker = mDb.addObject("TShaderPicker", rShader2::KIND_TECHNIQUE);
    ASSERT_EQ(picker, sShader2::PICKER_TECHNIQUE_INDEX);
    bind();
    rShader2::Pass colour;
    colour.mProgram[0] = mShaders->getObjectId(mVs);
    mDb.getObject(picker)->mPass.assign(5, colour);
    // Each colour's pass has its own pixel program; only colour 2's is in the package.
    for (uint32_t c = 0; c < 5; ++c) mDb.getObject(picker)->mPass[c].mProgram[1] = mShaders->getObjectId(mLightAlt);
    mDb.getObject(picker)->mPass[2].mProgram[1] = mShaders->getObjectId(mLight);

    uint32_t low = 0, high = 0;
    key(&low, &high);
    ASSERT_TRUE(mRoot.addShader(low, high, mEntryA));
    const uint32_t* p2 = mDb.getObject(picker)->mPass[2].mProgram;
    uint32_t pHigh = 0;
    const uint32_t pLow = mShaders->calcShaderKey(p2, mTable.data(), mLayouts, 0x13, &pHigh);
    ASSERT_TRUE(mRoot.addShader(pLow, pHigh, mEntryB));

    mShaders->mEnableShaderPicker = true;
    mShaders->mShaderPickId[2] = (uint64_t(high) << 32) | low;
    EXPECT_EQ(get(), mRoot.findShader64(pLow, pHigh));
    // Colour 1's pass has no shader: the requested one.
    mShaders->mShaderPickId[2] = 0;
    mShaders->mShaderPickId[1] = (uint64_t(high) << 32) | low;
    EXPECT_EQ(get(), mRoot.findShader64(low, high));
}

TEST_F(sShader2Test, KeysTooLongOrLoopingAreRefusedCountedAndPrintedOnce) {
    // 300 options read by one function: more than the 256 key words.
    const uint32_t wide = mDb.addObject("FWide", rShader2::KIND_FUNCTION);
    std::vector<uint32_t> options;
    for (int i = 0; i < 300; ++i) {
        options.push_back(mDb.addObject(("pWide" + std::to_string(i)).c_str(), rShader2::KIND_PARAMETER));
        mDb.getObject(wide)->mOtherDep.push_back(static_cast<uint16_t>(options.back()));
    }
    // Two functions that select each other.
    const uint32_t ringA = mDb.addObject("FRingA", rShader2::KIND_FUNCTION);
    const uint32_t ringB = mDb.addObject("FRingB", rShader2::KIND_FUNCTION);
    mDb.getObject(ringA)->mFunctionDep = {static_cast<uint16_t>(ringB)};
    mDb.getObject(ringB)->mFunctionDep = {static_cast<uint16_t>(ringA)};
    bind();
    for (uint32_t o : options) mTable[o].mKey = 1;
    ZrLogCapture log;
    const uint32_t wideProgram[2] = {mShaders->getObjectId(wide), 0};
    uint32_t high = 1;
    EXPECT_EQ(mShaders->calcShaderKey(wideProgram, mTable.data(), mLayouts, 0, &high), 0u);
    EXPECT_EQ(high, 0u);
    // Under 256 words the same function has a key.
    for (size_t i = 200; i < options.size(); ++i) mTable[options[i]].mKey = 0;
    EXPECT_NE(mShaders->calcShaderKey(wideProgram, mTable.data(), mLayouts, 0, &high), 0u);

    select(ringA, ringB);
    select(ringB, ringA);
    const uint32_t ringProgram[2] = {mShaders->getObjectId(ringA), 0};
    EXPECT_EQ(mShaders->calcShaderKey(ringProgram, mTable.data(), mLayouts, 0, &high), 0u);
    EXPECT_EQ(mShaders->getKeyOverflowNum(), 2u);
    size_t printed = 0;
    for (const std::string& l : log.lines(ZrLog::CHANNEL_ERROR)) printed += l.find("shader key needs more") != std::string::npos;
    EXPECT_EQ(printed, 1u);
}

TEST_F(sShader2Test, TheShaderListRefusesRecordsBeyondItsSize) {
    bind();
    ZrLogCapture log;
    // Every option value is a key of its own, and none is in a package.
    for (uint32_t v = 1; v <= sShader2::SHADER_LIST_NUM + 2; ++v) {
        mTable[mOption].mKey = v;
        ASSERT_EQ(get(), nullptr);
    }
    EXPECT_EQ(mShaders->getShaderListNum(), sShader2::SHADER_LIST_NUM);
    EXPECT_EQ(mShaders->getListOverflowNum(), 2u);
    size_t keys = 0, full = 0;
    for (const std::string& l : log.lines(ZrLog::CHANNEL_ERROR)) {
        keys += l.rfind("[SHADERKEY]", 0) == 0;
        full += l.find("shader list full") != std::string::npos;
    }
    EXPECT_EQ(keys, sShader2::SHADER_LIST_NUM);
    EXPECT_EQ(full, 1u);
    // A key reported before is still known and not printed again.
    mTable[mOption].mKey = 1;
    EXPECT_EQ(get(), nullptr);
    EXPECT_EQ(mShaders->getListOverflowNum(), 2u);
}

TEST_F(sShader2Test, PlatformNames) {
    const std::pair<int32_t, const char*> names[] = {{0, "DX9"},  {2, "DX9"},       {3, "DX10"},      {4, "DX101"},
                                                     {8, "Undefined"}, {12, "XB1"}, {13, "Undefined"}, {-5, "Undefined"}};
    for (const auto& [id, name] : names) EXPECT_STREQ(sShader2::getPlatformName(id), name) << id;
}

TEST_F(sShader2Test, TheSettingsListAndTheDynamicPicker) {
    mDb.getObject(mFallback)->mbArea = true;
    bind();
    ZrPropertyList list;
    mShaders->createProperty(&list);
    using P = ZrProperty;
    constexpr uint16_t kInfo = P::ATTR_READONLY | P::ATTR_NOSTORE, kHeader = P::ATTR_NOSTORE | P::ATTR_HEADER;
    const uint16_t resource = P::findTypeCode("resource") ? P::findTypeCode("resource") : uint16_t(P::TYPE_CLASSREF);
    const ZrPropertyRow rows[] = {
        {"ClearShader", P::TYPE_EVENT, P::ATTR_NOSTORE | P::ATTR_EVENT},
        {"mpShader", resource, kInfo},
        {"mShaderNum", P::TYPE_U32, kInfo | P::ATTR_ACCESSOR},
        {"mCacheNum", P::TYPE_U32, kInfo | P::ATTR_ACCESSOR},
        {"mDynamicShaderLoading", P::TYPE_BOOL, P::ATTR_ACCESSOR},
        {"Debug", P::TYPE_GROUP, kHeader},
        {"mTraceHLSLCode", P::TYPE_BOOL, 0},
        {"mTracePreHLSLCode", P::TYPE_BOOL, 0},
        {"mTracePreAssemblyCode", P::TYPE_BOOL, 0},
        {"mUseReferenceShader", P::TYPE_BOOL, 0},
        {"mConflictSIDNum", P::TYPE_U32, kInfo | P::ATTR_ACCESSOR},
        {"mDuplicatedShader", P::TYPE_U32, kInfo},
        {"ShaderPicker", P::TYPE_PAGEBEGIN, P::ATTR_NOSTORE},
        {"mEnableShaderPicker", P::TYPE_BOOL, 0},
        {"mShaderPickerIndex", P::TYPE_U32, 0},
        {"ShaderPickerId", P::TYPE_GROUP, kHeader},
        {"mShaderPickId", P::TYPE_U64, P::ATTR_ARRAY},
        {"", P::TYPE_GROUPEND, P::ATTR_NOSTORE},
        {"DynamicShaderPicker", P::TYPE_GROUP, kHeader},
        {"mDynamicShaderPickerIndex", P::TYPE_U32, P::ATTR_NOSTORE | P::ATTR_ACCESSOR},
        {"mDynamicShaderPickerCurrentSegmentOnly", P::TYPE_BOOL, 0},
        {"mDynamicShaderPickId", P::TYPE_U64, 0},
        {"mDynamicShaderPickSegment", P::TYPE_STRING, kInfo | P::ATTR_ACCESSOR},
        {"ShaderPickerColor", P::TYPE_GROUP, kHeader},
        {"mShaderPickerColor", P::TYPE_COLOR, P::ATTR_ARRAY},
        {"mDynamicShaderPickerColor", P::TYPE_COLOR, 0},
        {"", P::TYPE_GROUPEND, P::ATTR_NOSTORE},
        {"", P::TYPE_PAGEEND, P::ATTR_NOSTORE},
    };
    const uint32_t first = list.getCount() - static_cast<uint32_t>(std::size(rows));
    expectPropertyRun(list, first, rows);

    // The shader list: two root keys, one area key, one root key.
    mShaders->mAreaName = "st100";
    ZrLogCapture log;
    mTable[mOption].mKey = 1;
    EXPECT_EQ(get(), nullptr);
    mTable[mOption].mKey = 2;
    EXPECT_EQ(get(), nullptr);
    EXPECT_EQ(mShaders->getShader(mShaders->getObjectId(mFallback), 0, mTable.data(), mLayouts, 0x13, 0), nullptr);
    mTable[mOption].mKey = 3;
    EXPECT_EQ(get(), nullptr);
    ASSERT_EQ(mShaders->getShaderListNum(), 4u);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "[SHADERKEY]:DX101\\st100:"));
    auto keyOf = [&](uint32_t i) {
        const sShader2::ListRecord r = mShaders->getShaderListRecord(i);
        return (uint64_t(r.mKeyHigh) << 32) | r.mKeyLow;
    };

    list.find("mDynamicShaderPickerIndex")->setU32(1);
    EXPECT_EQ(mShaders->mDynamicShaderPickId, keyOf(1));
    EXPECT_EQ(mShaders->mDynamicShaderPickSegment, "root");
    // Area shaders only: forward from a step up, wrapping; backward from a step down.
    mShaders->mDynamicShaderPickerCurrentSegmentOnly = true;
    struct Step {
        uint32_t mAsk, mGot;
    };
    for (const Step& step : {Step{3, 2}, Step{10, 2}, Step{0xFFFFFFFFu, 2}}) {
        mShaders->setDynamicShaderPickerIndex(step.mAsk);
        EXPECT_EQ(mShaders->getDynamicShaderPickerIndex(), step.mGot) << step.mAsk;
        EXPECT_EQ(mShaders->mDynamicShaderPickId, keyOf(2));
        EXPECT_EQ(mShaders->mDynamicShaderPickSegment, "st100");
    }
    mShaders->mDynamicShaderPickerCurrentSegmentOnly = false;
    mShaders->setDynamicShaderPickerIndex(10);
    EXPECT_EQ(mShaders->getDynamicShaderPickerIndex(), 3u);
}

TEST_F(sShader2Test, PickerConstantsAreWrittenIntoANewBlockOfTheContext) {
    while (mDb.getObjectNum() < sShader2::PICKER_CONSTANT_SLOT)
        mDb.addObject(("pPickerFiller" + std::to_string(mDb.getObjectNum())).c_str(), rShader2::KIND_PARAMETER);
    ASSERT_EQ(mDb.addObject("CBShaderPicker", rShader2::KIND_CONSTANT_BUFFER), sShader2::PICKER_CONSTANT_SLOT);
    std::vector<uint32_t> defaults(24);
    for (uint32_t i = 0; i < 24; ++i) defaults[i] = 0x1000 + i;
    mDb.getObject(sShader2::PICKER_CONSTANT_SLOT)->mContents = defaults;
    bind();
    mShaders->mShaderPickerColor[1] = ZrColor(255, 0, 51, 102);
    mShaders->mDynamicShaderPickerColor = ZrColor(0, 255, 0, 255);
    cDraw draw;
    nDraw::Tag tags[8];
    draw.begin(tags, 8);
    // A multi-pass recording with its undo log on: the old binding is logged.
    draw.mDrawFlags |= 0x80;
    const sShader2::Param before = *draw.getParam(sShader2::PICKER_CONSTANT_SLOT);
    mShaders->writePickerConstants(&draw);
    EXPECT_EQ(draw.mDrawFlags & 0x2, 0u);
    ASSERT_EQ(draw.mUndoNum, 1u);
    EXPECT_EQ(draw.mUndo[0].mOld, before);
    const auto* block = reinterpret_cast<const float*>(draw.getParam(sShader2::PICKER_CONSTANT_SLOT)->mValue);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) & 15, 0u);
    EXPECT_NE(draw.mState.mShaderFlags & 1, 0u);
    const float expect[20] = {0, 0, 0, 0, 1, 0, 0.2f, 0.4f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1};
    for (uint32_t i = 0; i < 20; ++i) EXPECT_FLOAT_EQ(block[i], expect[i]) << i;
    // The rest of the block is the buffer's defaults.
    for (uint32_t i = 20; i < 24; ++i) EXPECT_EQ(reinterpret_cast<const uint32_t*>(block)[i], 0x1000 + i) << i;
}

using sShader2DeathTest = sShader2Test;

TEST_F(sShader2DeathTest, TwoObjectsWithOneNameHashEndTheProgram) {
    // Two names whose CRCs share their low 20 bits (a birthday search).
    std::unordered_map<uint32_t, std::string> seen;
    std::string a, b;
    for (int i = 0; a.empty(); ++i) {
        std::string name = "Obj" + std::to_string(i);
        auto [at, added] = seen.emplace(shaderTestHash(name.c_str()), name);
        if (!added) {
            a = at->second;
            b = name;
        }
    }
    rShader2 db;
    db.addObject(a.c_str(), rShader2::KIND_PARAMETER);
    db.addObject(b.c_str(), rShader2::KIND_PARAMETER);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ZrLog::setFatalCallback(
                [](const char* line, uint32_t) -> int32_t {
                    std::fprintf(stderr, "[fatal]%s", line);
                    return 0;
                },
                0);
            sShader2 shaders;
            shaders.bindObjects(&db);
        },
        ::testing::ExitedWithCode(1), "\\[fatal\\]Shader object id conflict. " + a + " : " + b);
}

} // namespace
