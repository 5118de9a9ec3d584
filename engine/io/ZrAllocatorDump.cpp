#include "engine/io/ZrAllocatorDump.h"

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrLog.h"
#include "engine/io/ZrFile.h"
#include "engine/io/ZrFileStream.h"
#include "engine/io/ZrReportWriter.h"

#include <cstdio>

void ZrAllocatorDump::toInfo(ZrAllocator& allocator, WriteFn write) {
    ZrReportWriter out(nullptr, ZrReportWriter::ECHO_INFO);
    write(allocator, out);
    (void)out.finish();
}

bool ZrAllocatorDump::toStream(ZrAllocator& allocator, ZrStream* stream, WriteFn write) {
    if (stream) {
        if (!stream->isWritable()) return false;
        ZrReportWriter out(stream, ZrReportWriter::ECHO_INFO);
        write(allocator, out);
        return out.finish();
    }
    char name[64];
    std::snprintf(name, sizeof(name), "%sAllocator", allocator.getName());
    char path[256];
    makeDumpFileName(path, sizeof(path), name, "txt");
    return toFile(allocator, path, ZrReportWriter::ECHO_NONE, write);
}

bool ZrAllocatorDump::toFile(ZrAllocator& allocator, const char* path, int32_t echo, WriteFn write) {
    ZrFile file(path, ZrFile::MODE_WRITE);
    ZrFileStream stream(&file);
    bool ok = false;
    if (stream.isWritable()) {
        ZrReportWriter out(&stream, echo);
        write(allocator, out);
        ZrLog::printInfo("output %s\n", path);
        ok = out.finish();
    } else {
        ZrLog::printInfo("output Failed... %s\n", path);
    }
    stream.close();
    file.close();
    return ok;
}
