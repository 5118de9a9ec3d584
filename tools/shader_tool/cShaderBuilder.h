#pragma once
// Builds the renderer's shader data from the GLSL programs kept in the
// repository (tools/shader_tool/shaders): the shader object database ("mfx",
// through `rShader2::write`) and the root shader package ("spkg", through
// `rShaderPackage::write`) whose compiled shaders are our device's shader
// blobs (GLSL text plus reflection, `cShaderSource`).
//
// The catalogue below fixes what the data holds: every object at the index the
// renderer's own code addresses it by, and every technique pass with the
// layouts and target encodings it is drawn under. For each such variant the
// builder computes the shader key exactly as the engine does
// (`sShader2::calcShaderKey` on the bound database) and its bindings and object
// list exactly as the engine reflects them (`sShader2::reflectStage`), so a
// draw context asking for the pass finds it in the package.
//
//   cShaderBuilder builder;
//   std::string error;
//   if (!builder.build(cShaderBuilder::getSourceFolder(), &error)) ...
//   const std::vector<uint8_t>& mfx = builder.getDatabaseBytes();
//   const std::vector<uint8_t>& spkg = builder.getPackageBytes();
//
// The shader version of the database and the package is the CRC-32 of the
// sources and the catalogue, so a package is only ever taken with the database
// it was built with; the same sources give the same bytes every time.
//
// While it builds, the builder binds the database in a shader system of its
// own: it refuses to run while another shader system exists (the engine has one
// at a time).

