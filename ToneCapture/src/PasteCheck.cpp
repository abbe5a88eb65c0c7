// Whether a field shows a paste. Toolkits give line breaks in several forms (CRLF from the
// clipboard, Qt's paragraph and line separators), and LibreOffice makes a paragraph of every
// pasted line, each its own text object: only the pasted text's last line is looked for,
// right before the caret.

#include "ToneCapture/PasteboardStrategies.h"

#include <string_view>

namespace tone {

namespace {

std::string withLineFeeds(std::string_view text) {
    static constexpr std::string_view lineSeparator = "\xE2\x80\xA8";
    static constexpr std::string_view paragraphSeparator = "\xE2\x80\xA9";
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("\r\n")) {
            plain += '\n';
            ++i;
        } else if (rest.starts_with(lineSeparator) || rest.starts_with(paragraphSeparator)) {
            plain += '\n';
            i += lineSeparator.size() - 1;
        } else {
            plain += text[i] == '\r' ? '\n' : text[i];
        }
    }
    return plain;
}

std::string lastLine(const std::string& text) {
    const auto cut = text.rfind('\n');
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

}  // namespace

PasteCheck judgePaste(const std::string& pasted, const std::optional<FieldText>& before,
                      const std::optional<FieldText>& now) {
    if (!now) return PasteCheck::unknown;
    const std::string expected = lastLine(withLineFeeds(pasted));
    if (!expected.empty() && withLineFeeds(now->beforeCaret).ends_with(expected)) {
        return PasteCheck::shown;
    }
    if (before && before->content == now->content) return PasteCheck::notShown;
    return PasteCheck::unknown;
}

}  // namespace tone
