#pragma once
// A strict JSON reader that walks a byte buffer value by value without building a document.
// It accepts exactly what nlohmann::json::parse accepts (a leading UTF-8 byte-order mark, the
// four white-space characters, no comments, numbers that are finite as doubles, UTF-8 checked
// in strings, escaped surrogates only in pairs), so a list file decodes here when and only when
// it decodes there; reading the lists this way takes a fraction of the time and no memory per
// value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tone::analysis {

class JsonReader {
public:
    /// Skips a byte-order mark (a broken one fails).
    explicit JsonReader(std::string_view bytes);

    enum class Kind : std::uint8_t { object, array, string, number, literal, invalid };

    /// The kind of the next value, by its first byte after white space; nothing is consumed.
    Kind peek();
    bool failed() const { return failed_; }
    std::size_t position() const { return at_; }
    /// Continues at a position an earlier `position()` gave.
    void seek(std::size_t at) { at_ = at; }

    /// Consumes '{' or '['; false (and failed) when the next value is not one.
    bool beginObject();
    bool beginArray();
    /// Within an object: true when a member follows, its key decoded into `key` (when given)
    /// and its colon consumed; false at the closing '}' (consumed) or on an error. `first` is
    /// true for the first call after `beginObject` and is cleared.
    bool nextMember(bool& first, std::string* key);
    /// Within an array: true when an element follows; false at the closing ']' (consumed) or on
    /// an error.
    bool nextElement(bool& first);

    /// A string value, decoded into `out` (replacing its contents; none: only checked).
    bool string(std::string* out);
    /// A number value, as nlohmann's number_float, number_integer or number_unsigned would
    /// hold it, converted to double.
    bool number(double& out);
    /// True, having consumed it, when the next value is null.
    bool null();
    /// Any value, checked and passed over.
    bool skipValue();
    /// True when only white space is left.
    bool atEnd();

private:
    void skipSpace();
    bool fail();
    bool literal();
    bool scanString(std::string* out);
    bool scanNumber(double* out);
    bool escape(std::string* out);
    bool hex4(std::uint32_t& out);

    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t at_ = 0;
    bool failed_ = false;
    std::vector<std::uint8_t> open_;  // the containers `skipValue` is inside, innermost last
};

}  // namespace tone::analysis
