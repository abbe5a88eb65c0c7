/*
 * Reads JSON in one forward pass over a borrowed byte buffer, giving values as the caller asks for
 * them. The caller opens a container, loops on nextMember or nextElement with a flag that starts
 * true, and consumes one value per round before asking again. Strings and numbers go through
 * scanString and scanNumber, whether they are decoded or just checked by skipValue. The methods
 * share the offset at_, which they keep at or below size_, and the flag failed_, which no method
 * clears, so a caller can check it once after a whole loop.
 */
#include "JsonReader.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace tone::analysis {
namespace {

constexpr std::uint64_t ones = 0x0101010101010101ull;
constexpr std::uint64_t highs = 0x8080808080808080ull;

// Nonzero exactly when some byte of v is 0: subtracting 1 sets the high bit of a zero byte, and ~v
// drops the bytes whose high bit was set before. The borrow can also flag a 0x01 byte just above a
// zero one, so the result tells whether there is a zero byte, not which bytes are zero.
constexpr std::uint64_t zeroByte(std::uint64_t v) {
    return (v - ones) & ~v & highs;
}

// True when one of the eight bytes ends a plain run of a string: a control character, a quote,
// a backslash or a byte above ASCII.
constexpr bool endsPlainRun(std::uint64_t v) {
    // The masks leave 0x60 of each byte, which gives 0 below 0x20: a line feed, 0x0A, is flagged,
    // while 'A', 0x41, leaves 0x40. Bytes 0x80 to 0x9F give 0 too, but their own high bit ends the
    // run anyway. XOR with eight copies of a character turns a match into a zero byte.
    return ((v | zeroByte(v & ~highs & 0xE0E0E0E0E0E0E0E0ull)) & highs) != 0 ||
           zeroByte(v ^ (ones * '"')) != 0 || zeroByte(v ^ (ones * '\\')) != 0;
}

bool isSpace(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

// The lead byte holds the length and the top bits, each later byte six more bits: U+00E9 gives
// 0xC3 0xA9. Surrogates and values above U+10FFFF are not checked here, as escape never passes
// them.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The decimal exponent of a number's first significant digit, roughly (saturated): only its
// sign is asked for, to tell an overflow from an underflow.
long decimalExponent(std::string_view token) {
    std::size_t i = token.front() == '-' ? 1 : 0;
    bool significant = false, fraction = false;
    long position = 0, zerosAfterPoint = 0;
    for (; i < token.size() && token[i] != 'e' && token[i] != 'E'; ++i) {
        if (token[i] == '.') {
            fraction = true;
        } else if (!significant && token[i] != '0') {
            significant = true;
            // The first nonzero digit sets the position: 0 before the point, where further integer
            // digits raise it, and negative after it. 0.001e5 has two zeros after the point, so -3
            // + 5 = 2; 123e4 gives 2 + 4 = 6.
            position = fraction ? -(zerosAfterPoint + 1) : 0;
        } else if (!significant) {
            zerosAfterPoint += fraction ? 1 : 0;
        } else if (!fraction) {
            ++position;
        }
    }
    long exponent = 0;
    if (i < token.size()) {
        ++i;
        const bool negative = i < token.size() && token[i] == '-';
        if (i < token.size() && (token[i] == '-' || token[i] == '+')) ++i;
        // The cap in each round keeps a very long exponent from overflowing: no step exceeds
        // 100000 * 10 + 9.
        for (; i < token.size(); ++i)
            exponent = std::min(exponent * 10 + (token[i] - '0'), 100000L);
        if (negative) exponent = -exponent;
    }
    return position + exponent;
}

}  // namespace

// Keeps a pointer into the bytes, not a copy, so the buffer must outlive the reader.
JsonReader::JsonReader(std::string_view bytes)
    : bytes_(reinterpret_cast<const std::uint8_t*>(bytes.data())), size_(bytes.size()) {
    if (size_ > 0 && bytes_[0] == 0xEF) {
        if (size_ >= 3 && bytes_[1] == 0xBB && bytes_[2] == 0xBF)
            at_ = 3;
        else
            failed_ = true;
    }
}

bool JsonReader::fail() {
    failed_ = true;
    return false;
}

void JsonReader::skipSpace() {
    while (at_ < size_ && isSpace(bytes_[at_])) ++at_;
}

JsonReader::Kind JsonReader::peek() {
    skipSpace();
    if (failed_ || at_ >= size_) return Kind::invalid;
    switch (bytes_[at_]) {
        case '{':
            return Kind::object;
        case '[':
            return Kind::array;
        case '"':
            return Kind::string;
        case 't':
        case 'f':
        case 'n':
            // Judged by the first letter alone; a word such as nul fails only when it is consumed.
            return Kind::literal;
        default:
            return bytes_[at_] == '-' || isDigit(bytes_[at_]) ? Kind::number : Kind::invalid;
    }
}

bool JsonReader::beginObject() {
    if (peek() != Kind::object) return fail();
    ++at_;
    return true;
}

bool JsonReader::beginArray() {
    if (peek() != Kind::array) return fail();
    ++at_;
    return true;
}

// The value of the last member must be consumed before the next call, which expects a comma or the
// closing brace. Duplicate keys are not noticed; each is reported as it comes.
bool JsonReader::nextMember(bool& first, std::string* key) {
    skipSpace();
    if (failed_ || at_ >= size_) return fail();
    if (bytes_[at_] == '}' && first) {
        ++at_;
        first = false;
        return false;
    }
    if (!first) {
        if (bytes_[at_] == '}') {
            ++at_;
            return false;
        }
        if (bytes_[at_] != ',') return fail();
        ++at_;
        skipSpace();
    }
    first = false;
    // A quote must follow the comma, so {"a":1,} fails here.
    if (at_ >= size_ || bytes_[at_] != '"') return fail();
    // scanString appends, so the last member's key has to go first.
    if (key) key->clear();
    if (!scanString(key)) return false;
    skipSpace();
    if (at_ >= size_ || bytes_[at_] != ':') return fail();
    ++at_;
    return true;
}

bool JsonReader::nextElement(bool& first) {
    skipSpace();
    if (failed_ || at_ >= size_) return fail();
    const std::uint8_t c = bytes_[at_];
    if (first) {
        first = false;
        if (c != ']') return true;
        ++at_;
        return false;
    }
    if (c == ']') {
        ++at_;
        return false;
    }
    if (c != ',') return fail();
    ++at_;
    // What follows the comma is not looked at: for [1,] this returns true, and the caller's read
    // of the next value fails at the bracket.
    return true;
}

bool JsonReader::string(std::string* out) {
    if (peek() != Kind::string) return fail();
    if (out) out->clear();
    return scanString(out);
}

bool JsonReader::number(double& out) {
    if (peek() != Kind::number) return fail();
    return scanNumber(&out);
}

// Does not set failed_ when the value is something else, so a caller can test for null first and
// then read the value by its type. At most white space has been consumed then.
bool JsonReader::null() {
    skipSpace();
    if (failed_ || size_ - at_ < 4 || std::memcmp(bytes_ + at_, "null", 4) != 0) return false;
    at_ += 4;
    return true;
}

// To be asked after the outermost value: the other methods stop right behind it, so the x in {} x
// goes unnoticed until here.
bool JsonReader::atEnd() {
    skipSpace();
    return !failed_ && at_ == size_;
}

bool JsonReader::literal() {
    for (std::string_view word : {"true", "false", "null"})
        if (size_ - at_ >= word.size() &&
            std::memcmp(bytes_ + at_, word.data(), word.size()) == 0) {
            at_ += word.size();
            return true;
        }
    return fail();
}

bool JsonReader::hex4(std::uint32_t& out) {
    if (size_ - at_ < 4) return fail();
    out = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t c = bytes_[at_++];
        std::uint32_t digit;
        if (isDigit(c))
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return fail();
        out = out * 16 + digit;
    }
    return true;
}

