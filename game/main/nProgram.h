#pragma once
// The program's start: the allocator categories and the eight named heaps that
// every engine object is allocated from, the start mode read from the command
// line, the refusal inside a remote session, the user's folders, the settings
// file, and the application system whose message loop runs until the game ends.
//
//   int main(int argc, char** argv) {
//       nProgram::setupAllocatorCategories();   // before any engine object exists
//       return nProgram::run(argc, argv);
//   }
//
// The heaps are set up once in a process and live until it ends: a block must go
// back to the allocator it came from, so the table slots are never changed while
// objects live. That is why `run` (which tests start) does not set them up.
// Everything here runs on the primary thread before other threads exist.

#include <cstdint>

class ZrAllocator;

namespace nProgram {

/// Start modes (`getStartMode`).
enum StartMode : int32_t {
    START_NORMAL = 0,
    START_SAVE_FILE = 1,    ///< the command line names a save file: the game starts at mission select
    START_MEDIA_CENTER = 2, ///< started by the media centre, whose shell is relaunched at the end
};

constexpr uint32_t CATEGORY_COUNT = 22;            ///< categories named after the set-up
constexpr uint32_t CATEGORY_TABLE_CAPACITY = 256;  ///< room of the temporary category table
constexpr uint32_t HEAP_NUM = 8;
constexpr uint32_t BUFFER_SIZE = 65536;            ///< the command-line copy and the start directory

/// One entry of the built-in category table.
struct CategoryEntry {
    const char* name;
    uint32_t category;
};

/// One heap of the set-up: a scalable allocator and the table slots it serves.
struct HeapPlan {
    const char* name;
    uint32_t size;          ///< bytes reserved at start
    uint32_t poolType;      ///< `ZrScalableAllocator::ALLOC_POOL_*`
    uint32_t managerCount;
    uint32_t slotCount;
    uint8_t slots[5];       ///< allocator table slots (categories)
};

/// The built-in category table, `count` entries (229).
const CategoryEntry* getCategoryTable(uint32_t* count);
/// The eight heaps, in the order they are built.
const HeapPlan* getHeapPlans();

/// Names the categories 10 to 21, applies the built-in category table to every type
/// record, then builds the heaps into the allocator table (`setupHeaps`). Once per
/// process, before any object that a changed slot would serve is allocated.
void setupAllocatorCategories();
/// Builds the eight heaps into the process's allocator table.
void setupHeaps();
/// Builds the eight heaps and stores them in `table` (64 slots) as `getHeapPlans` says;
/// slots no heap serves are left as they are. A heap whose memory cannot be reserved is
/// deleted and its slots keep their allocator ("Heap %s: can't reserve %u bytes" on the
/// error channel). Returns how many heaps were built.
uint32_t buildHeaps(ZrAllocator** table);

/// The start mode of a command line: one holding ".Kaldo" anywhere (case-sensitive) is 1,
/// exactly "-mce" is 2, anything else (empty, "-mce" with more text) 0.
[[nodiscard]] int32_t getStartMode(const char* commandLine);
/// The text the remote-session refusal shows for a language id: its primary language
/// (low 10 bits) picks German, English, Spanish, French, Italian or Japanese; any other
/// language gets the English text.
[[nodiscard]] const char* getRemoteSessionMessage(uint32_t languageId);
/// True when the program runs in a remote session, after showing the refusal. There is
/// no remote desktop session to detect on Linux: always false.
[[nodiscard]] bool checkRemoteSession();
/// Relaunches the media centre shell; true when it started. There is none on Linux: false.
bool relaunchMediaCenter();

/// The start mode `run` recorded (0 before).
[[nodiscard]] int32_t getRecordedStartMode();
/// The copy of the command line `run` took ("" before).
[[nodiscard]] const char* getCommandLineCopy();
/// The current directory as it was when `run` started ("" before).
[[nodiscard]] const char* getStartDirectory();

/// Runs the game with the process's arguments (`argv[0]` the program's path; a response
/// file named by "@file" after it is read by the application system); the command line
/// is the other arguments joined by spaces. Records the start mode, refuses a remote
/// session, creates the user's folders, points the settings file at "config.ini" of the
/// configuration folder, and runs the application. Returns the exit code: -1 refused in
/// a remote session; 1 when the application could not start (another copy runs, no
/// window, no online service); otherwise the message loop's.
int32_t run(int32_t argc, const char* const* argv);

} // namespace nProgram
