#include "ToneEngine/RewriteEngine.h"

namespace tone {

UnbuiltProvider::UnbuiltProvider(ProviderID id, std::optional<TransformError> failure)
    : id_(id), failure_(std::move(failure)) {}

ProviderAvailability UnbuiltProvider::availability() const {
    if (failure_) return ProviderAvailability::available();
    return ProviderAvailability::unavailable(ProviderAvailability::Reason::missingAPIKey());
}

ProviderStream UnbuiltProvider::stream(const TransformRequest&, bool) const {
    const TransformError failure =
        failure_.value_or(TransformError::modelUnavailable(ProviderAvailability::Reason::missingAPIKey()));
    auto [stream, producer] = ProviderStream::make();
    producer.fail(ProviderError::transport(failure.message()));
    return std::move(stream);
}

}  // namespace tone
