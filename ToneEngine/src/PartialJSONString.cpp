/*
 * Reads a JSON object as it arrives in pieces and gives out the text of one watched top-level
 * string before the object is complete. feed() accepts chunks cut at any byte, since the whole
 * position is kept in members between calls. step() walks keys and colons, then hands each value
 * to stepTarget() and stepUnicode() if it is the watched one, or to stepSkip() if not. Decoded
 * text gathers in value_, and text() holds back a character whose bytes have not all come. Once
 * the watched string or the object closes, further input is ignored.
 */
#include "ToneEngine/PartialJSONString.h"

namespace tone {

namespace {

// Stands in for broken escapes and unpaired surrogates.
constexpr std::uint32_t replacementCharacter = 0xFFFD;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isHighSurrogate(std::uint32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(std::uint32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Returns -1 for a character that is not a hex digit, which stepUnicode() takes as the end of a
// broken escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char unescaped(char c) {
    switch (c) {
        case 'n':
            return '\n';
        case 't':
            return '\t';
        case 'r':
            return '\r';
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        default:
            return c;  // '"', '\\', '/' and anything a lenient writer put there
    }
}

}  // namespace

PartialJSONString::PartialJSONString(std::string key) : key_(std::move(key)) {}

void PartialJSONString::feed(std::string_view bytes) {
    while (!bytes.empty() && state_ != State::done) {
        // The fast path is closed while a high surrogate is pending: the next byte must go through
        // stepTarget(), which either starts the possible second half or flushes the lone one ahead
        // of the text.
        if (state_ == State::inTarget && !highSurrogate_) {
            // Plain text up to the next escape or quote goes in as one piece.
            const std::size_t run = std::min(bytes.find_first_of("\\\""), bytes.size());
            value_.append(bytes.substr(0, run));
            bytes.remove_prefix(run);
            if (bytes.empty()) return;
        }
        step(bytes.front());
        bytes.remove_prefix(1);
    }
}

// The length of the value without a trailing, still incomplete UTF-8 sequence.
std::size_t PartialJSONString::wholeCharacterLength() const {
    const std::size_t size = value_.size();
    // Four bytes back is enough, since no UTF-8 sequence is longer. If only continuation bytes are
    // found there, the full length is returned.
    for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
        auto byte = static_cast<unsigned char>(value_.at(size - back));
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: keep looking for the lead
        // The lead byte tells how long its sequence is. With E2 82 at the end, the lead is found
        // at back 2 and needs 3, so both bytes are held back; once AC follows, back is 3 and the
        // full length counts.
        std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return needed > back ? size - back : size;
    }
    return size;
}

// Empty optional until the watched string has opened; after that an empty string means it has no
// text yet.
std::optional<std::string> PartialJSONString::value() const {
    if (!begun_) return std::nullopt;
    return text().str();
}

TextSoFar PartialJSONString::text() const {
    return value_.range(0, wholeCharacterLength());
}

void PartialJSONString::step(char c) {
    switch (state_) {
        case State::beforeObject:
            // Whatever precedes the first opening brace is passed over.
            if (c == '{') state_ = State::beforeKey;
            return;
        // Commas and blanks between members fall through here, so a skipped string or nested value
        // can return to this state before its comma is read.
        case State::beforeKey:
            if (c == '"') {
                currentKey_.clear();
                state_ = State::inKey;
            } else if (c == '}') {
                state_ = State::done;
            }
            return;
        case State::inKey:
            if (c == '"')
                state_ = State::beforeColon;
            else if (c == '\\')
                state_ = State::inKeyEscape;
            else
                currentKey_ += c;
            return;
        case State::inKeyEscape:
            currentKey_ += unescaped(c);
            state_ = State::inKey;
            return;
        case State::beforeColon:
            if (c == ':') state_ = State::beforeValue;
            return;
        case State::beforeValue:
            if (isBlank(c)) return;
            // The key matches only with a string value. A watched key holding null or a number is
            // skipped like the others, and a later member of the same name can still match.
            if (currentKey_ == key_ && !begun_ && c == '"') {
                begun_ = true;
                state_ = State::inTarget;
                return;
            }
            skipDepth_ = 0;
            state_ = State::skipValue;
            // The first character belongs to the value and may open a string or raise the depth,
            // so it is replayed under the new state.
            stepSkip(c);
            return;
        case State::skipValue:
        case State::skipString:
        case State::skipEscape:
            stepSkip(c);
            return;
        case State::inTarget:
        case State::targetEscape:
            stepTarget(c);
            return;
        case State::targetUnicode:
            stepUnicode(c);
            return;
        case State::done:
            return;
    }
}

// Skips a value that is not watched; a comma or brace at the object's level ends it.
void PartialJSONString::stepSkip(char c) {
    if (state_ == State::skipEscape) {
        // The escaped character is dropped unseen, so an escaped quote does not end the string.
        state_ = State::skipString;
    } else if (state_ == State::skipString) {
        if (c == '\\')
            state_ = State::skipEscape;
        else if (c == '"')
            state_ = skipDepth_ == 0 ? State::beforeKey : State::skipValue;
    } else if (c == '"') {
        // Brackets inside strings are never counted, because skipString is handled before the
        // depth is.
        state_ = State::skipString;
    } else if (c == '{' || c == '[') {
        ++skipDepth_;
    } else if ((c == '}' || c == ']') && skipDepth_ > 0) {
        // For [1,{"b":2}] the depth goes 1, 2, 1, 0, and the value ends at the last bracket. Keys
        // inside it are never compared with the watched one.
        if (--skipDepth_ == 0) state_ = State::beforeKey;
    } else if (skipDepth_ == 0 && (c == ',' || c == '}')) {
        // Reached by bare values such as numbers, true or null, which have no closing mark of
        // their own.
        state_ = c == '}' ? State::done : State::beforeKey;
    }
}

void PartialJSONString::stepTarget(char c) {
    if (state_ == State::targetEscape) {
        state_ = State::inTarget;
        if (c == 'u') {
            unit_ = 0;
            hexDigits_ = 0;
            state_ = State::targetUnicode;
            return;
        }
        flushLoneSurrogate();
        appendByte(unescaped(c));
        return;
    }
    // The pending surrogate is not flushed yet, since this backslash may begin its low half.
    if (c == '\\') {
        state_ = State::targetEscape;
        return;
    }
    flushLoneSurrogate();
    if (c == '"')
        state_ = State::done;
    else
        appendByte(c);  // raw bytes, multi-byte characters included, pass through unchanged
}

void PartialJSONString::stepUnicode(char c) {
    int digit = hexValue(c);
    if (digit < 0) {  // a broken escape stands for an unknown character
        flushLoneSurrogate();
        appendCodePoint(replacementCharacter);
        state_ = State::inTarget;
        // The offending character is not part of the escape, so it is read again as ordinary text;
        // a quote here still closes the string.
        stepTarget(c);
        return;
    }
    // The digits 00e9 build up as 0, 0, 14, 233, which is U+00E9.
    unit_ = unit_ * 16 + static_cast<std::uint32_t>(digit);
    if (++hexDigits_ < 4) return;
    state_ = State::inTarget;
    if (highSurrogate_ && isLowSurrogate(unit_)) {
        // D83D then DE00 gives 10000 + F400 + 200 in hex, which is U+1F600.
        appendCodePoint(0x10000 + ((*highSurrogate_ - 0xD800) << 10) + (unit_ - 0xDC00));
        highSurrogate_.reset();
        return;
    }
    flushLoneSurrogate();
    if (isHighSurrogate(unit_))
        highSurrogate_ = unit_;  // held until its pair arrives
    else
        appendCodePoint(isLowSurrogate(unit_) ? replacementCharacter : unit_);
}

// A high surrogate not followed by a low one stands for an unknown character.
void PartialJSONString::flushLoneSurrogate() {
    if (!highSurrogate_) return;
    highSurrogate_.reset();
    appendCodePoint(replacementCharacter);
}

// Encodes as UTF-8 by range: U+20AC falls in the three-byte branch and becomes E2 82 AC.
void PartialJSONString::appendCodePoint(std::uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    value_.append(out);
}

}  // namespace tone
