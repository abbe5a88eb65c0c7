#pragma once
// Names the language of a text, or declines when it is not sure enough. The recogniser below
// it is an interface; the shipped one is CLD2 (linux/Cld2LanguageRecognizer.cpp).

#include "ToneAnalysis/ToneAnalyzing.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tone {

/// The recogniser's best guess for a text.
struct LanguageHypothesis {
    /// The language identifier, as the rest of the program spells it (case may vary).
    std::string code;
    /// How sure the recogniser is, from 0 to 1.
    double probability = 0;

    bool operator==(const LanguageHypothesis&) const = default;
};

class LanguageRecognizing {
public:
    virtual ~LanguageRecognizing() = default;

    /// The dominant language of a non-empty, valid UTF-8 text, or none when it cannot be
    /// placed.
    virtual std::optional<LanguageHypothesis> dominantLanguage(std::string_view text) const = 0;
};

/// The CLD2 recogniser: plain-text mode, no hints. Its probability is the share of the text
/// in the top language when CLD2 calls the result reliable, and 0 when it does not.
std::shared_ptr<const LanguageRecognizing> cld2LanguageRecognizer();

class NLLanguageDetector final : public LanguageDetecting {
public:
    /// The shell passes 0.5.
    explicit NLLanguageDetector(double minimumConfidence);
    NLLanguageDetector(double minimumConfidence,
                       std::shared_ptr<const LanguageRecognizing> recognizer);

    /// The least probability the recogniser must give the language (equal counts).
    double minimumConfidence() const { return minimumConfidence_; }

    /// The trimmed text's dominant language, lower-cased, when the recogniser is sure enough.
    std::optional<LanguageCode> detect(std::string_view text) const override;

private:
    double minimumConfidence_;
    std::shared_ptr<const LanguageRecognizing> recognizer_;
};

}  // namespace tone
