// Language recognition on CLD2 (Debian's libcld2). CLD2 is thread-safe and keeps no state
// between calls, so one recogniser serves every worker thread.

#include "ToneAnalysis/LanguageDetector.h"

#include <cld2/public/compact_lang_det.h>
#include <cstdio>  // CLD2's public header uses FILE without including it

#include <malloc.h>

#include <climits>
#include <string_view>

namespace tone {
namespace {

// CLD2 codes that the rest of the program spells differently. Everything else is taken as
// CLD2 writes it (ISO 639-1 where there is one). This is the only place that translates.
struct CodeMapping {
    std::string_view cld2;
    std::string_view code;
};
constexpr CodeMapping codeMappings[] = {
    {"iw", "he"},       // Hebrew: CLD2 keeps the withdrawn code
    {"jw", "jv"},       // Javanese: likewise
    {"no", "nb"},       // Norwegian: CLD2's tables are Bokmål
    {"zh", "zh-Hans"},  // CLD2's plain Chinese is the simplified script
    {"zh-Hant", "zh-Hant"},
};

// Results that name no language: unknown, CLD2's test languages, and script-only guesses.
bool namesNoLanguage(std::string_view code) {
    return code.empty() || code == "un" || code == "xxx" || code.starts_with("zz") ||
           code.starts_with("xx-");
}

std::string programCode(std::string_view cld2) {
    for (const auto& mapping : codeMappings)
        if (mapping.cld2 == cld2) return std::string(mapping.code);
    return std::string(cld2);
}

class Cld2LanguageRecognizer final : public LanguageRecognizing {
public:
    std::optional<LanguageHypothesis> dominantLanguage(std::string_view text) const override {
        // CLD2 counts lengths in int; longer text is cut, which changes no verdict.
        const int length = int(std::min<std::size_t>(text.size(), INT_MAX / 2));
        CLD2::Language languages[3];
        int percents[3] = {0, 0, 0};
        double scores[3];
        int textBytes = 0, validPrefix = 0;
        bool reliable = false;
        const CLD2::Language top = CLD2::ExtDetectLanguageSummaryCheckUTF8(
            text.data(), length, /*is_plain_text=*/true, nullptr, 0, languages, percents, scores,
            nullptr, &textBytes, &reliable, &validPrefix);
        const std::string_view code = CLD2::LanguageCode(top);
        if (namesNoLanguage(code)) return std::nullopt;
        const double share = languages[0] == top ? percents[0] / 100.0 : 0.0;
        return LanguageHypothesis{programCode(code), reliable ? share : 0.0};
    }
};

// Every detection allocates CLD2's scoring buffers and frees them again. With glibc's
// default thresholds the freed top of the heap goes back to the system after each call and
// is faulted in again on the next, which costs more than the detection itself. Serving
// blocks up to `heapServed` from the heap and keeping up to `keptFreeHeap` of free heap makes
// every call cost what a warm one does; the kept memory stays available to the program.
constexpr int heapServed = 4 * 1024 * 1024;
constexpr int keptFreeHeap = 16 * 1024 * 1024;

void keepFreedHeap() {
    mallopt(M_MMAP_THRESHOLD, heapServed);
    mallopt(M_TRIM_THRESHOLD, keptFreeHeap);
}

}  // namespace

std::shared_ptr<const LanguageRecognizing> cld2LanguageRecognizer() {
    static const auto recognizer = [] {
        keepFreedHeap();
        return std::make_shared<const Cld2LanguageRecognizer>();
    }();
    return recognizer;
}

}  // namespace tone
