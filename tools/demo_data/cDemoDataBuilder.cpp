#include "tools/demo_data/cDemoDataBuilder.h"

#include "engine/collision/rCollision.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/render/resource/rRenderTargetTexture.h"
#include "engine/render/shader/nDrawTexture.h"
#include "engine/render/shader/rShaderPackage.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "tools/arc_builder/cArcBuilder.h"
#include "tools/msg_builder/cMsgBuilder.h"
#include "tools/sbc_builder/cSbcBuilder.h"
#include "tools/shader_tool/cShaderBuilder.h"
#include "tools/sysfont_builder/cSysFontBuilder.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

namespace {

/// The folder the resource system reads native classes from, below its root.
constexpr const char* DEMO_DATA_NATIVE_FOLDER = "nativeDX10";

bool demoDataFail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

/// A stream request table without streams or requests, through the class's own writer.
bool demoDataStreamRequestBytes(std::vector<uint8_t>& out, std::string* error) {
    std::unique_ptr<rSoundStreamRequest> table(new rSoundStreamRequest());
    ZrMemoryStream stream(256, ZrMemoryStream::MODE_WRITE | ZrMemoryStream::MODE_EXPAND, nullptr);
    if (!table->write(&stream)) return demoDataFail(error, "the stream request table could not be written");
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(stream.getBuffer());
    out.assign(bytes, bytes + stream.tell());
    return true;
}

/// The shader tool's database, or its root package in an archive of its own.
bool demoDataShaderBytes(bool archive, std::vector<uint8_t>& out, std::string* error) {
    cShaderBuilder shaders;
    std::string why;
    if (!shaders.build(cShaderBuilder::getSourceFolder(), &why)) return demoDataFail(error, "shader data: " + why);
    if (!archive) {
        out = shaders.getDatabaseBytes();
        return true;
    }
    cArcBuilder arc;
    const std::vector<uint8_t>& package = shaders.getPackageBytes();
    arc.add(cDemoDataBuilder::ROOT_PACKAGE_PATH, rShaderPackage::DTI.getId(), package.data(), package.size());
    return arc.build(out, nullptr, 6, error);
}

/// The first room's archive: the box room's background collision (one part, its faces'
/// attribute word 1 so that the default filter keeps them), through the sbc writer.
bool demoDataRoomBytes(std::vector<uint8_t>& out, std::string* error) {
    const std::vector<uint8_t> sbc = cSbcBuilder::write({cSbcBuilder::makeBoxRoom()}, cSbcBuilder::LAYOUT_PAIR, {1});
    if (sbc.empty()) return demoDataFail(error, "the box room collision could not be written");
    cArcBuilder arc;
    arc.add(cDemoDataBuilder::ROOM_COLLISION_PATH, rCollision::DTI.getId(), sbc.data(), sbc.size());
    return arc.build(out, nullptr, 6, error);
}

/// A two-dimensional render target as large as the back buffer (relative size: a whole
/// side in each field), one level, RGBA8.
bool demoDataRenderTargetBytes(std::vector<uint8_t>& out) {
    out.resize(rRenderTargetTexture::FILE_SIZE);
    rRenderTargetTexture::writeHeader(out.data(), rRenderTargetTexture::KIND_2D, rRenderTargetTexture::RELATIVE_UNIT,
                                      rRenderTargetTexture::RELATIVE_UNIT, 1, nDraw::Texture::FORMAT_RGBA8, true, 1, 0);
    return true;
}

/// The debug message file: its first message is the glyph table the one-frame text
/// reads, character c at word c - 32, for " " to "~" (cells 0 to 94, half a cell wide).
std::vector<uint8_t> demoDataGlyphTableBytes() {
    std::vector<cMsgBuilder::Word> glyphs;
    for (uint16_t cell = 0; cell < 95; ++cell) glyphs.push_back(cMsgBuilder::chr(cell));
    cMsgBuilder b;
    b.addMessage(std::move(glyphs));
    return b.build();
}

/// A message file of one message of one character.
std::vector<uint8_t> demoDataMessageBytes() {
    cMsgBuilder b;
    b.addMessage({cMsgBuilder::chr(0)});
    return b.build();
}

} // namespace

