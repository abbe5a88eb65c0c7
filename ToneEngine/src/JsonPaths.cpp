/*
 * Collects the strings at the wanted paths while nlohmann's SAX parser walks the text. frames_
 * mirrors the objects and arrays now open, and an object's frame holds the key being read, so
 * comparing frames_ with a path tells where a value sits. read() clears the earlier results first,
 * so one reader can serve many texts.
 */
#include "JsonPaths.h"

#include <nlohmann/json.hpp>

namespace tone::json {

bool PathReader::read(std::string_view text) {
    for (auto& value : values_) value.reset();
    frames_.clear();
    started_ = topIsObject_ = false;
    const bool parsed = nlohmann::json::sax_parse(text, this);
    return parsed && topIsObject_;
}

bool PathReader::scalar() {
    if (!started_) started_ = true;  // a bare value at the top: not an object
    return true;
}

bool PathReader::start(bool object) {
    if (!started_) {
        started_ = true;
        topIsObject_ = object;
    }
    frames_.push_back({object, {}});
    return true;
}

bool PathReader::start_object(std::size_t) { return start(true); }
bool PathReader::start_array(std::size_t) { return start(false); }

bool PathReader::end_object() {
    frames_.pop_back();
    return true;
}

bool PathReader::end_array() {
    frames_.pop_back();
    return true;
}

// With the path delta.text, {"delta":{"text":"a"},"delta":5} ends with no value: the second
// "delta" is a prefix of the path and clears "a".
bool PathReader::key(std::string& name) {
    frames_.back().key = name;
    // A repeated key replaces everything read under its earlier value.
    for (std::size_t i = 0; i < paths_.size(); ++i)
        if (values_[i] && under(paths_[i])) values_[i].reset();
    return true;
}

bool PathReader::string(std::string& text) {
    scalar();
    for (std::size_t i = 0; i < paths_.size(); ++i)
        if (at(paths_[i])) {
            // The text is moved out, so only the first of two equal paths would receive it.
            values_[i] = std::move(text);
            break;
        }
    return true;
}

bool PathReader::at(const Path& path) const {
    if (path.size() != frames_.size()) return false;
    return under(path);
}

// Whether the current key path is a prefix of `path`.
bool PathReader::under(const Path& path) const {
    if (frames_.size() > path.size()) return false;
    for (std::size_t i = 0; i < frames_.size(); ++i)
        if (!frames_[i].object || frames_[i].key != path[i]) return false;
    return true;
}

}  // namespace tone::json
