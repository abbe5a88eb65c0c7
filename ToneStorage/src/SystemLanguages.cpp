#include "ToneStorage/SystemLanguages.h"

#include "XkbLanguageTable.h"

#include <cstdlib>

namespace tone {
namespace {

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        parts.emplace_back(text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

/// "de_DE.UTF-8@euro" -> "de_DE"; the C and POSIX locales give the empty text.
std::string localeLanguage(std::string_view locale) {
    const auto cut = locale.find_first_of(".@");
    std::string name(locale.substr(0, cut));
    if (name == "C" || name == "POSIX") return {};
    return name;
}

/// The locale that decides the language of messages, as gettext reads it.
std::string messagesLocale(const EnvironmentLookup& environment) {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (auto value = environment(variable); value && !value->empty()) return *value;
    }
    return {};
}

}  // namespace

namespace SystemLanguages {

std::vector<LanguageCode> current() {
    return LanguageSeed::languages(preferredLanguages(), keyboardLanguages());
}

std::vector<std::string> preferredLanguages() {
    return preferredLanguages([](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    });
}

std::vector<std::string> preferredLanguages(const EnvironmentLookup& environment) {
    // gettext ignores LANGUAGE under the C locale when it picks a translation, but the list is
    // still the user's own choice of languages: a session started with LANG=C.UTF-8 (containers,
    // minimal window managers) keeps it.
    std::vector<std::string> languages;
    if (auto list = environment("LANGUAGE")) {
        for (const auto& entry : split(*list, ':')) {
            if (auto language = localeLanguage(entry); !language.empty())
                languages.push_back(language);
        }
    }
    if (auto messages = localeLanguage(messagesLocale(environment)); !messages.empty())
        languages.push_back(messages);
    return languages;
}

std::vector<std::string> keyboardLanguages() {
    return keyboardLanguages(X11KeyboardLayouts{}, xkbRoot());
}

std::vector<std::string> keyboardLanguages(const KeyboardLayoutSource& source,
                                           const std::filesystem::path& root) {
    const auto names = source.ruleNames();
    if (!names || names->layouts.empty()) return {};
    // The rules name picks the file; only a plain name is taken, never a path.
    std::string rules = names->rules.empty() || names->rules.find('/') != std::string::npos
                            ? "evdev"
                            : names->rules;
    auto table = XkbLanguageTable::load(root / "rules" / (rules + ".xml"));
    if (!table) table = XkbLanguageTable::load(root / "rules" / "evdev.xml");
    if (!table) return {};
    const auto layouts = split(names->layouts, ',');
    const auto variants = split(names->variants, ',');
    std::vector<std::string> languages;
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        const std::string variant = i < variants.size() ? variants[i] : "";
        if (auto language = table->language(layouts[i], variant))
            languages.push_back(shortLanguageCode(*language));
    }
    return languages;
}

std::filesystem::path xkbRoot() {
    if (const char* root = std::getenv("XKB_CONFIG_ROOT"); root && *root == '/') return root;
    return "/usr/share/X11/xkb";
}

}  // namespace SystemLanguages

}  // namespace tone
