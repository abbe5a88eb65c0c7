#pragma once
// Standard base64 (RFC 4648, with padding), strict on decoding: any character outside the
// alphabet or a wrong length gives none.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tone::base64 {

std::string encode(std::span<const std::uint8_t> bytes);
std::string encode(std::string_view bytes);
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace tone::base64
