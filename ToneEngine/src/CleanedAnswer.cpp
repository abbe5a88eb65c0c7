#include "ToneEngine/CleanedAnswer.h"

#include "ToneCore/Text.h"
#include "ToneEngine/HTTPSupport.h"

namespace tone {
namespace {

// One character of UTF-8 read at `at` of `text`: its length and code point; none when its
// bytes have not all arrived yet. A byte that starts no valid sequence reads as one
// character of its own, never white space.
struct Character {
    std::size_t length = 1;
    char32_t codePoint = 0xFFFD;
};

std::optional<Character> characterAt(const GrowingText& text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text.at(at));
    if (lead < 0x80) return Character{1, lead};
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4) return Character{};
    char32_t codePoint = lead & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= text.size()) return std::nullopt;
        const auto next = static_cast<unsigned char>(text.at(at + i));
        if ((next & 0xC0) != 0x80) return Character{};
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < smallest[length] || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return Character{};
    return Character{length, codePoint};
}

}  // namespace

void CleanedAnswer::append(std::string_view piece) {
    raw_.append(piece);
    if (opening_ == Opening::undecided) decideOpening();
    if (opening_ != Opening::chatty) return;
    if (!lineFeed_) findLineFeed();
    if (lineFeed_) scanRest();
}

TextSoFar CleanedAnswer::text() const {
    if (opening_ != Opening::chatty || !lineFeed_ || !restBegin_) return raw_.whole();
    return raw_.range(*restBegin_, restEnd_);
}

// Chatty once an opening has arrived whole; plain once none can still arrive.
void CleanedAnswer::decideOpening() {
    bool possible = false;
    for (std::string_view opening : preambleOpenings) {
        const std::size_t compared = std::min(opening.size(), raw_.size());
        bool matches = true;
        for (std::size_t i = 0; i < compared && matches; ++i) matches = raw_.at(i) == opening[i];
        if (!matches) continue;
        if (compared == opening.size()) {
            opening_ = Opening::chatty;
            return;
        }
        possible = true;
    }
    if (!possible) opening_ = Opening::plain;
}

// The first line feed that does not end a "\r\n" pair.
void CleanedAnswer::findLineFeed() {
    for (; scanned_ < raw_.size(); ++scanned_) {
        if (raw_.at(scanned_) != '\n') continue;
        if (scanned_ > 0 && raw_.at(scanned_ - 1) == '\r') continue;
        lineFeed_ = scanned_;
        decoded_ = scanned_ + 1;
        return;
    }
}

void CleanedAnswer::scanRest() {
    while (decoded_ < raw_.size()) {
        const auto character = characterAt(raw_, decoded_);
        if (!character) return;  // the rest of this character is still to come
        if (!text::isWhitespace(character->codePoint)) {
            if (!restBegin_) restBegin_ = decoded_;
            restEnd_ = decoded_ + character->length;
        }
        decoded_ += character->length;
    }
}

}  // namespace tone
