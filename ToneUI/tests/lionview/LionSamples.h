/*
 * Builds fixed tones, menu rows, verdicts and a ready model. Row samples pick tones by ID from one
 * list and go through LionMenuBuilder, so they have the structure the builder gives a menu. Each
 * call returns a fresh value, so one test can't disturb another.
 */
#pragma once
// Sample lion states shared by the view tests, the picture renderer and the benchmark.

#include "ToneUI/lion/LionMenu.h"
#include "ToneUI/lion/LionModel.h"
#include "ToneUI/lion/LionState.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace tone::samples {

inline Tone tone(std::string id, std::string emoji, std::string title, bool needsLanguage = false) {
    return Tone{ToneID{std::move(id)}, std::move(emoji),    std::move(title),
                "Rewrite it.",         ToneOrigin::builtIn, needsLanguage};
}

inline std::vector<Tone> tones() {
    return {tone("polite", "🙂", "Polite"),
            tone("friendly", "😊", "Friendly"),
            tone("formal", "🎩", "Formal"),
            tone("concise", "✂️", "Concise"),
            tone("calm", "🧘", "De-escalate"),
            tone("translate", "🌍", "Translate", true),
            tone("warm", "🤗", "Warm and encouraging, with a long title that needs cutting"),
            tone("direct", "🎯", "Direct"),
            tone("apology", "🙏", "Apologetic")};
}

/// The favourites, then Expand.
inline std::vector<LionMenuRow> rows(std::initializer_list<const char*> ids) {
    std::vector<ToneID> favorites;
    for (const char* id : ids) favorites.push_back(ToneID{id});
    return LionMenuBuilder::menuRows(favorites, tones(), {});
}
// The panel tests work out click and hover heights from these three rows, for example the
// separator at 49 + 90 + 5, and expect "polite" first. Adding or reordering rows breaks them.
inline std::vector<LionMenuRow> shortRows() {
    return rows({"polite", "friendly", "concise"});
}
inline std::vector<LionMenuRow> longRows() {
    return rows({"polite", "friendly", "formal", "concise", "calm", "translate", "warm", "direct"});
}
// Repeats the translate entry of tones(); keep the two alike.
inline std::vector<LionMenuRow> languageRows() {
    return LionMenuBuilder::languageRows(
        tone("translate", "🌍", "Translate", true),
        {LanguageCode("de"), LanguageCode("fr"), LanguageCode("es"), LanguageCode("ja")});
}

// Score and level are set independently, so callers must choose a pair that fits.
inline ToneVerdict verdict(double score, ToneVerdict::Level level,
                           ToneVerdict::Confidence confidence = ToneVerdict::Confidence::high) {
    ToneVerdict result;
    result.score = score;
    result.level = level;
    result.confidence = confidence;
    return result;
}

inline RiskState calm() {
    return RiskState::known(verdict(0.1, ToneVerdict::Level::calm));
}
inline RiskState heated() {
    return RiskState::known(verdict(0.82, ToneVerdict::Level::heated));
}
// 0.4 lies in the moderate range, and the low confidence is what marks the reading as approximate.
inline RiskState approximate() {
    return RiskState::known(
        verdict(0.4, ToneVerdict::Level::neutral, ToneVerdict::Confidence::low));
}

inline LionState menu(RiskState risk = calm()) {
    return LionState::menu(shortRows(), risk);
}

/// A lion that is on, offers the short rows, has no favourite languages, opens no studio
/// directly and whose provider is ready.
inline std::unique_ptr<LionModel> readyModel() {
    // The setter discards its value, so the studio flag still reads false after a click on Expand.
    // A test that watches the flag needs its own model.
    return std::make_unique<LionModel>(
        [] { return true; }, [] { return shortRows(); }, [] { return std::vector<LanguageCode>{}; },
        [] { return false; }, [](bool) {}, [] { return ProviderReadiness::ready(); });
}

inline TransformError failure() {
    return TransformError::textTooLong(4000, 5210, ProviderID::anthropic);
}

}  // namespace tone::samples
