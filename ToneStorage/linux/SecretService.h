#pragma once
// Generic passwords in the Secret Service (gnome-keyring, KWallet's bridge, KeePassXC…)
// through libsecret, under the schema "com.vq.Quorvel" with the attributes "service" and
// "account". Failures carry keychain status numbers: -25300 no such item, -25308 locked or
// a prompt would be needed (or it was dismissed), -25307 no default keyring exists,
// -25291 no Secret Service on the session bus or no answer within the time limit, -128 the
// call was cancelled, -2070 any other failure of the service.
//
// Every call has an explicit time limit (a silent service would otherwise hold it for D-Bus's
// default 25 s) and is cancelled by cancelPendingCalls(). Each call talks to the service
// through its own connection objects and holds no lock, so a slow call never queues others.
// Only store() with Prompting::allowed ever lets the service show its prompt (to create or
// unlock the keyring); every other call answers -25308 or -25307 at once instead.

#include "ToneCore/Result.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tone::secretservice {

inline constexpr std::int32_t itemNotFound = -25300;
inline constexpr std::int32_t interactionNotAllowed = -25308;
inline constexpr std::int32_t noDefaultKeyring = -25307;
inline constexpr std::int32_t notAvailable = -25291;
inline constexpr std::int32_t userCanceled = -128;
inline constexpr std::int32_t internalFailure = -2070;

/// Whether the service may show its own prompt to create or unlock the keyring.
enum class Prompting { never, allowed };

struct Limits {
    /// Any call that needs no answer from the user.
    std::chrono::milliseconds call;
    /// A prompt the user answers (with Prompting::allowed only).
    std::chrono::milliseconds prompt;
};

/// The stored bytes, or none when there is no item.
Result<std::optional<std::string>, std::int32_t> lookup(std::string_view service, std::string_view account,
                                                        std::chrono::milliseconds limit);

/// Replaces the secret of the existing item, or creates one in the default collection.
Result<Ok, std::int32_t> store(std::string_view service, std::string_view account, std::string_view secret,
                               std::string_view label, Prompting prompting, Limits limits);

/// Removes every matching item; none at all is no error.
Result<Ok, std::int32_t> remove(std::string_view service, std::string_view account, std::chrono::milliseconds limit);

/// Ends every call in flight in this process at once; each fails with -128.
void cancelPendingCalls();

}  // namespace tone::secretservice
