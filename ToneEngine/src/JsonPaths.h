#pragma once
// Reads the string members at a few fixed paths of a JSON object in one pass, without
// building a tree: the event parsers run once per streamed line, so this is their hot path.
// A member counts only as a string at exactly its path (every step an object member); a key
// that appears twice counts with its last value, as in a parsed tree.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tone::json {

using Path = std::vector<std::string_view>;

class PathReader {
public:
    explicit PathReader(std::vector<Path> paths) : paths_(std::move(paths)), values_(paths_.size()) {}

    /// Parses `text`; false when it is not valid JSON or its top level is not an object.
    bool read(std::string_view text);

    /// The string at the path of that index in the constructor's list, or none.
    const std::optional<std::string>& value(std::size_t index) const { return values_[index]; }

    // ---- the reader's events (nlohmann's SAX interface) ----
    bool null() { return scalar(); }
    bool boolean(bool) { return scalar(); }
    bool number_integer(long long) { return scalar(); }
    bool number_unsigned(unsigned long long) { return scalar(); }
    bool number_float(double, const std::string&) { return scalar(); }
    bool binary(std::vector<std::uint8_t>&) { return scalar(); }
    bool string(std::string& text);
    bool start_object(std::size_t);
    bool key(std::string& name);
    bool end_object();
    bool start_array(std::size_t);
    bool end_array();
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception&) {
        return false;
    }

private:
    struct Frame {
        bool object;
        std::string key;
    };

    bool scalar();
    bool start(bool object);
    // Whether the value about to be read sits at `path` (all frames objects, same keys).
    bool at(const Path& path) const;
    bool under(const Path& path) const;

    std::vector<Path> paths_;
    std::vector<std::optional<std::string>> values_;
    std::vector<Frame> frames_;
    bool started_ = false;
    bool topIsObject_ = false;
};

}  // namespace tone::json
