/*
 * Checks language detection from two sides. With a fake recognizer that returns a fixed guess, the
 * tests see the detector's own rules: blank text is stopped early, text is trimmed, a guess must
 * reach the minimum confidence and its code is lower-cased. Without one, the detector uses its
 * default recognizer, which is tried on real sentences, mixed scripts, very long text and broken
 * UTF-8. Both sides go through one helper that turns the detected code into an optional string,
 * where none means that no language was named.
 */
#include "ToneAnalysis/LanguageDetector.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace tone;

namespace {

// Answers a fixed guess and counts how often it was asked.
class FixedRecognizer final : public LanguageRecognizing {
public:
    // An empty optional stands for a recognizer that could not tell the language.
    explicit FixedRecognizer(std::optional<LanguageHypothesis> guess) : guess_(std::move(guess)) {}
    // The interface makes this const, so what it records has to be mutable. The text is copied
    // because a view may not outlive the call.
    std::optional<LanguageHypothesis> dominantLanguage(std::string_view text) const override {
        ++calls;
        lastText = std::string(text);
        return guess_;
    }
    mutable std::atomic<int> calls = 0;
    mutable std::string lastText;

private:
    std::optional<LanguageHypothesis> guess_;
};

// Unwraps the code to its raw string, so results compare directly with literals and std::nullopt.
std::optional<std::string> detected(const LanguageDetecting& detector, std::string_view text) {
    const auto code = detector.detect(text);
    if (!code) return std::nullopt;
    return code->rawValue();
}

}  // namespace

TEST(NLLanguageDetector, BlankTextNeverReachesTheRecognizer) {
    // The test keeps its own pointer to the recognizer it hands over, so it can read the call
    // count and the last text afterwards.
    const auto recognizer = std::make_shared<FixedRecognizer>(LanguageHypothesis{"en", 1.0});
    const NLLanguageDetector detector(0.5, recognizer);
    // Blank is more than ASCII white space: the last text holds a no-break space and an
    // ideographic space.
    for (const char* text : {"", " ", "\n\t \r\n", "\u00A0\u3000"})
        EXPECT_EQ(detected(detector, text), std::nullopt);
    // Has to be checked before the next detection, which does reach the recognizer.
    EXPECT_EQ(recognizer->calls, 0);
    EXPECT_EQ(detected(detector, "  hello \n"), "en");
    EXPECT_EQ(recognizer->lastText, "hello");  // trimmed before recognition
}

TEST(NLLanguageDetector, ConfidenceRules) {
    struct Case {
        std::optional<LanguageHypothesis> guess;
        double minimum;
        std::optional<std::string> code;
    };
    // The minimum is inclusive: with 0.5, a guess of 0.5 is kept and 0.49 is dropped. A confidence
    // of zero passes only when the minimum is zero or lower. An empty code gives no language,
    // however sure the guess.
    const Case cases[] = {
        {std::nullopt, 0.5, std::nullopt},                       // undetermined
        {LanguageHypothesis{"de", 0.5}, 0.5, "de"},              // equal counts
        {LanguageHypothesis{"de", 0.49}, 0.5, std::nullopt},
        {LanguageHypothesis{"de", 0.0}, 0.5, std::nullopt},      // unsure
        {LanguageHypothesis{"de", 0.0}, 0.0, "de"},
        {LanguageHypothesis{"de", 0.0}, -1.0, "de"},
        {LanguageHypothesis{"zh-Hant", 0.9}, 0.5, "zh-hant"},    // lower-cased
        {LanguageHypothesis{"", 0.9}, 0.5, std::nullopt},
    };
    for (const auto& c : cases) {
        const NLLanguageDetector detector(c.minimum, std::make_shared<FixedRecognizer>(c.guess));
        // The minimum is kept as given, so -1.0 comes back as -1.0 and is not raised to zero.
        EXPECT_EQ(detector.minimumConfidence(), c.minimum);
        EXPECT_EQ(detected(detector, "text"), c.code)
            << (c.guess ? c.guess->code : "none") << " " << c.minimum;
    }
}

TEST(NLLanguageDetector, NamesLanguagesWithCld2) {
    // No recognizer is passed, so the default one answers. The cases below depend on its real
    // behaviour and can shift if its data change.
    const NLLanguageDetector detector(0.5);
    struct Case {
        const char* text;
        std::optional<std::string> code;
    };
    const Case cases[] = {
        // Short messages.
        {"This is the third time I've asked. Just get it done.", "en"},
        {"Ich frage jetzt zum dritten Mal. Mach es endlich.", "de"},
        {"C'est la troisième fois que je demande. Fais-le.", "fr"},
        {"Es la tercera vez que lo pido. Hazlo de una vez.", "es"},
        {"Isso é ridículo, você nunca faz nada direito.", "pt"},
        {"Questo è ridicolo, non fai mai niente di giusto.", "it"},
        {"Dat is echt niet oké, je doet het altijd fout.", "nl"},
        {"Proszę o to już trzeci raz. Zrób to wreszcie.", "pl"},
        {"Я прошу уже третий раз. Сделай наконец.", "ru"},
        {"Я прошу втретє. Зроби вже нарешті.", "uk"},
        {"أطلب هذا للمرة الثالثة. أنجزه الآن.", "ar"},
        {"मैं तीसरी बार कह रहा हूँ। अब कर दो।", "hi"},
        {"你好，今天天气很好。我们去公园散步吧。", "zh-hans"},
        {"שלום, מה שלומך היום? אני מקווה שהכל בסדר.", "he"},
        {"Norsk tekst er ganske vanskelig å skille fra dansk, men la oss prøve likevel.", "nb"},
        // Mixed scripts: the larger part wins.
        {"Привет, как дела? Я надеюсь, что всё хорошо. Hello there.", "ru"},
        {"Привет, how are you doing today my friend? I hope everything is fine.", "en"},
        // Text it cannot place.
        {"ok", std::nullopt},
        {"Hallo", std::nullopt},
        {"12345 !!! 678", std::nullopt},
        {"\U0001F642\U0001F642\U0001F642", std::nullopt},
        {"https://example.com/a/b?c=d", std::nullopt},
        {"asdf qwer zxcv", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(detected(detector, c.text), c.code) << c.text;
}

TEST(NLLanguageDetector, LongAndBrokenTextIsHandled) {
    const NLLanguageDetector detector(0.5);
    std::string longGerman;
    // size() counts bytes, so the text ends at a million bytes or less than one sentence above.
    while (longGerman.size() < 1'000'000)
        longGerman += "Wir haben das Problem gestern besprochen und werden es morgen lösen. ";
    EXPECT_EQ(detected(detector, longGerman), "de");
    // Two bytes that cannot occur in UTF-8 stand inside a German sentence; the rest must still be
    // recognized.
    EXPECT_EQ(detected(detector, "Das ist ein \xFF\xFE kaputter Text, aber er ist trotzdem Deutsch."),
              "de");
    // Here no byte is valid UTF-8, so there is nothing to name a language from.
    EXPECT_EQ(detected(detector, std::string(100'000, '\xFF')), std::nullopt);
}
