#pragma once
// What every model tone judge shares, whether it asks an HTTP API or a command-line agent:
// the judging interface, its error, the instructions, the user message, the answer schema,
// the reading of the vendors' answers and the building of a verdict from the answer object.

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ToneAnalysis/ToneAnalyzing.h"
#include "ToneCore/ModelSource.h"
#include "ToneCore/Result.h"

namespace tone {

/// Why a model judgement gave no verdict. The tone meter answers every one of them with the
/// local verdict, so none has a user-facing text.
struct ToneJudgeError {
    enum class Kind {
        transport,      // the request failed; `detail` is the system's description
        http,           // the HTTP status (in `status`) was not 200
        unparseable,    // the answer could not be made a verdict; `detail` is the reason
        missingAPIKey,  // no key, or an empty one, is stored for the vendor
        cancelled,      // the request was cancelled
        passedOn,       // an error from below (file system, child process) with its description
    };

    Kind kind = Kind::transport;
    std::string detail;
    int status = 0;

    static ToneJudgeError transport(std::string description);
    static ToneJudgeError http(int status);
    static ToneJudgeError unparseable(std::string reason);
    static ToneJudgeError missingAPIKey();
    static ToneJudgeError cancelled();
    static ToneJudgeError passedOn(std::string description);

    /// The plain description written to the log, e.g. `unparseable("response carried no
    /// content")`, `http(500)` or `cancelled`.
    std::string description() const;

    bool operator==(const ToneJudgeError&) const = default;
};

std::string_view rawValue(ToneJudgeError::Kind kind);
std::optional<ToneJudgeError::Kind> toneJudgeErrorKindFromRawValue(std::string_view raw);

/// A tone analyzer that can also fail: `judge` reports why no verdict could be had, while the
/// inherited `analyze` answers the fallback verdict instead. `stop` cancels the request (the
/// tone meter stops a superseded judgement through it).
class ToneJudgeAnalyzing : public ToneAnalyzing {
public:
    virtual Result<ToneVerdict, ToneJudgeError> judge(std::string_view text,
                                                      const std::optional<LanguageCode>& language,
                                                      std::stop_token stop) const = 0;
};

/// The verdict a judge's `analyze` answers on any failure: calm, score 0, no signals, low
/// confidence.
ToneVerdict toneJudgeFallbackVerdict();

/// The judge's system instructions (1,542 bytes of UTF-8, no trailing line feed).
extern const std::string_view toneJudgeInstructions;

/// "Language: <code or unknown>\n\nText to judge:\n<text>\n" + text + "\n</text>". The text
/// is not escaped.
std::string toneJudgeUserMessage(std::string_view text, const std::optional<LanguageCode>& language);

/// The answer schema. The strict form (OpenAI) lists "evidence" as required and nullable.
nlohmann::json toneJudgeSchema(bool strict);

/// The compact JSON request body of one judgement for the vendor's API.
std::string toneJudgeRequestBody(std::string_view text, const std::optional<LanguageCode>& language,
                                 std::string_view model, CloudVendor vendor);

/// Reads the vendor's response body down to the answer's JSON object.
Result<nlohmann::json, ToneJudgeError> toneJudgeAnswerObject(std::string_view body,
                                                             CloudVendor vendor);

/// The answer text of an Anthropic Messages response object.
Result<std::string, ToneJudgeError> anthropicAnswerText(const nlohmann::json& response);

/// The answer text of an OpenAI Responses response object.
Result<std::string, ToneJudgeError> openAIAnswerText(const nlohmann::json& response);

/// A number in 0...1 from a JSON number, Boolean (1 or 0) or a string that is wholly a number
/// in the C locale; nothing for anything else or a value that is not finite.
std::optional<double> clampedUnit(const nlohmann::json& value);

/// At most five signals from the answer's "signals" value: merged by kind, heaviest first.
std::vector<ToneSignal> toneSignals(const nlohmann::json* signals);

/// The verdict of an answer object, with high confidence.
Result<ToneVerdict, ToneJudgeError> toneVerdict(const nlohmann::json& answer);

}  // namespace tone
