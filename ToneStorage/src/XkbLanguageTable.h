#pragma once
// The languages of XKB layouts, read from an xkeyboard-config rules file (e.g.
// rules/evdev.xml): each layout and variant may list ISO 639 codes in <languageList>.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tone {

class XkbLanguageTable {
public:
    /// None when the file cannot be read or parsed.
    static std::optional<XkbLanguageTable> load(const std::filesystem::path& rulesFile);

    /// The variant's first language, else the layout's; as listed (usually ISO 639-2).
    std::optional<std::string> language(std::string_view layout, std::string_view variant) const;

    /// Adds one entry; an empty variant stands for the layout itself.
    void add(std::string layout, std::string variant, std::string language);

private:
    std::map<std::pair<std::string, std::string>, std::string, std::less<>> languages_;
};

/// The two-letter ISO 639-1 code of an ISO 639-2 (terminology or bibliographic) code when one
/// exists, else the code itself, lower-cased.
std::string shortLanguageCode(std::string_view code);

}  // namespace tone
