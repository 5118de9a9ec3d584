// The scalable allocator's dumps: the dump log (to the info channel, a stream or a
// time-stamped file) and the comma-separated table of live blocks. They are members of
// the core class, installed into it before main because core cannot link this module.

#include "engine/core/ZrDTI.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrScalableAllocator.h"
#include "engine/io/ZrAllocatorDump.h"
#include "engine/io/ZrFile.h"
#include "engine/io/ZrFileStream.h"
#include "engine/io/ZrReportWriter.h"

#include <cstring>

namespace {

unsigned long long address(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)); }

const char kScalableHyphens[] =
    "------------------------------------------------------------------------------------------------------------------"
    "\n";
static_assert(sizeof(kScalableHyphens) == 114 + 2);

// Report texts in Shift-JIS, as the reports are written.
// "Use .../Free .../Max Free ...(断片化率:..%)/Total ...(使用率:..%)"
const char kScalableUsageLine[] = "Use %10d/Free %10d/Max Free %10d(\222f\225\320\211\273\227\246:%2d%%)/Total %10d(\216g\227p\227"
                          "\246:%2d%%)\n";
// "アロケータのCSVダンプを開始します。ダンプの出力には操作はできません。完了までしばらくお待ちください"
const char kCsvStart[] = "\203A\203\215\203P\201[\203^\202\314CSV\203_\203\223\203v\202\360\212J\216n\202\265\202\334\202"
                         "\267\201B\203_\203\223\203v\202\314\217o\227\315\202\311\202\315\221\200\215\354\202\315\202"
                         "\305\202\253\202\334\202\271\202\361\201B\212\256\227\271\202\334\202\305\202\265\202\316\202"
                         "\347\202\255\202\250\221\322\202\277\202\255\202\276\202\263\202\242\n";
// "アロケータのCSVダンプが完了しました"
const char kCsvDone[] = "\203A\203\215\203P\201[\203^\202\314CSV\203_\203\223\203v\202\252\212\256\227\271\202\265\202"
                        "\334\202\265\202\275\n";
// "　解析中...[%d]"
const char kCsvProgress[] = "\201@\211\360\220\315\222\206...[%d]\n";
// "使用メモリ,実メモリ,確保メモリ,クラス名,関数名,ファイル,行,コールスタック情報"
const char kCsvHeaderStack[] = "\216g\227p\203\201\203\202\203\212,\216\300\203\201\203\202\203\212,\212m\225\333\203\201"
                               "\203\202\203\212,\203N\203\211\203X\226\274,\212\326\220\224\226\274,\203t\203@\203C"
                               "\203\213,\215s,\203R\201[\203\213\203X\203^\203b\203N\217\356\225\361\n";
// "使用メモリ,確保メモリ,クラス名"
const char kCsvHeader[] = "\216g\227p\203\201\203\202\203\212,\212m\225\333\203\201\203\202\203\212,\203N\203\211\203X"
                          "\226\274\n";

// Classes of the developer tools, whose blocks the table leaves out.
const char* const kCsvSkipped[] = {"Dbg", "ZrIntermediateUI", "ZrPerformanceProfiler",
                                   "ZrCollisionUtil::ZrArrayTemplate<bool"};

int percent(double part, double whole) { return whole > 0 ? static_cast<int>(part * 100.0 / whole) : 0; }

struct ScalableReportInstall {
    ScalableReportInstall() { ZrScalableAllocator::installDumps(); }
} gScalableReportInstall;

} // namespace

void ZrScalableAllocator::installDumps() {
    // Lambdas inside the member reach the private dump code.
    static const ZrAllocatorDump::WriteFn write = [](ZrAllocator& a, ZrReportWriter& out) {
        static_cast<ZrScalableAllocator&>(a).writeDumpLog(out);
    };
    sDumps.dumpLog = [](ZrScalableAllocator& a) { ZrAllocatorDump::toInfo(a, write); };
    sDumps.dumpLogTo = [](ZrScalableAllocator& a, ZrStream* s) { return ZrAllocatorDump::toStream(a, s, write); };
    sDumps.dumpCsv = [](ZrScalableAllocator& a, const char* path) {
        if (&a == gZrAllocatorTable[CATEGORY_TEMPORARY]) return false;
        ZrFile file(path, ZrFile::MODE_WRITE);
        if (!file.isWritable()) return false;
        ZrFileStream stream(&file);
        ZrReportWriter out(&stream, ZrReportWriter::ECHO_INFO);
        a.writeCsv(out);
        const bool ok = out.finish();
        stream.close();
        return ok;
    };
}

