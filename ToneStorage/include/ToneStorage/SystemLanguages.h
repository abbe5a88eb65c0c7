#pragma once
// The user's languages: those of the locale environment (LANGUAGE, then the messages locale
// from LC_ALL, LC_MESSAGES or LANG, as gettext reads them; LANGUAGE counts under the C locale
// too), followed by those of the session's
// keyboard layouts. Layouts come from the X server's _XKB_RULES_NAMES root property (what
// `setxkbmap -query` shows, read through libxkbfile) and are mapped to languages by the
// xkeyboard-config rules file's <languageList> (the table the desktop's own layout pickers
// use), ISO 639-2 codes reduced to their two-letter form where one exists.

#include "ToneCore/LanguageCatalog.h"
#include "ToneCore/Tone.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tone {

/// The XKB rule names of a session, each a comma-separated list where it names layouts.
struct XkbRuleNames {
    std::string rules;  // e.g. "evdev"
    std::string model;
    std::string layouts;   // e.g. "us,ru"
    std::string variants;  // e.g. ",phonetic"

    bool operator==(const XkbRuleNames&) const = default;
};

/// Where the session's keyboard layouts come from.
class KeyboardLayoutSource {
public:
    virtual ~KeyboardLayoutSource() = default;
    /// None when there is no session to ask (no display, no property).
    virtual std::optional<XkbRuleNames> ruleNames() const = 0;
};

/// The X server named by $DISPLAY.
class X11KeyboardLayouts final : public KeyboardLayoutSource {
public:
    std::optional<XkbRuleNames> ruleNames() const override;
};

/// Reads one environment variable; none when unset.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view)>;

namespace SystemLanguages {

/// The merged list for the settings' default favourite languages; never empty.
std::vector<LanguageCode> current();

/// Locale names from the environment, most preferred first, without codeset or modifier
/// ("de_DE", "en"); the C and POSIX locales name no language, and LANGUAGE is read under them
/// as under any other.
std::vector<std::string> preferredLanguages();
std::vector<std::string> preferredLanguages(const EnvironmentLookup& environment);

/// One language per layout of the session (duplicates kept), in layout order.
std::vector<std::string> keyboardLanguages();
std::vector<std::string> keyboardLanguages(const KeyboardLayoutSource& source,
                                           const std::filesystem::path& xkbRoot);

/// The xkeyboard-config data folder ($XKB_CONFIG_ROOT, else /usr/share/X11/xkb).
std::filesystem::path xkbRoot();

}  // namespace SystemLanguages

}  // namespace tone