// After a backslash.
bool JsonReader::escape(std::string* out) {
    if (at_ >= size_) return fail();
    char plain = 0;
    switch (bytes_[at_++]) {
        case '"':
            plain = '"';
            break;
        case '\\':
            plain = '\\';
            break;
        case '/':
            plain = '/';
            break;
        case 'b':
            plain = '\b';
            break;
        case 'f':
            plain = '\f';
            break;
        case 'n':
            plain = '\n';
            break;
        case 'r':
            plain = '\r';
            break;
        case 't':
            plain = '\t';
            break;
        case 'u': {
            std::uint32_t cp;
            if (!hex4(cp)) return false;
            if (cp >= 0xDC00 && cp <= 0xDFFF) return fail();
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                std::uint32_t low;
                if (size_ - at_ < 2 || bytes_[at_] != '\\' || bytes_[at_ + 1] != 'u') return fail();
                at_ += 2;
                if (!hex4(low)) return false;
                if (low < 0xDC00 || low > 0xDFFF) return fail();
                // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) +
                // 0x200 = 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            if (out) appendUtf8(*out, cp);
            return true;
        }
        default:
            return fail();
    }
    if (out) *out += plain;
    return true;
}

// At the opening quote.
bool JsonReader::scanString(std::string* out) {
    ++at_;
    for (;;) {
        const std::size_t start = at_;
        // Takes eight bytes at a time while all are plain. The block with the ending byte, and the
        // last few bytes of the buffer, are left to the byte loop below. The memcpy allows any
        // alignment.
        while (size_ - at_ >= 8) {
            std::uint64_t v;
            std::memcpy(&v, bytes_ + at_, 8);
            if (endsPlainRun(v)) break;
            at_ += 8;
        }
        while (at_ < size_) {
            const std::uint8_t c = bytes_[at_];
            if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
            ++at_;
        }
        if (out) out->append(reinterpret_cast<const char*>(bytes_ + start), at_ - start);
        // The buffer ended without a closing quote. By now `out` may hold part of the text, so its
        // contents count only when the call returns true.
        if (at_ >= size_) return fail();
        const std::uint8_t c = bytes_[at_];
        if (c == '"') {
            ++at_;
            return true;
        }
        if (c == '\\') {
            ++at_;
            if (!escape(out)) return false;
            continue;
        }
        if (c < 0x80) return fail();  // a control character
        // A UTF-8 sequence, as strict as nlohmann's lexer: no overlong forms, no surrogates,
        // nothing above U+10FFFF.
        std::size_t length;
        std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            // After 0xE0 a second byte below 0xA0 would spell a code point under U+0800 in three
            // bytes; after 0xED one above 0x9F would spell a surrogate, as 0xED 0xA0 0x80 does
            // U+D800.
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            // Likewise 0xF0 0x8F would stay below U+10000, and 0xF4 0x90 would pass U+10FFFF.
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return fail();
        }
        if (size_ - at_ < length) return fail();
        if (bytes_[at_ + 1] < low || bytes_[at_ + 1] > high) return fail();
        for (std::size_t i = 2; i < length; ++i)
            if (bytes_[at_ + i] < 0x80 || bytes_[at_ + i] > 0xBF) return fail();
        if (out) out->append(reinterpret_cast<const char*>(bytes_ + at_), length);
        at_ += length;
    }
}

