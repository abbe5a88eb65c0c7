/*
 * Gives the lower-cased language code a recognizer finds for the trimmed text, or none when the
 * text is blank, there is no recognizer or its guess is not sure enough.
 */
#include "ToneAnalysis/LanguageDetector.h"

#include "ToneCore/Text.h"

namespace tone {

NLLanguageDetector::NLLanguageDetector(double minimumConfidence)
    : NLLanguageDetector(minimumConfidence, cld2LanguageRecognizer()) {}

NLLanguageDetector::NLLanguageDetector(double minimumConfidence,
                                       std::shared_ptr<const LanguageRecognizing> recognizer)
    : minimumConfidence_(minimumConfidence), recognizer_(std::move(recognizer)) {}

std::optional<LanguageCode> NLLanguageDetector::detect(std::string_view text) const {
    const std::string trimmed = tone::text::trimmed(text);  // also replaces invalid UTF-8
    if (trimmed.empty() || !recognizer_) return std::nullopt;
    const auto guess = recognizer_->dominantLanguage(trimmed);
    if (!guess || guess->code.empty()) return std::nullopt;
    // The negated comparison also turns away a NaN probability, which a plain `<` would let
    // through.
    if (!(guess->probability >= minimumConfidence_)) return std::nullopt;
    return LanguageCode(tone::text::lowercased(guess->code));
}

}  // namespace tone
