// The extended heap's dump log (to the info channel, a stream or a time-stamped file),
// installed into the core class before main because core cannot link this module.

#include "engine/core/ZrDTI.h"
#include "engine/core/ZrExHeapAllocator.h"
#include "engine/io/ZrAllocatorDump.h"
#include "engine/io/ZrReportWriter.h"

#include <cstring>

namespace {

const char kExHeapHyphens[] =
    "------------------------------------------------------------------------------------------------------------------"
    "\n";
const char kSection[] = "=========================\n";
const char kColumns[] =
    " state:     memAdr,    memSize, offset,     callNo, createTime,   userData,    userTag,  systemTag, className\n";
// "Use ...(断片化率:..%)/Total ...(使用率:..%)" in Shift-JIS.
const char kExHeapUsageLine[] = "\nUse %10lld/Free %10lld/Max Free %10lld(\222f\225\320\211\273\227\246:%2d%%)/Total %10lld(\216g"
                          "\227p\227\246:%2d%%)\n";

struct ExHeapReportInstall {
    ExHeapReportInstall() { ZrExHeapAllocator::installDumps(); }
} gExHeapReportInstall;

} // namespace

void ZrExHeapAllocator::installDumps() {
    static const ZrAllocatorDump::WriteFn write = [](ZrAllocator& a, ZrReportWriter& out) {
        static_cast<ZrExHeapAllocator&>(a).writeDumpLog(out);
    };
    sDumps.dumpLog = [](ZrExHeapAllocator& a) { ZrAllocatorDump::toInfo(a, write); };
    sDumps.dumpLogTo = [](ZrExHeapAllocator& a, ZrStream* s) { return ZrAllocatorDump::toStream(a, s, write); };
}

void ZrExHeapAllocator::writeBlockLines(ZrReportWriter& out, const HeapRecord& heap) {
    for (uint32_t r = heap.firstBlock; r; r = get(header(r), HEADER_NEXT)) {
        const char* h = header(r);
        const bool free = isFree(h);
        const uint32_t tag = get(h, HEADER_TAG);
        const ZrDTI* dti = tag ? ZrDTI::from(tag) : nullptr;
        out.print("  %s: 0x%08llx, %10d, %6d, %10d, %10d, 0x%08x, 0x%08x, 0x%08x, %s\n", free ? "free" : "used",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(mpRegion + get(h, HEADER_DATA))),
                  int(sizeOf(h)), int(gapOf(h)), int(get(h, HEADER_CALL)), int(get(h, HEADER_TIME)),
                  uint32_t(peek16(h + HEADER_FLAGS) & USER_DATA_MASK), tag, uint32_t(peek16(h + HEADER_SYSTEM_TAG)),
                  dti && dti->getName() ? dti->getName() : "");
    }
}

void ZrExHeapAllocator::writeDumpLog(ZrReportWriter& out) {
    const bool locked = lockIfNeeded();
    const long long total = mTotalSize;
    const long long used = mUsedSize;
    const long long maxUsed = mMaxUsedSize;
    const long long maxAvail = getMaxAvail();
    out.print("%s", kExHeapHyphens);
    out.print("%s %s %s\n\n", getDTI()->getName(), mName, "dumpLog");
    out.print("totalSize : %lld(%lldkb), usedSize : %lld(%lldkb), maxUsedSize : %lld(%lldkb), maxAvailSize : "
              "%lld(%lldkb)\n",
              total, total / 1024, used, used / 1024, maxUsed, maxUsed / 1024, maxAvail, maxAvail / 1024);
    out.print("mHeapNum : %d, mHeapIndex : %d, mBlockIndex : %d\n\n", int(mHeapNum), int(mHeapIndex),
              int(mBlockIndex));
    out.print("%s", kSection);
    out.print("DefaultHeap\n");
    out.print("%s", kSection);
    out.print("%s", kColumns);
    if (mpRegion) writeBlockLines(out, mDefaultHeap);
    for (uint32_t d = 0; d < mHeapNum; ++d) {
        uint32_t count = 0;
        const HeapRecord* records = descriptorRecords(d, &count);
        char name[17] = {};
        if (records) std::memcpy(name, mpHeapBlocks + size_t(d) * DESCRIPTOR_SIZE + 8, 16);
        for (uint32_t i = 0; i < count; ++i) {
            out.print("%s", kSection);
            out.print("HeapBlock %s : %d\n", name, int(i));
            out.print("%s", kSection);
            out.print("%s", kColumns);
            writeBlockLines(out, records[i]);
        }
    }
    const long long free = total - used;
    const int fragmentation = free > 0 ? static_cast<int>(100.0 * (1.0 - double(maxAvail) / double(free))) : 0;
    const int usage = total > 0 ? static_cast<int>(used * 100.0 / double(total)) : 0;
    out.print(kExHeapUsageLine, used, free, maxAvail, fragmentation, total, usage);
    out.print("%s", kExHeapHyphens);
    unlockIf(locked);
    out.flush();
}
