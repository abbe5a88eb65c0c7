/*
 * Maps a failed response's HTTP status to an error; 401 and 403 both count as a missing key.
 */
#include <string>

#include "ToneEngine/HTTPSupport.h"
#include "ToneEngine/RewriteProvider.h"

namespace tone {

ProviderError providerErrorForHTTPStatus(int status, const std::optional<std::string>& message) {
    if (status == 401 || status == 403)
        return ProviderError::unavailable(ProviderAvailability::Reason::missingAPIKey());
    if (status == 429) return ProviderError::rateLimited();
    std::string text = "The API returned HTTP " + std::to_string(status);
    // Status 500 with "overloaded" gives "The API returned HTTP 500: overloaded".
    return ProviderError::transport(message ? text + ": " + *message : text + ".");
}

}  // namespace tone
