#include "tools/shader_tool/cShaderBuilder.h"

#include "engine/core/ZrCrc32.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/render/cDraw.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader2.h"
#include "tools/shader_tool/cShaderSource.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#ifndef ZR_SHADER_SOURCE_DIR
#define ZR_SHADER_SOURCE_DIR "tools/shader_tool/shaders"
#endif

namespace {

using B = cShaderBuilder;

/// The named objects of the catalogue that are not programs, and the technique. The
/// target quad's technique and layout carry a suffix chosen so that the low 20 bits of
/// their names' CRC-32 give the ids the draw context addresses them by. States carry their
/// packed description (the rest of `mWord` is 0).
struct BuilderObject {
    uint32_t mIndex;
    const char* mpName;
    uint32_t mKind;
    uint32_t mWord[8];
};

// Packed state words (the database's layouts): blend word 0 bits 9-16 the source factor,
// 17-24 the destination's (index 0 ZERO, 1 ONE), word 1 the alpha factors, words 2-3 the
// write masks of targets 0-7; depth-stencil word 0 bit 0 depth, bit 1 depth write, bits
// 2-5 depth function (7 ALWAYS), bit 6 stencil, 7-14 / 15-22 read / write masks, 23-30
// front fail / depth-fail operations, word 1 front pass operation (2 REPLACE) and
// function, then the back face's; rasterizer word 0 bits 0-2 fill (1 SOLID), 3-5 cull
// (0 NONE), bit 7 depth clip; sampler word 0 bits 0-7 filter (0 point), 8-16 address
// U, V, W (2 CLAMP), word 3 the maximum LOD.
constexpr uint32_t builderBlendWord0 = 1u << 9;                        // ONE, ZERO, ADD; no blending
constexpr uint32_t builderBlendWord1 = 1u;                             // alpha: ONE, ZERO, ADD
constexpr uint32_t builderMasks(uint32_t m) { return m | m << 8 | m << 16 | m << 24; }
constexpr uint32_t builderStencilAlways = 0xFFu << 7 | 0xFFu << 15;    // masks; fail ops KEEP
constexpr uint32_t builderStencilReplace = 2u | 7u << 4 | 2u << 16 | 7u << 20; // pass REPLACE, ALWAYS, both faces
constexpr uint32_t builderDepthAlways = 1u | 1u << 1 | 7u << 2;

const BuilderObject kBuilderObjects[] = {
    {B::INDEX_LAYOUT_TARGET_QUAD, "ILTargetQuad_BMDr", rShader2::KIND_INPUT_LAYOUT, {}},
    {B::INDEX_LAYOUT_COPY_QUAD, sRender::COPY_LAYOUT_NAME, rShader2::KIND_INPUT_LAYOUT, {}},
    {B::INDEX_COPY_SOURCE, "tCopySource", rShader2::KIND_PARAMETER, {}},
    // Copies read texel for texel: point sampling, clamped, every level.
    {B::INDEX_COPY_SAMPLER, "sCopySource", rShader2::KIND_SAMPLER, {2u << 8 | 2u << 11 | 2u << 14, 0, 0, 0x7F7FFFFF}},
    {B::INDEX_COPY_PARAM, "CBCopyParam", rShader2::KIND_CONSTANT_BUFFER, {}},
    {B::INDEX_BLEND_WRITE_ALL, "BSWriteAll", rShader2::KIND_BLEND,
     {builderBlendWord0, builderBlendWord1, builderMasks(15), builderMasks(15)}},
    {B::INDEX_BLEND_WRITE_NONE, "BSWriteNone", rShader2::KIND_BLEND, {builderBlendWord0, builderBlendWord1, 0, 0}},
#define ZR_BUILDER_MASK(m)                                                                                             \
    {B::INDEX_BLEND_WRITE_MASK + m, "BSWriteMask" #m, rShader2::KIND_BLEND,                                            \
     {builderBlendWord0, builderBlendWord1, builderMasks(m), builderMasks(m)}}
    ZR_BUILDER_MASK(1), ZR_BUILDER_MASK(2), ZR_BUILDER_MASK(3), ZR_BUILDER_MASK(4), ZR_BUILDER_MASK(5),
    ZR_BUILDER_MASK(6), ZR_BUILDER_MASK(7), ZR_BUILDER_MASK(8), ZR_BUILDER_MASK(9), ZR_BUILDER_MASK(10),
    ZR_BUILDER_MASK(11), ZR_BUILDER_MASK(12), ZR_BUILDER_MASK(13), ZR_BUILDER_MASK(14),
#undef ZR_BUILDER_MASK
    {B::INDEX_DEPTH_NONE, "DSSNone", rShader2::KIND_DEPTH_STENCIL, {}},
    {B::INDEX_DEPTH_CLEAR, "DSSClearDepth", rShader2::KIND_DEPTH_STENCIL, {builderDepthAlways, 0}},
    {B::INDEX_DEPTH_STENCIL_CLEAR, "DSSClearDepthStencil", rShader2::KIND_DEPTH_STENCIL,
     {builderDepthAlways | 1u << 6 | builderStencilAlways, builderStencilReplace}},
    {B::INDEX_STENCIL_CLEAR, "DSSClearStencil", rShader2::KIND_DEPTH_STENCIL,
     {1u << 6 | builderStencilAlways, builderStencilReplace}},
    {B::INDEX_RASTER_SOLID, "RSSolidNoCull", rShader2::KIND_RASTERIZER, {1u | 1u << 7}},
    {B::INDEX_TECHNIQUE_TARGET_QUAD, "TTargetQuad_BLQf", rShader2::KIND_TECHNIQUE, {}},
};

/// The programs of each pass with programs: vertex, pixel; and the state objects the pass
/// sets (`rShader2::Pass::mStateWord`: blend in bits 0-9, rasterizer 10-19, depth-stencil
/// 20-31, 0 leaving the context's). The copy quad is wound top-left, bottom-left, top-right,
/// so the copy pass draws without culling; its blend and depth states stay the caller's.
struct BuilderPass {
    uint32_t mPass;
    const char* mpName;
    uint32_t mVertex, mPixel;
    uint32_t mStateWord = 0;
};
const BuilderPass kBuilderPasses[] = {
    {B::PASS_COPY_TEXTURE, "CopyTexture", B::INDEX_VS_COPY_QUAD, B::INDEX_PS_COPY_TEXTURE, B::INDEX_RASTER_SOLID << 10},
    {B::PASS_FILL1, "Fill1", B::INDEX_VS_TARGET_QUAD, B::INDEX_PS_TARGET_FILL1},
    {B::PASS_FILL2, "Fill2", B::INDEX_VS_TARGET_QUAD, B::INDEX_PS_TARGET_FILL1 + 1},
    {B::PASS_FILL3, "Fill3", B::INDEX_VS_TARGET_QUAD, B::INDEX_PS_TARGET_FILL1 + 2},
    {B::PASS_FILL4, "Fill4", B::INDEX_VS_TARGET_QUAD, B::INDEX_PS_TARGET_FILL1 + 3},
};

/// Element words of the two quad layouts (bits 6-10 type, 1 float; 11-17 components;
/// 18-21 first source float; 22-30 byte offset): the target quad's position (3 floats)
/// and colour (4 floats at byte 12), the copy quad's position (2) and texture
/// coordinate (2 at byte 8). Runs of floats merge into elements of four, which is what
/// the vertex programs read: POSITION and NORMAL, or POSITION alone.
constexpr uint32_t builderElement(uint32_t components, uint32_t source, uint32_t offset) {
    return 1u << 6 | components << 11 | source << 18 | offset << 22;
}
struct BuilderLayout {
    uint32_t mIndex;
    const char* mpName[2];
    uint32_t mWord[2];
};
const BuilderLayout kBuilderLayouts[] = {
    {B::INDEX_LAYOUT_TARGET_QUAD, {"Position", "Color"}, {builderElement(3, 0, 0), builderElement(4, 3, 12)}},
    {B::INDEX_LAYOUT_COPY_QUAD, {"Position", "Texcoord"}, {builderElement(2, 0, 0), builderElement(2, 2, 8)}},
};

/// Gives a layout object its elements where the database's objects keep them (the engine
/// makes its vertex formats from them); a database without them takes the layout's name.
template <class Object>
void builderSetElements(Object& o, const BuilderLayout& layout) {
    if constexpr (requires { o.mElementWord.push_back(0u); o.mElementName.push_back(std::string()); }) {
        for (uint32_t e = 0; e < 2; ++e) {
            o.mElementName.push_back(layout.mpName[e]);
            o.mElementWord.push_back(layout.mWord[e]);
        }
    }
}

bool builderFail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

uint32_t builderNameHash(const char* name) { return calcCrc32String(name, 0xFFFFFFFFu) & 0xFFFFF; }

const char* builderObjectName(uint32_t index) {
    for (const B::Program& p : B::getPrograms()) {
        if (p.mIndex == index) return p.mpName;
    }
    for (const BuilderObject& o : kBuilderObjects) {
        if (o.mIndex == index) return o.mpName;
    }
    return nullptr;
}

/// Every variant the package holds: the texture copy into one target of every encoding,
/// plain, gamma-correcting and of one level, the fills under the target quad's layout and
/// no encoding (clears and copies of the bound targets set the encoding word to 0).
std::vector<B::Variant> builderVariants() {
    std::vector<B::Variant> out;
    const uint32_t copyLayout = B::getObjectId(B::INDEX_LAYOUT_COPY_QUAD);
    for (uint32_t e = 0; e < B::ENCODING_NUM; ++e) out.push_back({B::PASS_COPY_TEXTURE, {copyLayout, 0, 0, 0}, e});
    for (uint32_t function : {B::INDEX_COPY_GAMMA_FUNCTION, B::INDEX_COPY_LEVEL_FUNCTION}) {
        for (uint32_t e = 0; e < B::ENCODING_NUM; ++e)
            out.push_back({B::PASS_COPY_TEXTURE, {copyLayout, 0, 0, 0}, e, function});
    }
    for (uint32_t pass : {B::PASS_FILL1, B::PASS_FILL2, B::PASS_FILL3, B::PASS_FILL4})
        out.push_back({pass, {cDraw::INPUT_TARGET_QUAD, 0, 0, 0}, 0});
    return out;
}

/// The database object kind a binding of `type` must name.
bool builderKindFits(uint32_t type, uint32_t kind) {
    using Bd = ZrGpuShaderBlob::Binding;
    switch (type) {
    case Bd::CBUFFER: return kind == rShader2::KIND_CONSTANT_BUFFER;
    case Bd::TEXTURE: return kind == rShader2::KIND_PARAMETER;
    case Bd::SAMPLER: return kind == rShader2::KIND_SAMPLER || kind == rShader2::KIND_SAMPLER2;
    default: return false;
    }
}

} // namespace

