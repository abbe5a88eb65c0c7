#pragma once
// Unicode text helpers on ICU. Every count, comparison and case change in the program uses
// these, never byte lengths or ASCII-only functions. Strings are UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace tone::text {

/// Number of user-perceived characters (extended grapheme clusters).
std::size_t graphemeCount(std::string_view utf8);

/// The first `count` grapheme clusters of the text (all of it when shorter).
std::string prefixGraphemes(std::string_view utf8, std::size_t count);

/// Full Unicode lower-casing (root locale).
std::string lowercased(std::string_view utf8);

/// Removes Unicode white space and line breaks from both ends.
std::string trimmed(std::string_view utf8);

/// Removes only horizontal white space (tabs and Unicode space separators, such as the
/// no-break and ideographic spaces) from both ends; line breaks stay.
std::string trimmedHorizontal(std::string_view utf8);

/// True for a Unicode white space code point (the characters `trimmed` removes).
bool isWhitespace(char32_t codePoint);

/// True when any character is Unicode white space (spaces, tabs, line breaks, NBSP, ...).
bool containsWhitespace(std::string_view utf8);

/// Case- and accent-insensitive folding: decomposes, drops combining marks, case-folds and
/// recomposes, so "Éclair" and "eclair" fold alike.
std::string folded(std::string_view utf8);

/// Replaces invalid UTF-8 sequences with U+FFFD.
std::string validUtf8(std::string_view bytes);

}  // namespace tone::text
