#include "tools/demo_data/cDemoDataBuilder.h"

#include "engine/io/ZrFile.h"
#include "engine/io/rArchive.h"
#include "engine/io/sResource.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// The set the program's walk to the first room reads, named exactly as it asks for them.
const std::set<std::string> kDemoDataExpected = {
    "nativeDX10/rom/system/kaldo_cmn.arc",
    "nativeDX10/rom/gui/loading/now_loading_jpn.arc",
    "nativeDX10/rom_pc/gui/common.arc",
    "nativeDX10/rom/gui/common/common_eng.arc",
    "nativeDX10/rom_pc/gui/title_00_win_eng.arc",
    "nativeDX10/rom_pc/id/pause.arc",
    "nativeDX10/rom/id/title/title_sound.arc",
    "nativeDX10/rom/system/game_cmn.arc",
    "nativeDX10/rom/player/uPlayerSolen.arc",
    "nativeDX10/rom/room/st998.arc",
    "nativeDX10/sound/bgm/id/id_pc.stqr",
    "nativeDX10/sound/sep_for/sep_for.stqr",
    "nativeDX10/sound/bgm/battle/battle.stqr",
    "nativeDX10/sound/demo/Demo.stqr",
    "nativeDX10/sound/demo_k/Demo.stqr",
    "nativeDX10/sound/demo_vm/Demo.stqr",
    "nativeDX10/sound/bgm/stage/stage.stqr",
};

/// Every regular file below `root`, as '/'-separated paths relative to it, names as stored.
std::set<std::string> demoDataListFiles(const fs::path& root) {
    std::set<std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) files.insert(fs::relative(e.path(), root).generic_string());
    }
    return files;
}

std::vector<uint8_t> demoDataReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class cDemoDataBuilderTest : public ZrTempDirTest {
protected:
    /// Writes the set into `folder` below the temporary folder and returns its path.
    fs::path writeSet(const std::string& folder) {
        const fs::path root = mDir / folder;
        std::string error;
        EXPECT_TRUE(cDemoDataBuilder::writeSet(root.string(), &error)) << error;
        return root;
    }
};

} // namespace

TEST_F(cDemoDataBuilderTest, WritesExactlyTheSetWithTheNamesCaseKept) {
    const fs::path root = writeSet("data");
    // Nothing more and nothing less; "uPlayerSolen" and "Demo" keep their capitals.
    EXPECT_EQ(demoDataListFiles(root), kDemoDataExpected);

    // The build's list of outputs (what it rebuilds when the tool changes) is the same set.
    std::set<std::string> built;
    std::stringstream list(ZR_DEMO_DATA_FILES);
    for (std::string item; std::getline(list, item, '|');) built.insert(item);
    EXPECT_EQ(built, kDemoDataExpected);

    // Each file's path is the one its resource class is asked for.
    for (const cDemoDataBuilder::File& file : cDemoDataBuilder::getFiles()) {
        EXPECT_EQ(kDemoDataExpected.count(cDemoDataBuilder::getHostPath(file)), 1u) << file.mPath;
    }
}

TEST_F(cDemoDataBuilderTest, EveryFileLoadsEmptyThroughItsEngineClass) {
    const fs::path root = writeSet("data");
    sResource system;
    system.setRootDirectory(ZrFile::fromHostPath(root.c_str()).c_str());
    ZrLogCapture log;
    for (const cDemoDataBuilder::File& file : cDemoDataBuilder::getFiles()) {
        SCOPED_TRACE(file.mPath);
        const uintmax_t size = fs::file_size(root / cDemoDataBuilder::getHostPath(file));
        if (file.mKind == cDemoDataBuilder::KIND_ARCHIVE) {
            EXPECT_EQ(size, 8u); // the header alone
            auto* archive = static_cast<rArchive*>(system.getResource(&rArchive::DTI, file.mPath, sResource::LOAD_SYNC));
            ASSERT_NE(archive, nullptr);
            EXPECT_TRUE(archive->getState() & cResource::STATE_LOADED);
            EXPECT_FALSE(archive->getState() & cResource::STATE_FAILED);
            EXPECT_EQ(archive->getEntryNum(), 0u);
            archive->release();
        } else {
            EXPECT_EQ(size, 64u); // the 56-byte header padded to 16
            auto* table = static_cast<rSoundStreamRequest*>(
                system.getResource(&rSoundStreamRequest::DTI, file.mPath, sResource::LOAD_SYNC));
            ASSERT_NE(table, nullptr);
            EXPECT_TRUE(table->getState() & cResource::STATE_LOADED);
            EXPECT_FALSE(table->getState() & cResource::STATE_FAILED);
            EXPECT_EQ(table->getStreamNum(), 0u);
            EXPECT_EQ(table->getRequestNum(), 0u);
            table->release();
        }
    }
    // No reader complained about any file: the archives' load profile is all that is printed.
    for (const ZrLogCapture::Line& line : log.all()) {
        if (line.text.rfind("====Archive profile result.", 0) != 0) ADD_FAILURE() << line.text;
    }
}

TEST_F(cDemoDataBuilderTest, ASecondRunWritesIdenticalBytes) {
    const fs::path first = writeSet("first");
    const fs::path second = writeSet("second");
    // Over a set already there, the files are replaced, not added to.
    const fs::path again = writeSet("first");
    for (const std::string& file : kDemoDataExpected) {
        SCOPED_TRACE(file);
        const std::vector<uint8_t> bytes = demoDataReadFile(first / file);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(demoDataReadFile(second / file), bytes);
        EXPECT_EQ(demoDataReadFile(again / file), bytes);
    }
    EXPECT_EQ(demoDataListFiles(again), kDemoDataExpected);
}

TEST_F(cDemoDataBuilderTest, TheBuildsDataFolderHoldsTheSameSet) {
    // The build wrote the set into its data folder before this program was linked.
    const fs::path built = ZR_DEMO_DATA_DIR;
    const fs::path fresh = writeSet("fresh");
    for (const std::string& file : kDemoDataExpected) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(fs::is_regular_file(built / file));
        EXPECT_EQ(demoDataReadFile(built / file), demoDataReadFile(fresh / file));
    }
}

TEST_F(cDemoDataBuilderTest, AFolderThatCannotBeMadeFailsNamingIt) {
    // A file stands where the set's folder would go.
    const fs::path blocked = mDir / "blocked";
    std::ofstream(blocked) << "x";
    std::string error;
    EXPECT_FALSE(cDemoDataBuilder::writeSet(blocked.string(), &error));
    EXPECT_NE(error.find(blocked.string()), std::string::npos) << error;
}