cShaderBuilder::cShaderBuilder() = default;
cShaderBuilder::~cShaderBuilder() = default;

const std::vector<cShaderBuilder::Program>& cShaderBuilder::getPrograms() {
    static const std::vector<Program> programs = {
        {INDEX_VS_TARGET_QUAD, "VSTargetQuad", "target_quad.vs.glsl", ZrGpuStage::VERTEX},
        {INDEX_PS_TARGET_FILL1, "PSTargetFill1", "target_fill1.ps.glsl", ZrGpuStage::PIXEL},
        {INDEX_PS_TARGET_FILL1 + 1, "PSTargetFill2", "target_fill2.ps.glsl", ZrGpuStage::PIXEL},
        {INDEX_PS_TARGET_FILL1 + 2, "PSTargetFill3", "target_fill3.ps.glsl", ZrGpuStage::PIXEL},
        {INDEX_PS_TARGET_FILL1 + 3, "PSTargetFill4", "target_fill4.ps.glsl", ZrGpuStage::PIXEL},
        {INDEX_VS_COPY_QUAD, "VSCopyQuad", "copy_quad.vs.glsl", ZrGpuStage::VERTEX},
        {INDEX_PS_COPY_TEXTURE, "PSCopyTexture", "copy_texture.ps.glsl", ZrGpuStage::PIXEL},
        // The functions the copy program's function slot selects: its own (the plain copy),
        // the gamma-correcting copy and the copy of one level.
        {INDEX_COPY_FUNCTION, "FCopyTexture", "copy_texture.ps.glsl", ZrGpuStage::PIXEL},
        {INDEX_COPY_GAMMA_FUNCTION, sRender::COPY_GAMMA_FUNCTION_NAME, "copy_texture_gamma.ps.glsl", ZrGpuStage::PIXEL},
        {INDEX_COPY_LEVEL_FUNCTION, "FCopyTextureLevel", "copy_texture_level.ps.glsl", ZrGpuStage::PIXEL},
    };
    return programs;
}

