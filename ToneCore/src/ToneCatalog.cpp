/*
 * Loads the built-in tones from a JSON catalog file. The shared catalog loader calls readEntry for
 * the entries under "tones", and builtIn supplies the path inside the core bundle.
 */
#include "ToneCore/Bundle.h"
#include "ToneCore/Tone.h"

#include "CatalogFile.h"
#include "CoreReaders.h"
#include "ToneCore/JsonRead.h"

namespace tone::ToneCatalog {
namespace {

// One entry of the catalogue file: no origin, and the target-language flag is optional.
Tone readEntry(const nlohmann::json& json) {
    using namespace jsonread;
    expectObject(json, "a tone entry");
    Tone tone = readToneText(json);
    tone.origin = ToneOrigin::builtIn;
    // An entry without the flag gets false, whereas readTone requires the key in a saved tone.
    tone.needsTargetLanguage = optionalBooleanAt(json, "needsTargetLanguage").value_or(false);
    return tone;
}

}  // namespace

Result<std::vector<Tone>, ToneCatalogError> load(const std::filesystem::path& file) {
    return catalog::load<ToneCatalogError>(file, "tones", readEntry);
}

Result<std::vector<Tone>, ToneCatalogError> builtIn() {
    return load(coreBundle() / "BuiltInTones.json");
}

ToneCatalogLoad loadBuiltIn() {
    return catalog::loadWithoutFailing<ToneCatalogLoad>([] { return builtIn(); });
}

}  // namespace tone::ToneCatalog
