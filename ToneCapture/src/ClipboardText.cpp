// The clipboard writer that keeps the user's other formats, and the choice between the
// clipboard's text forms.

#include "ToneCapture/PasteboardStrategies.h"

#include <array>
#include <string_view>

namespace tone {

namespace {

// Forms that carry text, which the rewrite replaces: kept, an old one would be pasted instead
// of the rewrite by the targets that prefer it.
bool isTextForm(std::string_view format) {
    static constexpr std::array<std::string_view, 5> exact{
        "UTF8_STRING", "STRING", "TEXT", "COMPOUND_TEXT", "x-kde-passwordManagerHint"};
    static constexpr std::array<std::string_view, 6> prefixes{"text/",
                                                              "application/rtf",
                                                              "application/x-openoffice",
                                                              "application/x-libreoffice",
                                                              "application/x-moz-",
                                                              "chromium/"};
    for (auto name : exact) {
        if (format == name) return true;
    }
    for (auto prefix : prefixes) {
        if (format.substr(0, prefix.size()) == prefix) return true;
    }
    return false;
}

std::string withoutCarriageReturns(const std::string& text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
    }
    return plain;
}

QCoro::Task<std::optional<std::vector<PasteboardItem>>> readItemsOrNothing(Pasteboard& board) {
    auto read = co_await board.readItems();
    if (!read.ok()) co_return std::nullopt;
    co_return std::move(read.value());
}

}  // namespace

void copyTextKeepingOtherFormats(Pasteboard& board, const std::string& text) {
    PasteboardItem item{{"text/plain", QByteArray::fromStdString(text)}};
    // The read is bounded and runs the event loop while it waits; an owner that did not
    // answer keeps nothing but the text.
    const auto read = QCoro::waitFor(readItemsOrNothing(board));
    for (const auto& earlier : read.value_or(std::vector<PasteboardItem>{})) {
        for (const auto& [format, bytes] : earlier) {
            if (!isTextForm(format)) item.emplace_back(format, bytes);
        }
    }
    board.clear();
    board.writeItems({item});
}

std::optional<std::string> preferredTextForm(const std::vector<std::optional<std::string>>& forms) {
    const std::optional<std::string>* first = nullptr;
    for (const auto& form : forms) {
        if (form) {
            first = &form;
            break;
        }
    }
    if (first == nullptr) return std::nullopt;
    if ((*first)->find("\r\n") == std::string::npos) return *first;
    const std::string plain = withoutCarriageReturns(**first);
    for (const auto& form : forms) {
        if (form && *form == plain) return form;
    }
    return *first;
}

}  // namespace tone