const char* cShaderBuilder::getSourceFolder() { return ZR_SHADER_SOURCE_DIR; }

uint32_t cShaderBuilder::getFunctionKey(uint32_t slot, uint32_t function) {
    return ((getObjectId(slot) ^ getObjectId(function)) & ~0xFFFu) | function;
}

uint32_t cShaderBuilder::getObjectId(uint32_t index) {
    const char* name = builderObjectName(index);
    return name ? index | builderNameHash(name) << 12 : 0;
}

bool cShaderBuilder::build(const std::string& folder, std::string* error) {
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, std::string>> texts;
    for (const Program& p : getPrograms()) {
        const fs::path file = fs::path(folder) / p.mpFile;
        std::error_code ec;
        const uintmax_t size = fs::file_size(file, ec);
        if (ec) return builderFail(error, file.string() + ": " + ec.message());
        // The device takes blobs of 16 MiB at most; a program is far smaller.
        if (size > ZrGpuShaderBlob::MAX_BYTES / 2) return builderFail(error, file.string() + ": the file is too large");
        std::ifstream in(file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) return builderFail(error, file.string() + ": cannot be read");
        texts.emplace_back(p.mpFile, std::move(text));
    }
    return buildFromTexts(texts, error);
}

bool cShaderBuilder::buildFromTexts(const std::vector<std::pair<std::string, std::string>>& texts,
                                    std::string* error) {
    mDatabaseBytes.clear();
    mPackageBytes.clear();
    mImage = rShaderPackage::Image();
    mBuilt.clear();
    if (sShader2::getInstance()) return builderFail(error, "a shader system exists already; the builder binds its own");

    // 1. The programs' blobs, each reflected from its text.
    std::map<uint32_t, std::vector<uint8_t>> code; // by function index
    uint32_t version = 0xFFFFFFFFu;
    for (const Program& p : getPrograms()) {
        const auto it = std::find_if(texts.begin(), texts.end(), [&](const auto& t) { return t.first == p.mpFile; });
        if (it == texts.end()) return builderFail(error, std::string(p.mpFile) + ": no such program text");
        ZrGpuShaderBlob blob;
        std::string why;
        if (!cShaderSource::reflect(p.mStage, it->second, &blob, &why))
            return builderFail(error, std::string(p.mpFile) + ": " + why);
        code[p.mIndex] = blob.write();
        version = calcCrc32Buffer(code[p.mIndex].data(), code[p.mIndex].size(), version);
    }

    // 2. The database: every index up to the technique, the ones the catalogue leaves
    // empty absent from the file.
    rShader2 db;
    for (uint32_t i = 1; i <= INDEX_TECHNIQUE_TARGET_QUAD; ++i) {
        const char* name = builderObjectName(i);
        uint32_t kind = rShader2::KIND_NONE;
        if (name) {
            for (const Program& p : getPrograms())
                if (p.mIndex == i) kind = rShader2::KIND_FUNCTION;
            for (const BuilderObject& o : kBuilderObjects)
                if (o.mIndex == i) kind = o.mKind;
        }
        if (db.addObject(name ? name : "", kind) != i) return builderFail(error, "the database has no room for the catalogue");
        rShader2::Object* o = db.getObject(i);
        for (const BuilderObject& b : kBuilderObjects) {
            if (b.mIndex == i) std::copy(std::begin(b.mWord), std::end(b.mWord), o->mDescription);
        }
        // A function's version word: the identity of its code.
        if (kind == rShader2::KIND_FUNCTION) o->mVersionWord = calcCrc32Buffer(code[i].data(), code[i].size(), 0xFFFFFFFFu);
    }
    for (const BuilderLayout& l : kBuilderLayouts) builderSetElements(*db.getObject(l.mIndex), l);
    // The copy program selects its function through the copy's function slot; the gamma
    // function reads the copy's constant block (four floats, zero by default).
    db.getObject(INDEX_PS_COPY_TEXTURE)->mFunctionDep.push_back(INDEX_COPY_FUNCTION);
    db.getObject(INDEX_COPY_GAMMA_FUNCTION)->mOtherDep.push_back(INDEX_COPY_PARAM);
    db.getObject(INDEX_COPY_LEVEL_FUNCTION)->mOtherDep.push_back(INDEX_COPY_PARAM);
    db.getObject(INDEX_COPY_PARAM)->mContents.assign(4, 0);
    rShader2::Object* technique = db.getObject(INDEX_TECHNIQUE_TARGET_QUAD);
    technique->mPass.resize(PASS_NUM);
    for (uint32_t p = 0; p < PASS_NUM; ++p) technique->mPass[p].mName = "Unused" + std::to_string(p);
    for (const BuilderPass& p : kBuilderPasses) {
        rShader2::Pass& pass = technique->mPass[p.mPass];
        pass.mName = p.mpName;
        pass.mProgram[0] = getObjectId(p.mVertex);
        pass.mProgram[1] = getObjectId(p.mPixel);
        pass.mStateWord = p.mStateWord;
    }
    // Two names of one 20-bit hash would end the engine when it binds the database.
    std::map<uint32_t, const char*> hashes;
    for (uint32_t i = 1; i < db.getObjectNum(); ++i) {
        const rShader2::Object* o = db.getObject(i);
        if (o->mKind == rShader2::KIND_NONE) continue;
        const auto [it, fresh] = hashes.emplace(builderNameHash(o->mName.c_str()), o->mName.c_str());
        if (!fresh) return builderFail(error, "objects " + o->mName + " and " + it->second + " share a name hash");
    }
    if (getObjectId(INDEX_TECHNIQUE_TARGET_QUAD) != cDraw::TECHNIQUE_TARGET_QUAD ||
        getObjectId(INDEX_LAYOUT_TARGET_QUAD) != cDraw::INPUT_TARGET_QUAD)
        return builderFail(error, "the target quad's technique or layout does not have the id the draw context uses");
    // The version: the programs' code and the database it goes with.
    db.mVersion = 0;
    const std::vector<uint8_t> unversioned = db.write();
    db.mVersion = calcCrc32Buffer(unversioned.data(), unversioned.size(), version);
    std::vector<uint8_t> databaseBytes = db.write();

    // 3. What the engine loads of it, bound as the engine binds it: the keys and the
    // reflection below are the engine's own.
    rShader2 loaded;
    {
        ZrMemoryStream in(databaseBytes.data(), static_cast<uint32_t>(databaseBytes.size()), ZrMemoryStream::MODE_READ);
        if (!loaded.load(&in)) return builderFail(error, "the database written does not read back");
    }
    sShader2 shaders;
    shaders.bindObjects(&loaded);

    rShaderPackage::Image image;
    image.mVersion = loaded.mVersion;
    std::map<std::pair<uint32_t, std::array<uint32_t, 4>>, uint32_t> vertexRecord; // (program, layouts) -> record
    std::map<uint32_t, uint32_t> pixelRecord;                                       // program -> record
    std::vector<Built> built;
    for (const Variant& v : builderVariants()) {
        const rShader2::Pass& pass = technique->mPass[v.mPass];
        const uint32_t program[2] = {pass.mProgram[0], pass.mProgram[1]};
        Built b{v, 0, 0};
        // The table the draw context holds for the variant: the defaults, with the selected
        // function in the copy's function slot.
        std::vector<sShader2::Param> table(shaders.getParamDefault(), shaders.getParamDefault() + shaders.getParamNum());
        if (v.mFunction != 0) {
            if (INDEX_COPY_FUNCTION >= table.size() || v.mFunction >= table.size())
                return builderFail(error, pass.mName + ": the function slot lies outside the table");
            table[INDEX_COPY_FUNCTION] = {table[v.mFunction].mValue, getFunctionKey(INDEX_COPY_FUNCTION, v.mFunction)};
        }
        b.mKeyLow = shaders.calcShaderKey(program, table.data(), v.mLayout.data(), v.mEncoding, &b.mKeyHigh);
        if (b.mKeyLow == 0 && b.mKeyHigh == 0) return builderFail(error, pass.mName + ": its key cannot be computed");
        for (const Built& o : built) {
            if (o.mKeyLow == b.mKeyLow && o.mKeyHigh == b.mKeyHigh)
                return builderFail(error, pass.mName + ": two variants of one key");
        }

        // Stage records: a vertex record per program and layouts (layout record i goes
        // with vertex record i), a pixel record per program.
        // A selected function replaces the pass's pixel program: it is the code that runs.
        const uint32_t vs = program[0] & 0xFFF, ps = v.mFunction != 0 ? v.mFunction : program[1] & 0xFFF;
        const auto vKey = std::make_pair(vs, v.mLayout);
        if (!vertexRecord.count(vKey)) {
            vertexRecord[vKey] = static_cast<uint32_t>(image.mVertex.size());
            image.mVertex.push_back({code[vs], loaded.getObject(vs)->mVersionWord});
            image.mLayouts.push_back(v.mLayout);
        }
        if (!pixelRecord.count(ps)) {
            pixelRecord[ps] = static_cast<uint32_t>(image.mPixel.size());
            image.mPixel.push_back({code[ps], loaded.getObject(ps)->mVersionWord});
        }

        // Bindings and object list as the engine reflects them; every binding must name an
        // object of its kind.
        std::vector<uint32_t> objects, bindings;
        rShaderPackage::Image::Shader s;
        s.mKeyLow = b.mKeyLow;
        s.mKeyHigh = b.mKeyHigh;
        for (uint32_t stage = 0; stage < 2; ++stage) {
            const std::vector<uint8_t>& c = code[stage == 0 ? vs : ps];
            ZrGpuShaderBlob blob;
            (void)ZrGpuShaderBlob::read(c.data(), c.size(), &blob, nullptr);
            for (const ZrGpuShaderBlob::Binding& bind : blob.mBindings) {
                const rShader2::Object* o = loaded.getObject(shaders.findObjectByName(bind.mName.c_str()) & 0xFFF);
                if (!o || !builderKindFits(bind.mType, o->mKind))
                    return builderFail(error, pass.mName + ": " + bind.mName + " names no object of its kind");
            }
            const sShader2::StageRecord record{static_cast<uint32_t>(c.size()) << 10, 0, c.data()};
            if (!shaders.reflectStage(record, stage, objects, bindings, &s.mStageCount[stage], &s.mFlags))
                return builderFail(error, pass.mName + ": its bindings cannot be reflected");
        }
        s.mBindingIndex = static_cast<uint32_t>(image.mBindings.size());
        image.mBindings.insert(image.mBindings.end(), bindings.begin(), bindings.end());
        s.mObjectIndex = static_cast<uint32_t>(image.mObjects.size());
        s.mObjectNum = static_cast<uint32_t>(objects.size());
        image.mObjects.insert(image.mObjects.end(), objects.begin(), objects.end());
        s.mVertex = vertexRecord[vKey];
        s.mPixel = pixelRecord[ps];
        s.mGeometry = rShaderPackage::NO_GEOMETRY;
        s.mLayout = s.mVertex;
        image.mShaders.push_back(s);
        built.push_back(b);
    }
    std::vector<uint8_t> packageBytes = rShaderPackage::write(image);

    // 4. The package reads back through the engine's loader and answers every key.
    {
        rShaderPackage package;
        ZrMemoryStream in(packageBytes.data(), static_cast<uint32_t>(packageBytes.size()), ZrMemoryStream::MODE_READ);
        if (!package.load(&in)) return builderFail(error, "the package written does not read back");
        for (const Built& b : built) {
            if (!package.findShader64(b.mKeyLow, b.mKeyHigh)) return builderFail(error, "the package written lost a key");
        }
    }
    mDatabaseBytes = std::move(databaseBytes);
    mPackageBytes = std::move(packageBytes);
    mImage = std::move(image);
    mBuilt = std::move(built);
    return true;
}

bool cShaderBuilder::writeFiles(const std::string& databaseFile, const std::string& packageFile,
                                std::string* error) const {
    namespace fs = std::filesystem;
    const std::pair<const std::string*, const std::vector<uint8_t>*> files[2] = {{&databaseFile, &mDatabaseBytes},
                                                                                 {&packageFile, &mPackageBytes}};
    for (const auto& [name, bytes] : files) {
        const fs::path path(*name);
        std::error_code ec;
        if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
        if (ec) return builderFail(error, path.parent_path().string() + ": " + ec.message());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        out.close();
        if (!out) return builderFail(error, path.string() + ": cannot be written");
    }
    return true;
}
