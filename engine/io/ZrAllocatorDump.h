#pragma once
// Where the allocators' dump logs go. An allocator kind with a dump log (the
// scalable allocator, the extended heap) writes it into a `ZrReportWriter`;
// these functions give that writer its destination: the info channel, a
// stream, or a file named after the allocator and the local time.
//
// The allocator kinds are core classes and core cannot link the streams and
// files of this module, so each kind's dump code lives here too and is
// installed into its class before main (see `ZrScalableAllocator::Dumps`).

#include <cstdint>

class ZrAllocator;
class ZrReportWriter;
class ZrStream;

class ZrAllocatorDump {
public:
    /// Writes an allocator's dump log into `out`.
    using WriteFn = void (*)(ZrAllocator& allocator, ZrReportWriter& out);

    /// The dump log on the info channel (a writer without a stream, echoing).
    static void toInfo(ZrAllocator& allocator, WriteFn write);
    /// With a stream: false unless it is writable, else the dump log to it, echoed on the info
    /// channel. With null: the dump log to "<name>Allocator_<local time>.txt" without echo.
    static bool toStream(ZrAllocator& allocator, ZrStream* stream, WriteFn write);
    /// The dump log to the file `path` (created anew), echoed when `echo` is
    /// `ZrReportWriter::ECHO_INFO`; "output <path>" or "output Failed... <path>" on the info channel.
    static bool toFile(ZrAllocator& allocator, const char* path, int32_t echo, WriteFn write);
};