#include "engine/render/sRender.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShaderPackage.h"
#include "platform/gpu/ZrGpuShaderBlob.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class cShaderBuilder {
public:
    /// Object indices of the catalogue. The target-quad technique and layout sit where the
    /// draw context's clears and copies address them (`cDraw::TECHNIQUE_TARGET_QUAD`,
    /// `cDraw::INPUT_TARGET_QUAD`), with names whose hashes give those ids; the copy quad's
    /// layout is found by its name (`sRender::COPY_LAYOUT_NAME`).
    enum Index : uint32_t {
        INDEX_LAYOUT_TARGET_QUAD = 2,
        INDEX_LAYOUT_COPY_QUAD = 3,
        INDEX_VS_TARGET_QUAD = 4,
        INDEX_PS_TARGET_FILL1 = 5, ///< 5 to 8: fills of one to four targets
        INDEX_VS_COPY_QUAD = 9,
        INDEX_PS_COPY_TEXTURE = 10,
        INDEX_COPY_SAMPLER = 12,   ///< the sampler a copy reads its source through
        /// The texture a copy reads (a parameter), at the slot the renderer binds copy sources
        /// to (`sRender::SLOT_COPY_SOURCE`).
        INDEX_COPY_SOURCE = sRender::SLOT_COPY_SOURCE,
        /// The copy's constant block (`sRender::SLOT_COPY_LEVEL`): float 0 is the exponent of
        /// the gamma-correcting copy (and the level a downsample reads).
        INDEX_COPY_PARAM = sRender::SLOT_COPY_LEVEL,
        /// The copy pixel program's function slot (`sRender::SLOT_COPY_FUNCTION`): bound to
        /// itself it is the plain copy; bound to the gamma function, the copy raises the
        /// texel to the power in float 0 of the copy's constant block.
        INDEX_COPY_FUNCTION = sRender::SLOT_COPY_FUNCTION,
        INDEX_COPY_GAMMA_FUNCTION = 1042,
        /// Bound into the copy's function slot, the copy reads the source's level given in
        /// float 0 of the copy's constant block (the downsample of a mip chain).
        INDEX_COPY_LEVEL_FUNCTION = 1043,
        /// The output-merger states of clears and copies, at the slots the draw context reads:
        /// blend states writing every channel, none, and channel masks 1 to 14 (471-484);
        /// depth-stencil states for no depth, a depth clear, a depth and stencil clear and a
        /// stencil clear; the rasterizer state (solid, no culling).
        INDEX_BLEND_WRITE_ALL = 384,
        INDEX_BLEND_WRITE_NONE = 398,
        INDEX_BLEND_WRITE_MASK = 470, ///< + the mask
        INDEX_DEPTH_NONE = 435,
        INDEX_DEPTH_CLEAR = 439,
        INDEX_DEPTH_STENCIL_CLEAR = 440,
        INDEX_STENCIL_CLEAR = 443,
        INDEX_RASTER_SOLID = 444,
        INDEX_TECHNIQUE_TARGET_QUAD = 2901,
    };
    /// Passes of the target-quad technique that have programs: the texture copy (the pass the
    /// renderer's copies select, `sRender::COPY_PASS`), then the clears of one (also the
    /// quad of target copies), two, three and four targets.
    enum Pass : uint32_t {
        PASS_COPY_TEXTURE = sRender::COPY_PASS,
        PASS_FILL1 = 2,
        PASS_FILL2 = 15,
        PASS_FILL3 = 16,
        PASS_FILL4 = 17,
        PASS_NUM = 18,
    };
    /// Target encodings: one per output-encoding class of a single target (0 to 13).
    static constexpr uint32_t ENCODING_NUM = 14;

    /// One program of the catalogue: a function object and the GLSL file it is built from.
    struct Program {
        uint32_t mIndex;
        const char* mpName;
        const char* mpFile; ///< below the source folder
        ZrGpuStage mStage;
    };
    /// One variant of a pass to build: the stream layouts, the target encoding and the
    /// function bound into the copy's function slot (0: the slot's own, the plain copy).
    struct Variant {
        uint32_t mPass;
        std::array<uint32_t, 4> mLayout;
        uint32_t mEncoding;
        uint32_t mFunction = 0;
    };
    /// A shader of the package with what it was built from (for tests and reports).
    struct Built {
        Variant mVariant;
        uint32_t mKeyLow = 0;
        uint32_t mKeyHigh = 0;
    };

    cShaderBuilder();
    ~cShaderBuilder();
    cShaderBuilder(const cShaderBuilder&) = delete;
    cShaderBuilder& operator=(const cShaderBuilder&) = delete;

    /// The programs of the catalogue, in object-index order.
    [[nodiscard]] static const std::vector<Program>& getPrograms();
    /// The folder of the GLSL sources this build was configured with.
    [[nodiscard]] static const char* getSourceFolder();
    /// The id of object `index` of the catalogue: index | (name hash << 12); 0 for none.
    [[nodiscard]] static uint32_t getObjectId(uint32_t index);
    /// The key a function slot takes when function `function` is bound into slot `slot`
    /// (both catalogue indices): ((slot hash ^ function hash) << 12) | function.
    [[nodiscard]] static uint32_t getFunctionKey(uint32_t slot, uint32_t function);

    /// Reads the programs from `folder` and builds the database and the root package.
    /// False with the reason (naming the file) in `error`; nothing is kept then.
    [[nodiscard]] bool build(const std::string& folder, std::string* error);
    /// Builds from program texts given by file name (what `build` reads from the folder).
    [[nodiscard]] bool buildFromTexts(const std::vector<std::pair<std::string, std::string>>& texts,
                                      std::string* error);

    [[nodiscard]] const std::vector<uint8_t>& getDatabaseBytes() const { return mDatabaseBytes; }
    [[nodiscard]] const std::vector<uint8_t>& getPackageBytes() const { return mPackageBytes; }
    [[nodiscard]] const rShaderPackage::Image& getPackageImage() const { return mImage; }
    [[nodiscard]] const std::vector<Built>& getBuilt() const { return mBuilt; }
    [[nodiscard]] uint32_t getVersion() const { return mImage.mVersion; }

    /// Writes the database to `databaseFile` and the package to `packageFile` (host paths,
    /// folders made on the way); false (and `error`) when a file cannot be written.
    [[nodiscard]] bool writeFiles(const std::string& databaseFile, const std::string& packageFile,
                                  std::string* error) const;

private:
    std::vector<uint8_t> mDatabaseBytes;
    std::vector<uint8_t> mPackageBytes;
    rShaderPackage::Image mImage;
    std::vector<Built> mBuilt;
};