void ZrScalableAllocator::writeDumpLog(ZrReportWriter& out) {
    lockManagers();
    out.print("%s", kScalableHyphens);
    out.print("%s %s dumpLog (offset = align_offset)\n", getDTI()->getName(), mName);
    out.print(" state:  block_adr, block_size,    mem_adr,   mem_size, offset,    call_no,  user_data,   user_tag, "
              "class_name(user_tag_name)\n");
    static const char* const kLabels[] = {"  used", "  free", "system", "pool_l", "pool_g"};
    char* n = mpMemoryHead;
    while (n && peek16(n + NODE_MAGIC_AT) == NODE_MAGIC) {
        const uint32_t state = nodeState(n);
        const uint32_t blockSize = state == STATE_SYSTEM ? NODE_SIZE : units(n) * 16;
        if (state == STATE_USED) {
            const uint32_t tag = get(n, NODE_TAG);
            out.print("%s: 0x%08llx, %10d, 0x%08llx, %10d, %6d, %10d, 0x%08x, 0x%08x, %s\n", kLabels[state],
                      address(n), int(blockSize), address(n + NODE_SIZE), int(get(n, NODE_REQUEST)),
                      int(get(n, NODE_DATA)), int((get(n, NODE_INFO) >> 7) & 0x7FFFF), userDataOf(n), tag,
                      tagName(tag, ""));
        } else {
            out.print("%s: 0x%08llx, %10d, 0x%08llx, %10d, %6d, %10d, 0x%08x, 0x%08x, %s\n", kLabels[state],
                      address(n), int(blockSize), 0ull, 0, 0, 0, 0u, 0u, "");
        }
        // A broken link ends the log; the check names it.
        if (!walkNext(n, &n)) break;
    }
    unlockManagers();
    out.print("%s", kScalableHyphens);
    const uint32_t free = mTotalSize - mUsedSize;
    const uint32_t maxFree = getMaxAvail();
    const int fragmentation = free ? static_cast<int>(100.0 * (1.0 - double(maxFree) / double(free))) : 0;
    out.print(kScalableUsageLine, int(mUsedSize), int(free), int(maxFree), fragmentation, int(mTotalSize),
              percent(mUsedSize, mTotalSize));
    out.flush();
}

void ZrScalableAllocator::writeCsv(ZrReportWriter& out) {
    ZrLog::printInfo("%s", kCsvStart);
    const uint32_t stackWalk = mAttr & ATTR_DEV_STACKWALK_16;
    out.print("%s", (mAttr & (ATTR_DEV_STACKWALK_4 | ATTR_DEV_STACKWALK_8)) ? kCsvHeaderStack : kCsvHeader);
    // Room the stack-walk attributes keep for return addresses: 4, 8 or 16 of them.
    const uint32_t stackBytes = stackWalk == ATTR_DEV_STACKWALK_16  ? 64
                                : stackWalk == ATTR_DEV_STACKWALK_8 ? 32
                                : stackWalk == ATTR_DEV_STACKWALK_4 ? 16
                                                                    : 0;
    int number = 0;
    char* n = mpMemoryHead;
    while (n && peek16(n + NODE_MAGIC_AT) == NODE_MAGIC) {
        ZrLog::printInfo(kCsvProgress, number++);
        if (nodeState(n) == STATE_USED) {
            const char* className = tagName(get(n, NODE_TAG), nullptr);
            bool skipped = false;
            for (const char* part : kCsvSkipped) skipped = skipped || (className && std::strstr(className, part));
            if (!skipped) {
                const uint32_t blockSize = units(n) * 16;
                // The blocks record no return addresses, so every row ends with empty call-stack columns.
                out.print("%d,%d,%d,%s,-,-,-,-\n", int(blockSize), int(blockSize - stackBytes),
                          int(get(n, NODE_REQUEST)), className ? className : "memAlloc");
            }
        }
        if (!walkNext(n, &n)) break;
    }
    ZrLog::printInfo("%s", kCsvDone);
}
