#pragma once
// Generic passwords in the Secret Service (gnome-keyring, KWallet's bridge, KeePassXC…)
// through libsecret, under the schema "com.vq.Quorvel" with the attributes "service" and
// "account". Failures carry keychain status numbers: -25300 no such item, -25308 locked or
// a prompt would be needed (or it was dismissed), -25291 no Secret Service on the session bus,
// -2070 any other failure of the service.
//
// No call ever unlocks a collection or shows a prompt: a locked item or collection answers
// -25308 at once. These calls run on the readiness check of every selection change, and a
// prompt there would block the program (and hangs outright in a session without a prompter).
// Calls are serialised by one lock, so any thread may use them.

#include "ToneCore/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tone::secretservice {

inline constexpr std::int32_t itemNotFound = -25300;
inline constexpr std::int32_t interactionNotAllowed = -25308;
inline constexpr std::int32_t notAvailable = -25291;
inline constexpr std::int32_t internalFailure = -2070;

/// The stored bytes, or none when there is no item.
Result<std::optional<std::string>, std::int32_t> lookup(std::string_view service, std::string_view account);

/// Replaces the secret of the existing item, or creates one in the default collection.
Result<Ok, std::int32_t> store(std::string_view service, std::string_view account, std::string_view secret,
                               std::string_view label);

/// Removes every matching item; none at all is no error.
Result<Ok, std::int32_t> remove(std::string_view service, std::string_view account);

}  // namespace tone::secretservice
