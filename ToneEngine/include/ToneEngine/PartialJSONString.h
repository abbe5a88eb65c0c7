#pragma once
// Reads one string member of a JSON object while the object is still being written, so the
// text can be shown as it grows. Fed the raw bytes in pieces of any size: escapes (\uXXXX with
// surrogate pairs included) and multi-byte characters may be split anywhere between pieces;
// the value answered always ends on a whole character. The value grows in a GrowingText, so
// handing out the text so far after each piece copies nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ToneCore/TextSoFar.h"

namespace tone {

class PartialJSONString {
public:
    /// Watches the member `key` of the top-level object.
    explicit PartialJSONString(std::string key);

    /// Adds the next piece of the JSON text.
    void feed(std::string_view bytes);

    /// The member's text so far; none until its string value has begun (or when the member is
    /// not a string).
    std::optional<std::string> value() const;

    /// Whether the member's string value has begun.
    bool hasBegun() const { return begun_; }

    /// The member's text so far without copying it (empty before it has begun).
    TextSoFar text() const;

    /// Whether reading has ended: the member's closing quote, or the end of the object.
    bool isComplete() const { return state_ == State::done; }

    /// Whether the member's string value has been read up to its closing quote.
    bool hasCompleteValue() const { return state_ == State::done && begun_; }

private:
    enum class State {
        beforeObject,  // waiting for the opening brace
        beforeKey,     // inside the object, before a key (or a comma / closing brace)
        inKey,         // reading a key
        inKeyEscape,   // after a backslash in a key
        beforeColon,
        beforeValue,
        skipValue,   // any other member's value, nested structures included
        skipString,  // a string inside a skipped value
        skipEscape,
        inTarget,       // the watched string value
        targetEscape,   // after a backslash in it
        targetUnicode,  // reading the four hex digits of \u
        done,           // the watched value is complete, or the object ended
    };

    void step(char c);
    void stepSkip(char c);
    void stepTarget(char c);
    void stepUnicode(char c);
    void flushLoneSurrogate();
    void appendCodePoint(std::uint32_t codePoint);
    void appendByte(char c) { value_.append(std::string_view(&c, 1)); }
    std::size_t wholeCharacterLength() const;

    std::string key_;
    State state_ = State::beforeObject;
    std::string currentKey_;
    int skipDepth_ = 0;
    bool begun_ = false;
    GrowingText value_;
    std::uint32_t unit_ = 0;
    int hexDigits_ = 0;
    std::optional<std::uint32_t> highSurrogate_;
};

}  // namespace tone
