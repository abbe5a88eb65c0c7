#include "ToneCore/Text.h"
#include "ToneCore/Tone.h"

#include "ToneCore/JsonRead.h"

#include <unicode/locid.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

namespace tone {
namespace {

// Asks ICU for the name of the code's language, as written in `displayLocale`. ICU answers the
// code itself when it knows no name, and quietly uses the process's default locale when it has
// no data for the display locale (U_USING_DEFAULT_WARNING); both count as no name here, so a
// German desktop does not give Afar a German "native" name.
std::optional<std::string> displayLanguage(const std::string& code, const char* displayLocale) {
    const icu::Locale locale(code.c_str());
    if (locale.isBogus() || std::string_view(locale.getLanguage()).empty()) return std::nullopt;
    UChar buffer[256];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        uloc_getDisplayLanguage(code.c_str(), displayLocale, buffer, 256, &status);
    if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING || length <= 0) return std::nullopt;
    std::string name;
    icu::UnicodeString(buffer, length).toUTF8String(name);
    if (name == code || name == locale.getLanguage()) return std::nullopt;
    return name;
}

}  // namespace

LanguageCode::LanguageCode(std::string_view code) : rawValue_(text::lowercased(code)) {}

std::string LanguageCode::base() const {
    return rawValue_.substr(0, rawValue_.find_first_of("-_"));
}

std::string LanguageCode::englishName() const {
    return displayLanguage(rawValue_, "en").value_or(rawValue_);
}

std::string LanguageCode::nativeName() const {
    if (auto name = displayLanguage(rawValue_, rawValue_.c_str())) return *name;
    return englishName();
}

const LanguageCode& LanguageCode::english() {
    static const LanguageCode code("en");
    return code;
}

nlohmann::json LanguageCode::toJson() const {
    return rawValue_;
}

Result<LanguageCode, JsonError> LanguageCode::fromJson(const nlohmann::json& json) {
    return jsonread::decodeStrict<LanguageCode>(
        [&] { return LanguageCode(jsonread::string(json)); });
}

}  // namespace tone