// At '-' or a digit.
bool JsonReader::scanNumber(double* out) {
    const std::size_t start = at_;
    if (bytes_[at_] == '-') ++at_;
    if (at_ >= size_ || !isDigit(bytes_[at_])) return fail();
    // A leading 0 is the whole integer part: of 01 only the 0 is taken, and the 1 left over is no
    // comma, closing bracket or end.
    if (bytes_[at_] == '0')
        ++at_;
    else
        while (at_ < size_ && isDigit(bytes_[at_])) ++at_;
    bool integer = true;
    if (at_ < size_ && bytes_[at_] == '.') {
        integer = false;
        ++at_;
        if (at_ >= size_ || !isDigit(bytes_[at_])) return fail();
        while (at_ < size_ && isDigit(bytes_[at_])) ++at_;
    }
    if (at_ < size_ && (bytes_[at_] == 'e' || bytes_[at_] == 'E')) {
        integer = false;
        ++at_;
        if (at_ < size_ && (bytes_[at_] == '+' || bytes_[at_] == '-')) ++at_;
        if (at_ >= size_ || !isDigit(bytes_[at_])) return fail();
        while (at_ < size_ && isDigit(bytes_[at_])) ++at_;
    }
    const char* first = reinterpret_cast<const char*>(bytes_ + start);
    const char* last = reinterpret_cast<const char*>(bytes_ + at_);
    // Integers that fit 64 bits are held as integers, the rest as doubles, which must be finite.
    if (integer && *first == '-') {
        std::int64_t value;
        if (std::from_chars(first, last, value).ec == std::errc()) {
            if (out) *out = double(value);
            return true;
        }
    } else if (integer) {
        std::uint64_t value;
        if (std::from_chars(first, last, value).ec == std::errc()) {
            if (out) *out = double(value);
            return true;
        }
    }
    double value = 0;
    const auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range) {
        if (decimalExponent(std::string_view(first, std::size_t(last - first))) > 0)
            return fail();  // beyond the largest double
        // An underflow is no error: 1e-400 becomes 0.0 and -1e-400 becomes -0.0.
        value = *first == '-' ? -0.0 : 0.0;
    } else if (result.ec != std::errc() || result.ptr != last) {
        return fail();
    }
    if (out) *out = value;
    return true;
}

