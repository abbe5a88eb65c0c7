/*
 * Decides whether a request may stay on the device or needs the cloud, given the languages the
 * device's model writes. The target language is checked first, then the one detected in the text;
 * no list at all means no restriction.
 */
#include "ToneEngine/RewriteEngine.h"

namespace tone {
namespace {

// Listing a base language covers its variants too, as either form is enough.
bool writes(const std::set<std::string>& supported, const LanguageCode& code) {
    return supported.contains(code.rawValue()) || supported.contains(code.base());
}

}  // namespace

LanguageGate::Decision LanguageGate::decide(const TransformRequest& request, const SupportedLanguages& supported,
                                            const LanguageDetecting& detector) {
    if (!supported) return Decision::onDeviceEligible();
    if (request.targetLanguage && !writes(*supported, *request.targetLanguage))
        return Decision::requiresCloud(*request.targetLanguage);
    // An undetected language does not force the cloud, but an unsupported one does, even when the
    // target is supported.
    if (const std::optional<LanguageCode> detected = detector.detect(request.text)) {
        if (!writes(*supported, *detected)) return Decision::requiresCloud(LanguageCode(detected->base()));
    }
    return Decision::onDeviceEligible();
}

std::vector<std::string> LanguageGate::unsupported(const std::vector<std::string>& codes,
                                                   const SupportedLanguages& supported) {
    std::vector<std::string> out;
    if (!supported) return out;
    for (const std::string& code : codes)
        if (!writes(*supported, LanguageCode(code))) out.push_back(code);
    return out;
}

}  // namespace tone
