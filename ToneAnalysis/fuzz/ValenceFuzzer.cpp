/*
 * Hands each libFuzzer input to the valence list decoder comparison.
 */
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tone::fuzz::valenceDecoder(data, size);
    return 0;
}
