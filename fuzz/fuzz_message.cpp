// The message file ("msg") on arbitrary bytes: no crash, overrun or leak; a
// loaded file's message starts all lie inside its stream, the stream is
// closed by end words, and numbers outside the count name no message.
#include "engine/io/ZrMemoryStream.h"
#include "fuzz/ZrFuzzSupport.h"
#include "game/data/rMessage.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> copy(data, data + size);
    rMessage m;
    ZrMemoryStream stream(copy.data(), uint32_t(copy.size()), ZrMemoryStream::MODE_READ);
    const bool loaded = m.load(&stream);
    ZR_FUZZ_CHECK(loaded == m.isReady());
    if (!loaded) {
        ZR_FUZZ_CHECK(m.getMessageStart(0) == nullptr);
        return 0;
    }
    const rMessage::Word* first = m.getFirstWord();
    const rMessage::Word* end = m.getStreamEnd();
    ZR_FUZZ_CHECK(m.getWordCount() > 0 && m.getWordCount() <= rMessage::WORD_MAX);
    ZR_FUZZ_CHECK(m.isEnd(end) && m.isEnd(m.getGuardEnd()));
    for (int32_t n = -1; n <= int32_t(m.getMessageNum()) + 1; ++n) {
        const rMessage::Word* w = m.getMessageStart(n);
        ZR_FUZZ_CHECK(!w || (n >= 0 && n < int32_t(m.getMessageNum()) && w >= first && w < end));
    }
    return 0;
}
