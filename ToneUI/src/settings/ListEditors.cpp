/*
 * Turns what the user types in list editors into valid values: a unique role identifier, a
 * complete role, or a history limit within its range. Role names pass through an ICU-based step
 * that turns symbols into dashes, then one that merges the dashes, and finally a search for an
 * unused suffix. A separate check tells whether the favorites produce more menu rows than allowed.
 * The functions keep no state between calls.
 */
#include "ToneUI/settings/ListEditors.h"

#include "ToneUI/lion/LionMenu.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <charconv>
#include <memory>

namespace tone {
namespace {

bool isLetterOrNumber(UChar32 c) {
    // Tests the general category, so letters and numbers of every script count, not just ASCII.
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

/// Lower-cases and replaces every grapheme cluster that does not start with a letter or a
/// number by "-", so an accented letter with combining marks stays whole.
std::string dashed(std::string_view name) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    // The root locale gives the same result under every user language; Turkish rules, for example,
    // would lower-case "I" differently.
    text.toLower(icu::Locale::getRoot());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> clusters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // An empty result makes slug() fall back to "role".
    if (U_FAILURE(status)) return {};
    clusters->setText(text);
    std::string out;
    int32_t start = clusters->first();
    for (int32_t end = clusters->next(); end != icu::BreakIterator::DONE;
         start = end, end = clusters->next()) {
        // The first code point decides for the whole cluster. "Tom & Jo" becomes "tom---jo", since
        // both spaces and the ampersand give a dash each.
        if (isLetterOrNumber(text.char32At(start))) {
            text.tempSubStringBetween(start, end).toUTF8String(out);
        } else {
            out += '-';
        }
    }
    return out;
}

// Drops empty pieces between dashes, which also removes leading and trailing ones: "-a--b-"
// becomes "a-b".
std::string collapsed(const std::string& text) {
    std::string out;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find('-', begin);
        if (end == std::string::npos) end = text.size();
        if (end > begin) {
            if (!out.empty()) out += '-';
            out.append(text, begin, end - begin);
        }
        // After the last piece this is one past the size, which ends the loop.
        begin = end + 1;
    }
    return out;
}

// Handles ASCII whitespace, line breaks included, unlike trimmedSpaces().
std::string_view trimmedAll(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

/// Trims spaces, tabs and the other Unicode space separators, never line breaks.
std::string trimmedSpaces(std::string_view text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    int32_t begin = 0;
    int32_t end = u.length();
    while (begin < end && u_isblank(u.char32At(begin))) begin = u.moveIndex32(begin, 1);
    while (end > begin) {
        // Steps back by a whole code point, so a surrogate pair is never split.
        const int32_t previous = u.moveIndex32(end, -1);
        if (!u_isblank(u.char32At(previous))) break;
        end = previous;
    }
    std::string out;
    u.tempSubStringBetween(begin, end).toUTF8String(out);
    return out;
}

}  // namespace

namespace CustomRoleEditor {

std::string slug(std::string_view name, const std::set<std::string>& existing) {
    std::string base = collapsed(dashed(name));
    // A name without letters or numbers, such as "!!!", leaves nothing after collapsing.
    if (base.empty()) base = "role";
    if (!existing.contains(base)) return base;
    // With "editor" and "editor-2" taken, the result is "editor-3".
    for (long n = 2;; ++n) {
        std::string candidate = base + "-" + std::to_string(n);
        if (!existing.contains(candidate)) return candidate;
    }
}

std::optional<Role> makeRole(std::string_view name, std::string_view instruction,
                             const std::set<std::string>& existing) {
    const std::string_view title = trimmedAll(name);
    const std::string_view body = trimmedAll(instruction);
    // Both parts must hold more than whitespace; otherwise no role is made.
    if (title.empty() || body.empty()) return std::nullopt;
    return Role{RoleID{slug(title, existing)}, std::string(title), std::string(body),
                RoleOrigin::custom};
}

}  // namespace CustomRoleEditor

namespace FavoriteListEditor {

// Counts the rows the menu builder produces, not the favorites themselves. Exactly the maximum is
// still within the limit.
bool isOverMenuLimit(const std::vector<ToneID>& favorites, const std::vector<Tone>& tones) {
    return LionMenuBuilder::rows(favorites, tones).size() >
           static_cast<std::size_t>(LionMenuBuilder::maximumRewriteRows);
}

}  // namespace FavoriteListEditor

namespace HistoryLimitField {

// Text that is not a whole number gives the fallback, while a readable number out of range is
// clamped.
int value(std::string_view text, int fallback) {
    const std::string trimmed = trimmedSpaces(text);
    std::string_view digits = trimmed;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return fallback;
    // Rejects inner spaces, decimal points and a second sign, so "1 000" and "+-5" give the
    // fallback.
    for (char c : digits)
        if (c < '0' || c > '9') return fallback;
    // Parse the magnitude as unsigned so that the full signed range, -2^63 included, is read.
    unsigned long long magnitude = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // A number too large for 64 bits also gives the fallback, not the maximum.
    if (error != std::errc{} || end != digits.data() + digits.size()) return fallback;
    constexpr unsigned long long kMaxPositive = 9223372036854775807ULL;
    // The negative range reaches one further: 9223372036854775808 is accepted with a minus sign
    // and refused without one.
    if (magnitude > kMaxPositive + (negative ? 1 : 0)) return fallback;
    // Any accepted text with a minus sign ends here, "-0" included.
    if (negative) return minimum;
    if (magnitude < static_cast<unsigned long long>(minimum)) return minimum;
    if (magnitude > static_cast<unsigned long long>(maximum)) return maximum;
    return static_cast<int>(magnitude);
}

}  // namespace HistoryLimitField

}  // namespace tone
