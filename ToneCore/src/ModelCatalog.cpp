/*
 * Holds the fixed model lists of the sources that have one and looks models up in them. Every
 * lookup goes through catalogue, so an id counts as known only within its own source. ModelPicker
 * relies on this to keep an id that fits the source or replace it with the source's default.
 */
#include <algorithm>
#include <vector>

#include "ToneCore/ModelSource.h"

namespace tone {
namespace {

// The first option of every non-empty list is the source's default model and the last its
// tone-judge and conversation-reader default.
const std::vector<ModelOption>& catalogue(ModelSource source) {
    // Static storage lets the references and spans handed out from these lists outlive the call.
    static const std::vector<ModelOption> empty;
    // The first and last ids of each list repeat the default and detection models in
    // ModelSource.cpp's table, so a change on one side needs the same change on the other.
    static const std::vector<ModelOption> anthropic{
        {"claude-opus-5", "Opus 5",
         "Most capable. Best on long, subtle or unusual text \u2014 and the most expensive."},
        {"claude-sonnet-5", "Sonnet 5",
         "Balanced. Close to Opus on everyday rewrites, noticeably faster and cheaper."},
        {"claude-haiku-4-5", "Haiku 4.5",
         "Fastest and cheapest. Fine for short, straightforward rewrites."},
    };
    static const std::vector<ModelOption> openAI{
        {"gpt-5.5", "GPT-5.5",
         "Most capable. Best on long, subtle or unusual text \u2014 and the most expensive."},
        {"gpt-5.1", "GPT-5.1",
         "Balanced. Close to GPT-5.5 on everyday rewrites, noticeably faster and cheaper."},
        {"gpt-5.1-mini", "GPT-5.1 mini",
         "Fastest and cheapest. Fine for short, straightforward rewrites."},
    };
    static const std::vector<ModelOption> claudeCode{
        {"opus", "Opus", "Most capable. Best on long, subtle or unusual text."},
        {"sonnet", "Sonnet", "Balanced. Close to Opus on everyday rewrites, and faster."},
        {"haiku", "Haiku", "Fastest. Fine for short, straightforward rewrites."},
    };
    switch (source) {
        case ModelSource::anthropic:
            return anthropic;
        case ModelSource::openAI:
            return openAI;
        case ModelSource::claudeCode:
            return claudeCode;
        // onDevice and codex have no list and land here, so lookups for them find nothing and
        // options gives an empty span.
        default:
            return empty;
    }
}

}  // namespace

std::span<const ModelOption> ModelCatalog::options(ModelSource source) {
    return catalogue(source);
}

std::optional<ModelOption> ModelCatalog::option(std::string_view id, ModelSource source) {
    const auto& list = catalogue(source);
    auto found = std::find_if(list.begin(), list.end(),
                              [id](const ModelOption& option) { return option.id == id; });
    if (found == list.end()) return std::nullopt;
    return *found;
}

bool ModelCatalog::contains(std::string_view id, ModelSource source) {
    return option(id, source).has_value();
}

std::string ModelPicker::model(std::string_view id, ModelSource source) {
    // "gpt-5.1" asked for with anthropic is not in that list, so the result is "claude-opus-5";
    // with openAI it is kept as it is.
    if (ModelCatalog::contains(id, source)) return std::string(id);
    return std::string(defaultModel(source));
}

}  // namespace tone
