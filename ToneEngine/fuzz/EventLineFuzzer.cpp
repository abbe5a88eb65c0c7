// libFuzzer target: the event-line parsers of both HTTP providers, the line splitter, the
// error-body reader and the preamble remover must take any bytes without crashing.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ToneEngine/HTTPEventParsers.h"
#include "ToneEngine/HTTPSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)tone::parseAnthropicEvent(bytes);
    (void)tone::parseOpenAIEvent(bytes);
    (void)tone::stripPreamble(bytes);
    (void)tone::errorMessage(bytes);
    tone::LineSplitter splitter(256);
    auto each = [](std::string_view line) {
        (void)tone::parseAnthropicEvent(line);
        (void)tone::parseOpenAIEvent(line);
        return true;
    };
    splitter.feed(bytes.substr(0, size / 2), each);
    splitter.feed(bytes.substr(size / 2), each);
    splitter.finish(each);
    return 0;
}
