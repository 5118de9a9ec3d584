#pragma once
// The system clipboard as the engine sees it: opened by one user at a time,
// holding one block of bytes per format. Formats are small numbers (1 is text).
//
// This backend keeps the clipboard inside the process, which is all a machine
// without a display has; a desktop backend joins it with the window layer.

#include <cstdint>
#include <vector>

class ZrPlatformClipboard {
public:
    static constexpr uint32_t FORMAT_TEXT = 1;

    /// Takes the clipboard for the calling thread; false while another user holds it.
    [[nodiscard]] static bool open();
    static void close();
    /// Removes every format's data. Needs the clipboard open.
    static bool empty();
    /// Stores a copy of `size` bytes under `format`. Needs the clipboard open.
    static bool setData(uint32_t format, const void* data, uint32_t size);
    /// The bytes stored under `format` (null when none) and their size. Valid until the
    /// clipboard is closed. Needs the clipboard open.
    static const char* getData(uint32_t format, uint32_t* size);
};
