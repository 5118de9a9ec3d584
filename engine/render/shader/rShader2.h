#pragma once
// The shader object database ("mfx"): every technique, pass program, function,
// constant buffer, parameter, state and input-layout description of the
// renderer as one numbered object. The shader system binds it once at start
// (`sShader2::bindObjects`) and from then on only reads it.
//
// Objects are held unpacked: index i of `mObject` is object index i (1 to
// 4095; index 0 is never an object). An object's id is its index with the low
// 20 bits of the CRC-32 of its name above it (`sShader2::getObjectId`).
//
// The file reader fills these structures; tests and tools fill them through
// `addObject` and the fields:
//
//   rShader2 db;
//   const uint32_t f = db.addObject("FLight", rShader2::KIND_FUNCTION);
//   db.getObject(f)->mFunctionDep = {g};      // g: another function's index
//   const uint32_t t = db.addObject("TMesh", rShader2::KIND_TECHNIQUE);
//   db.getObject(t)->mPass.push_back({...});
//
// The state and input-layout objects (kinds 3-6, 9, 10) carry the draw object
// that was made from their description, one reference owned by the database.

#include "engine/io/cResource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nDraw {
class Resource;
}

class rShader2 : public cResource {
    ZR_DTI_DECLARE(rShader2)

    /// Object indices use 12 bits.
    static constexpr uint32_t OBJECT_NUM = 4096;
    /// Program stages of a pass: vertex, pixel, geometry and three further ones.
    static constexpr uint32_t STAGE_NUM = 6;
    /// The annotation type of a text.
    static constexpr uint32_t ANNOTATION_STRING = 7;

    /// Object kinds (bits 0-5 of the object's kind word).
    enum Kind : uint32_t {
        KIND_CONSTANT_BUFFER = 0,
        KIND_PARAMETER = 1,
        KIND_FUNCTION = 2,
        KIND_SAMPLER = 3,
        KIND_BLEND = 4,
        KIND_DEPTH_STENCIL = 5,
        KIND_RASTERIZER = 6,
        KIND_TECHNIQUE = 7,
        KIND_STRUCT = 8,
        KIND_INPUT_LAYOUT = 9,
        KIND_SAMPLER2 = 10,
        KIND_NONE = 0xFF, ///< a missing object (its index names nothing)
    };

    /// One pass of a technique.
    struct Pass {
        uint32_t mProgram[STAGE_NUM] = {}; ///< program function ids: vertex, pixel, geometry, three more (0 none)
        /// Bits 0-9 the index of the blend state object, 10-19 the rasterizer's, 20-31 the
        /// depth-stencil's (0 none).
        uint32_t mStateWord = 0;
        std::string mName;
    };

    /// A named value attached to a function (the text of "ReferenceFunction" and kin).
    struct Annotation {
        std::string mName;
        uint32_t mType = 0; ///< low 4 bits; ANNOTATION_STRING for a text
        std::string mText;
    };

    struct Object {
        std::string mName;
        uint32_t mKind = KIND_NONE;
        /// Constant buffers: the default contents, one word per 32-bit constant.
        std::vector<uint32_t> mContents;
        /// Functions: the function slots their code selects among, then the other slots
        /// (parameters and buffers) it reads.
        std::vector<uint16_t> mFunctionDep;
        std::vector<uint16_t> mOtherDep;
        std::vector<Annotation> mAnnotation;
        /// Techniques: the passes, and whether the technique belongs to the area package.
        std::vector<Pass> mPass;
        bool mbArea = false;
        /// The object's version word, and (functions) the objects whose versions a shader
        /// cache file's version digest takes before it.
        uint32_t mVersionWord = 0;
        std::vector<uint16_t> mVersionList;
        /// Input layouts: the elements' names and packed element words (one each).
        std::vector<std::string> mElementName;
        std::vector<uint32_t> mElementWord;
        /// Sampler, blend, depth-stencil and rasterizer states: the packed description (8, 4,
        /// 2 and 4 words; the rest 0).
        uint32_t mDescription[8] = {};
        /// States and input layouts: the draw object made from the description (owned).
        nDraw::Resource* mpState = nullptr;
    };

    static constexpr uint32_t MAGIC = 0x0058464D; // "MFX\0"
    static constexpr uint16_t MAJOR = 53;
    static constexpr uint16_t MINOR = 33;

    rShader2();
    ~rShader2() override;

    /// Reads a database file ("mfx"): every offset, count and text is checked against the
    /// file and the objects are unpacked into the structures above (the file's bytes are not
    /// kept). False (message printed, the objects as before) for a bad file. Every field of
    /// the packed state descriptions is checked against what the device takes
    /// (`nDraw::SamplerState::check` and kin); one out of range fails the load, naming the
    /// object and the field. Once the whole file has passed, each state object gets its
    /// draw object (device state) made from its description, and each input layout its
    /// `nDraw::InputLayout` from its element words (the pair's first word is the element's
    /// number in `mElementName`).
    bool load(ZrStream* stream) override;
    /// The file bytes of the objects (the one writer of the layout; tests and the shader
    /// tool use it), input layouts with their elements and states with their descriptions.
    [[nodiscard]] std::vector<uint8_t> write() const;
    /// Words of the packed description of an object of `kind` (0 for kinds without one).
    [[nodiscard]] static uint32_t getDescriptionNum(uint32_t kind);
    /// Checks the packed description `words` of a state of `kind`: null when the device takes
    /// every field, else the field's name (its value in `*value`).
    [[nodiscard]] static const char* checkDescription(uint32_t kind, const uint32_t* words, uint32_t* value);
    /// The draw object of a state of `kind` made from `words` (one reference, the caller's);
    /// null for other kinds. The words must have passed `checkDescription`.
    [[nodiscard]] static nDraw::Resource* createState(uint32_t kind, const uint32_t* words);
    rShader2(const rShader2&) = delete;
    rShader2& operator=(const rShader2&) = delete;

    const char* getExtension() override { return "mfx"; }

    /// Appends an object; returns its index, or 0 (nothing added, counted and printed once)
    /// when all 4,095 indices are taken.
    uint32_t addObject(const char* name, uint32_t kind);
    /// Takes one reference of `state` as the draw object of object `index`.
    void setState(uint32_t index, nDraw::Resource* state);
    /// The object of `index`, or null (index 0, out of range).
    [[nodiscard]] Object* getObject(uint32_t index);
    [[nodiscard]] const Object* getObject(uint32_t index) const;
    /// Object indices in use plus one (index 0 counts).
    [[nodiscard]] uint32_t getObjectNum() const { return static_cast<uint32_t>(mObject.size()); }

    /// The shader version every package must have been built with.
    uint32_t mVersion = 0;

private:
    std::vector<Object> mObject;
    uint32_t mRefusedNum = 0;
};