bool JsonReader::skipValue() {
    // A list of open containers takes the place of recursion, so deep nesting costs one byte a
    // level and no call stack. An earlier call that failed may have left entries in it.
    open_.clear();
    const auto memberKey = [this] {
        skipSpace();
        if (at_ >= size_ || bytes_[at_] != '"') return fail();
        if (!scanString(nullptr)) return false;
        skipSpace();
        if (at_ >= size_ || bytes_[at_] != ':') return fail();
        ++at_;
        return true;
    };
    for (;;) {
        skipSpace();
        if (failed_ || at_ >= size_) return fail();
        const std::uint8_t c = bytes_[at_];
        if (c == '{' || c == '[') {
            ++at_;
            skipSpace();
            if (at_ < size_ && bytes_[at_] == (c == '{' ? '}' : ']')) {
                ++at_;
            } else {
                open_.push_back(c);
                if (c == '{' && !memberKey()) return false;
                continue;
            }
        } else if (c == '"') {
            if (!scanString(nullptr)) return false;
        } else if (c == '-' || isDigit(c)) {
            if (!scanNumber(nullptr)) return false;
        } else if (!literal()) {
            return false;
        }
        // After a value: close what ends here, then on to the next element or member.
        for (;;) {
            // For {"a":[1]} both brackets are pushed and 1 is scanned; this loop then pops at ]
            // and at }, and returns once the list is empty.
            if (open_.empty()) return true;
            skipSpace();
            if (at_ >= size_) return fail();
            const std::uint8_t d = bytes_[at_];
            if (d == ',') {
                ++at_;
                // An object needs a key after the comma. In an array the outer loop reads the next
                // value, so a trailing comma fails there at the bracket.
                if (open_.back() == '{' && !memberKey()) return false;
                break;
            }
            if (d != (open_.back() == '{' ? '}' : ']')) return fail();
            ++at_;
            open_.pop_back();
        }
    }
}

}  // namespace tone::analysis
