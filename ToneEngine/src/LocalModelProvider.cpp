#include "ToneEngine/LocalModelProvider.h"

#include <algorithm>
#include <cstdlib>

#include "ToneCore/Text.h"
#include "ToneCore/TransformRequest.h"
#include "ToneEngine/HTTPExchange.h"
#include "ToneEngine/HTTPSupport.h"
#include "ToneEngine/PartialJSONString.h"
#include "ToneEngine/PromptBuilder.h"
#include "ToneEngine/TokenBudget.h"

namespace tone {

namespace {

using nlohmann::json;

constexpr int httpOK = 200;
constexpr int httpTooManyRequests = 429;
constexpr std::size_t maximumErrorBody = 64 * 1024;

json parsed(std::string_view bytes) {
    return json::parse(bytes.begin(), bytes.end(), nullptr, false);
}

const std::string* stringMember(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// Runtimes word a prompt that does not fit differently: llama.cpp "the request exceeds the
// available context size", vLLM "maximum context length is ... tokens".
bool mentionsContextOverflow(std::string_view message) {
    std::string lower = text::lowercased(message);
    auto has = [&](std::string_view part) { return lower.find(part) != std::string::npos; };
    return has("context") && (has("exceed") || has("maximum context length") || has("too long"));
}

ProviderError errorFromMessage(const std::string& message) {
    if (mentionsContextOverflow(message)) return ProviderError::contextWindowExceeded();
    return ProviderError::transport(message);
}

ProviderError errorForStatus(int status, const std::optional<std::string>& message) {
    if (status == httpTooManyRequests) return ProviderError::rateLimited();
    if (message && mentionsContextOverflow(*message)) return ProviderError::contextWindowExceeded();
    std::string text = "The local model returned HTTP " + std::to_string(status);
    return ProviderError::transport(message ? text + ": " + *message : text + ".");
}

// The message of a mid-stream error event: {"error": {"message": ...}} or {"error": "..."}.
std::string streamErrorMessage(const json& error) {
    if (error.is_string()) return error.get<std::string>();
    if (const std::string* message = error.is_object() ? stringMember(error, "message") : nullptr)
        return *message;
    return "The local model reported an error.";
}

// Reads the server-sent chat-completion chunks and yields the growing "rewritten" text.
class LocalRewriteHandler final : public HTTPResponseHandler {
public:
    LocalRewriteHandler(ProviderStream::Producer& producer, std::string baseURL)
        : producer_(producer), baseURL_(std::move(baseURL)) {}

    void onStatus(int status) override { status_ = status; }

    bool onBody(std::string_view bytes) override {
        if (status_ != httpOK) {
            errorBody_.append(
                bytes.substr(0, maximumErrorBody - std::min(maximumErrorBody, errorBody_.size())));
            return errorBody_.size() < maximumErrorBody;
        }
        return splitter_.feed(bytes, [this](std::string_view line) { return handleLine(line); });
    }

    void finish() {
        if (status_ != httpOK) {
            producer_.fail(errorForStatus(status_, errorMessage(errorBody_)));
            return;
        }
        if (!end_) splitter_.finish([this](std::string_view line) { return handleLine(line); });
        if (!end_) end_ = unfinishedAnswer();
        // Let go of the answer before the stream ends: the consumer then holds the only handle
        // on it and takes the completed text without a copy (TextSoFar::take).
        draft_ = PartialJSONString(answerMember);
        if (end_)
            producer_.fail(*end_);
        else
            producer_.finish();
    }

private:
    // An answer that did not close its "rewritten" value must not replace the selection. It
    // is cut short when the runtime stopped it at the output limit or in the middle of the
    // value; a body that held no chat-completion chunk, or whose text never began the JSON
    // object asked for, is no answer at all, and the runtime is named for it.
    std::optional<ProviderError> unfinishedAnswer() const {
        if (draft_.hasCompleteValue()) return std::nullopt;
        if (ranOutOfRoom_ || draft_.hasBegun()) return ProviderError::cutShort();
        if (!readChunk_)
            return ProviderError::transport("The local model runtime at " + baseURL_ +
                                            " sent something that is not a chat-completions "
                                            "stream.");
        return ProviderError::transport(
            "The local model did not answer with the JSON object it was asked for.");
    }

    bool handleLine(std::string_view line) {
        auto payload = dataPayload(line);
        if (!payload || end_) return !end_;
        if (*payload == "[DONE]") return false;
        json chunk = parsed(*payload);
        if (!chunk.is_object()) return true;
        if (chunk.contains("error")) {
            end_ = errorFromMessage(streamErrorMessage(chunk["error"]));
            return false;
        }
        if (!chunk.contains("choices") || !chunk["choices"].is_array() || chunk["choices"].empty())
            return true;
        readChunk_ = true;
        return handleChoice(chunk["choices"][0]);
    }

    bool handleChoice(const json& choice) {
        if (!choice.is_object()) return true;
        auto delta = choice.find("delta");  // a final chunk may carry none
        if (delta != choice.end() && delta->is_object()) {
            if (const std::string* refusal = stringMember(*delta, "refusal");
                refusal && !refusal->empty()) {
                end_ = ProviderError::guardrail();
                return false;
            }
            if (const std::string* content = stringMember(*delta, "content")) {
                draft_.feed(*content);
                if (!yieldGrowth()) return false;
            }
        }
        return handleFinish(choice);
    }

    bool handleFinish(const json& choice) {
        const std::string* reason = stringMember(choice, "finish_reason");
        if (reason == nullptr) return true;
        if (*reason == "content_filter") end_ = ProviderError::guardrail();
        // "length": the answer ran out of room. The end of the stream then finds the
        // "rewritten" value unfinished, a rewrite cut short. A prompt that does not fit at
        // all is refused with an error status before any answer.
        if (*reason == "length") ranOutOfRoom_ = true;
        return !end_;
    }

    // Hands on the text so far when it grew by a whole character; the handle costs nothing
    // however long the text is.
    bool yieldGrowth() {
        TextSoFar text = draft_.text();
        if (text.size() == yielded_) return true;
        yielded_ = text.size();
        return producer_.yield(std::move(text));
    }

    static constexpr const char* answerMember = "rewritten";

    ProviderStream::Producer& producer_;
    std::string baseURL_;
    int status_ = httpOK;
    LineSplitter splitter_;
    PartialJSONString draft_{answerMember};
    std::size_t yielded_ = 0;
    std::string errorBody_;
    std::optional<ProviderError> end_;
    bool readChunk_ = false;
    bool ranOutOfRoom_ = false;
};

ProviderAvailability::Reason reasonFor(const ModelListingFailure& failure,
                                       const std::string& baseURL) {
    using Kind = ModelListingFailure::Kind;
    switch (failure.kind) {
        case Kind::notAnswering:
            return ProviderAvailability::Reason::deviceNotEligible(baseURL);
        case Kind::badAnswer:
            return ProviderAvailability::Reason::unknown("the runtime at " + baseURL + " " +
                                                         failure.description + ".");
        case Kind::notInstalled:
            break;
    }
    return ProviderAvailability::Reason::unknown(failure.description);
}

}  // namespace

std::string LocalModelRuntime::baseURL() {
    const char* variable = std::getenv(std::string(baseURLVariable).c_str());
    std::string url = variable && *variable ? variable : std::string(defaultBaseURL);
    while (url.ends_with('/')) url.pop_back();
    return url;
}

bool LocalModelRuntime::isLoopback(std::string_view url) {
    return isPermittedEndpoint(url, "");
}

const std::set<std::string>& LocalModelRuntime::supportedLanguages() {
    static const std::set<std::string> languages{
        "ar", "cs", "da", "de", "en", "es", "fi", "fr", "hi", "id", "it", "ja", "ko",
        "nb", "nl", "no", "pl", "pt", "ro", "ru", "sv", "th", "tr", "uk", "vi", "zh"};
    return languages;
}

json LocalModelRuntime::draftSchema() {
    json rewritten{{"type", "string"}, {"description", "The rewritten message, and nothing else."}};
    return json{{"type", "object"},
                {"properties", {{"rewritten", rewritten}}},
                {"required", json::array({"rewritten"})},
                {"additionalProperties", false}};
}

std::string LocalModelRuntime::requestBody(std::string_view model, std::string_view instructions,
                                           std::string_view prompt) {
    // The schema also goes into the instructions: small models follow it better when they see
    // it, and a runtime without structured output still gets the shape.
    std::string system(instructions);
    system += "\n\nAnswer with a JSON object that follows this schema: " + draftSchema().dump();
    json format{
        {"type", "json_schema"},
        {"json_schema", {{"name", "RewrittenDraft"}, {"strict", true}, {"schema", draftSchema()}}}};
    json body{{"model", model},
              {"stream", true},
              {"max_tokens", TokenBudget::maxOutputTokens},
              {"messages", json::array({{{"role", "system"}, {"content", system}},
                                        {{"role", "user"}, {"content", prompt}}})},
              {"response_format", format}};
    return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

Result<std::vector<std::string>, ModelListingFailure> modelIDs(std::string_view body) {
    json list = parsed(body);
    auto unreadable = ModelListingFailure{ModelListingFailure::Kind::badAnswer,
                                          "sent a list of models that cannot be read"};
    if (!list.is_object() || !list.contains("data") || !list["data"].is_array())
        return Failure{unreadable};
    std::vector<std::string> ids;
    for (const json& entry : list["data"]) {
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string())
            return Failure{unreadable};
        ids.push_back(entry["id"].get<std::string>());
    }
    return ids;
}

LocalModelProvider::LocalModelProvider(ProviderID id, std::optional<std::string> model,
                                       std::shared_ptr<const HTTPTransport> transport,
                                       std::shared_ptr<const LocalModelListing> listing,
                                       std::string baseURL)
    : id_(id),
      model_(model && !model->empty() ? std::move(model) : std::nullopt),
      transport_(std::move(transport)),
      listing_(std::move(listing)),
      baseURL_(std::move(baseURL)) {}

ProviderAvailability LocalModelProvider::availability() const {
    return availability({});
}

ProviderAvailability LocalModelProvider::availability(std::stop_token stop) const {
    auto model = resolvedModel(std::move(stop));
    if (!model) return ProviderAvailability::unavailable(model.error());
    return ProviderAvailability::available();
}

SupportedLanguages LocalModelProvider::supportedLanguages() const {
    return LocalModelRuntime::supportedLanguages();
}

std::optional<int> LocalModelProvider::characterLimit(
    const std::optional<std::string>& language) const {
    return TokenBudget::characterLimit(language);
}

// The first answer is kept: the engine asks for availability and then for the stream, and
// one rewrite lists the models once. An answer cut short by a stop is not kept.
LocalModelProvider::Resolved LocalModelProvider::resolvedModel(std::stop_token stop) const {
    std::lock_guard lock(memo_->mutex);
    if (memo_->resolved) return *memo_->resolved;
    Resolved resolved = listedModel(stop);
    if (!stop.stop_requested()) memo_->resolved = resolved;
    return resolved;
}

// The chosen model when the runtime has it, else the runtime's first listed model.
LocalModelProvider::Resolved LocalModelProvider::listedModel(std::stop_token stop) const {
    if (!LocalModelRuntime::isLoopback(baseURL_))
        return Failure{ProviderAvailability::Reason::unknown(
            "its address, " + baseURL_ +
            ", is not on this computer (only 127.0.0.1 or localhost is used).")};
    auto models = listing_->models(baseURL_, stop);
    if (!models) return Failure{reasonFor(models.error(), baseURL_)};
    const auto& ids = models.value();
    if (ids.empty()) return Failure{ProviderAvailability::Reason::modelNotReady()};
    if (!model_) return ids.front();
    if (std::find(ids.begin(), ids.end(), *model_) == ids.end())
        return Failure{ProviderAvailability::Reason::modelNotReady(*model_)};
    return *model_;
}

ProviderStream LocalModelProvider::stream(const TransformRequest& request, bool reframed) const {
    PromptText text = PromptBuilder::build(request, reframed);
    return ProviderStream::run(
        [self = *this, text = std::move(text)](ProviderStream::Producer producer) {
            auto model = self.resolvedModel(producer.stopToken());
            if (producer.isCancelled()) return producer.fail(ProviderError::cancelled());
            if (!model) return producer.fail(ProviderError::unavailable(model.error()));
            HTTPRequest post{
                self.baseURL_ + "/chat/completions",
                {{"content-type", "application/json"}, {"accept", "text/event-stream"}},
                LocalModelRuntime::requestBody(model.value(), text.instructions, text.prompt),
                responseTimeoutSeconds};
            LocalRewriteHandler handler(producer, self.baseURL_);
            auto sent = self.transport_->post(post, handler, producer.stopToken());
            if (sent) return handler.finish();
            if (sent.error().kind == HTTPFailure::Kind::cancelled)
                return producer.fail(ProviderError::cancelled());
            std::string description = sent.error().description;
            producer.fail(ProviderError::transport(
                description.empty() ? "The local model did not answer in time." : description));
        });
}

}  // namespace tone