const std::vector<cDemoDataBuilder::File>& cDemoDataBuilder::getFiles() {
    static const std::vector<File> files = {
        {"rom\\system\\kaldo_cmn", KIND_ARCHIVE},
        {"rom\\gui\\loading\\now_loading_jpn", KIND_ARCHIVE},
        {"rom_pc\\gui\\common", KIND_ARCHIVE},
        {"rom\\gui\\common\\common_eng", KIND_ARCHIVE},
        {"rom_pc\\gui\\title_00_win_eng", KIND_ARCHIVE},
        {"rom_pc\\id\\pause", KIND_ARCHIVE},
        {"rom\\id\\title\\title_sound", KIND_ARCHIVE},
        {"rom\\system\\game_cmn", KIND_ARCHIVE},
        {"rom\\player\\uPlayerSolen", KIND_ARCHIVE},
        // The first room's archive: the box room's collision.
        {"rom\\room\\st998", KIND_ROOM_ARCHIVE},
        {"sound\\bgm\\id\\id_pc", KIND_STREAM_REQUEST},
        {"sound\\sep_for\\sep_for", KIND_STREAM_REQUEST},
        {"sound\\bgm\\battle\\battle", KIND_STREAM_REQUEST},
        {"sound\\demo\\Demo", KIND_STREAM_REQUEST},
        {"sound\\demo_k\\Demo", KIND_STREAM_REQUEST},
        {"sound\\demo_vm\\Demo", KIND_STREAM_REQUEST},
        {"sound\\bgm\\stage\\stage", KIND_STREAM_REQUEST},
        // The database the game's main system names, and the shader system's default one.
        {"app_shader\\AppShaderPackage", KIND_SHADER_DATABASE},
        {"system\\shader\\ShaderPackage", KIND_SHADER_DATABASE},
        // The root shader archive of the platform "DX10".
        {"sa\\DX10\\root", KIND_SHADER_ARCHIVE},
        // The font the developer tools write their text with.
        {"system\\texture\\detail_sysfont_AM_NOMIP", KIND_DEBUG_FONT},
        // The screen captures' targets: the shared scene texture and the screen break's.
        {"system\\filter\\BcTempSceneTexture", KIND_RENDER_TARGET},
        {"id\\mclear\\BcScreenBreak", KIND_RENDER_TARGET},
        // The root's debug message window: its glyph table and font share the path.
        {"id\\message\\msg_debug", KIND_MESSAGE_GLYPHS},
        {"id\\message\\msg_debug", KIND_MESSAGE_FONT},
        // The game area's common messages of English and the font of every language but Japanese.
        {"language\\America\\comon_msg", KIND_MESSAGE},
        {"language\\moji00_u16_NOMIP_BM_HQ", KIND_MESSAGE_FONT},
    };
    return files;
}

const char* cDemoDataBuilder::getExtension(Kind kind) {
    switch (kind) {
    case KIND_ARCHIVE:
        return "arc";
    case KIND_STREAM_REQUEST:
        return "stqr";
    case KIND_SHADER_DATABASE:
        return "mfx";
    case KIND_SHADER_ARCHIVE:
        return "arc";
    case KIND_DEBUG_FONT:
        return "tex";
    case KIND_ROOM_ARCHIVE:
        return "arc";
    case KIND_RENDER_TARGET:
        return "rtex";
    case KIND_MESSAGE_GLYPHS:
    case KIND_MESSAGE:
        return "msg";
    case KIND_MESSAGE_FONT:
        return "tex";
    }
    return "";
}

std::string cDemoDataBuilder::getHostPath(const File& file) {
    std::string host = std::string(DEMO_DATA_NATIVE_FOLDER) + "/" + file.mPath + "." + getExtension(file.mKind);
    for (char& c : host) {
        if (c == '\\') c = '/';
    }
    return host;
}

bool cDemoDataBuilder::makeBytes(const File& file, std::vector<uint8_t>& out, std::string* error) {
    out.clear();
    switch (file.mKind) {
    case KIND_ARCHIVE:
        // No entries: the 8-byte header alone.
        return cArcBuilder().build(out, nullptr, 6, error);
    case KIND_STREAM_REQUEST:
        return demoDataStreamRequestBytes(out, error);
    case KIND_SHADER_DATABASE:
        return demoDataShaderBytes(false, out, error);
    case KIND_SHADER_ARCHIVE:
        return demoDataShaderBytes(true, out, error);
    case KIND_DEBUG_FONT:
        return cSysFontBuilder::build(cSysFontBuilder::DEFAULT_FONT, out, error);
    case KIND_ROOM_ARCHIVE:
        return demoDataRoomBytes(out, error);
    case KIND_RENDER_TARGET:
        return demoDataRenderTargetBytes(out);
    case KIND_MESSAGE_GLYPHS:
        out = demoDataGlyphTableBytes();
        return true;
    case KIND_MESSAGE:
        out = demoDataMessageBytes();
        return true;
    case KIND_MESSAGE_FONT:
        // The glyph cells are 24 texels of a 512-texel-wide font (the files' header).
        out = cMsgBuilder::buildFontTexture(512, 512);
        return true;
    }
    return demoDataFail(error, "unknown kind of file");
}

bool cDemoDataBuilder::writeSet(const std::string& folder, std::string* error) {
    namespace fs = std::filesystem;
    for (const File& file : getFiles()) {
        const fs::path target = fs::path(folder) / getHostPath(file);
        std::vector<uint8_t> bytes;
        std::string why;
        if (!makeBytes(file, bytes, &why)) return demoDataFail(error, target.string() + ": " + why);
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec) return demoDataFail(error, target.parent_path().string() + ": " + ec.message());
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) return demoDataFail(error, target.string() + ": cannot be written");
    }
    return true;
}
