#pragma once
// Writes the demo data set: the files the program reads on its way from start-up
// to the first room, each as small as its reader takes. Every file goes through
// the one writer of its layout (the archive builder, the stream request table's
// own writer), so the set always matches what the engine reads.
//
// The files lie under "nativeDX10" below the given folder, each named as the
// program asks for it (case kept: a file system that minds case still finds
// them at once):
//   - empty archives ("arc", version 7, 8 bytes): the system, GUI, pause, title
//     sound, player and room 998 packs;
//   - header-only stream request tables ("stqr", version 2, no streams and no
//     requests, 64 bytes): the music, demo-voice and stage-music tables;
//   - the shader object database ("mfx") under the game's path and under the
//     shader system's default path, and the root shader archive holding the
//     root shader package, as the shader tool builds them (tools/shader_tool);
//   - the developer tools' debug font texture ("tex"), rendered by
//     tools/sysfont_builder from DejaVu Sans Mono;
//   - the screen captures' render targets ("rtex": the whole back buffer, one
//     level, RGBA8), through the resource's own header writer;
//   - the message windows the root and the game area open: the debug message file
//     with its font texture and the common messages of English (the language a
//     start without a locale gets) with theirs, written by tools/msg_builder.
//
//   std::string error;
//   if (!cDemoDataBuilder::writeSet("build/release/data", &error)) ...
#include <cstdint>
#include <string>
#include <vector>

class cDemoDataBuilder {
public:
    /// The kinds of file in the set, each with the one writer of its layout.
    enum Kind : uint32_t {
        KIND_ARCHIVE,        ///< an empty archive
        KIND_STREAM_REQUEST, ///< a stream request table without streams or requests
        KIND_SHADER_DATABASE, ///< the shader object database of the shader tool
        KIND_SHADER_ARCHIVE,  ///< an archive holding the shader tool's root package
        KIND_DEBUG_FONT,      ///< the tools' debug font texture (tools/sysfont_builder)
        KIND_ROOM_ARCHIVE,    ///< a room's archive holding its background collision, the box room
        KIND_RENDER_TARGET,   ///< a render-target texture ("rtex") of the screen's size
        KIND_MESSAGE_GLYPHS,  ///< the debug message file: one message, the glyph table of " " to "~"
        KIND_MESSAGE,         ///< a message file of one message of one character
        KIND_MESSAGE_FONT,    ///< a message window's font texture (tools/msg_builder)
    };
    /// The root package's resource path inside the root shader archive.
    static constexpr const char* ROOT_PACKAGE_PATH = "sc\\DX10\\root";
    /// The box room's background collision ("sbc") inside the first room's archive.
    static constexpr const char* ROOM_COLLISION_PATH = "stage\\st998\\collision\\st998";

    /// One file of the set.
    struct File {
        const char* mPath; ///< resource path in the engine's form (backslashes), no extension
        Kind mKind;
    };

    /// Every file of the set, in the order written.
    static const std::vector<File>& getFiles();
    /// The file's extension, the one its resource class loads ("arc", "stqr", "mfx").
    static const char* getExtension(Kind kind);
    /// The file's path below the set's folder, with '/' ("nativeDX10/rom/room/st998.arc").
    static std::string getHostPath(const File& file);
    /// The file's bytes; false (and `error`) when its writer fails.
    [[nodiscard]] static bool makeBytes(const File& file, std::vector<uint8_t>& out, std::string* error);
    /// Writes the whole set below the host folder `folder`, creating folders on the way and
    /// replacing files that are there; false (and `error`, naming the file) at the first
    /// failure.
    [[nodiscard]] static bool writeSet(const std::string& folder, std::string* error);
};
