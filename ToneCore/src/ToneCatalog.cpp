#include "ToneCore/Bundle.h"
#include "ToneCore/Tone.h"

#include "CatalogFile.h"
#include "JsonRead.h"

#include <exception>

namespace tone::ToneCatalog {
namespace {

// One entry of the catalogue file: no origin, and the target-language flag is optional.
Tone readEntry(const nlohmann::json& json) {
    using namespace jsonread;
    expectObject(json, "a tone entry");
    Tone tone;
    tone.id = ToneID{stringAt(json, "id")};
    tone.emoji = stringAt(json, "emoji");
    tone.title = stringAt(json, "title");
    tone.instruction = stringAt(json, "instruction");
    tone.origin = ToneOrigin::builtIn;
    tone.needsTargetLanguage = optionalBooleanAt(json, "needsTargetLanguage").value_or(false);
    return tone;
}

}  // namespace

Result<std::vector<Tone>, ToneCatalogError> load(const std::filesystem::path& file) {
    return catalog::load<ToneCatalogError>(file, "tones", readEntry);
}

Result<std::vector<Tone>, ToneCatalogError> builtIn() {
    const auto file = coreBundle() / "BuiltInTones.json";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return Failure{ToneCatalogError::resourceMissing()};
    return load(file);
}

ToneCatalogLoad loadBuiltIn() {
    try {
        auto tones = builtIn();
        if (!tones.ok()) return {{}, tones.error()};
        return {std::move(tones).value(), std::nullopt};
    } catch (const std::exception& error) {
        return {{}, ToneCatalogError::decodingFailed(error.what())};
    }
}

}  // namespace tone::ToneCatalog
