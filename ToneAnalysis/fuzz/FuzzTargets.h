#pragma once
// Fuzz entry points shared by the libFuzzer targets and the smoke test in the module's tests.
// The list decoders are checked against the document decoder: when the two disagree on any
// input, the entry point aborts.

#include <cstddef>
#include <cstdint>

namespace tone {
class LexiconToneAnalyzer;
}

namespace tone::fuzz {

/// Decodes the bytes as a lexicon both ways and, when that succeeds, compiles it both ways and
/// matches texts with it.
void lexiconLoader(const std::uint8_t* data, std::size_t size);

/// Decodes the bytes as a lexicon both ways, without compiling it.
void lexiconDecoder(const std::uint8_t* data, std::size_t size);

/// Decodes the bytes as a valence list both ways.
void valenceDecoder(const std::uint8_t* data, std::size_t size);

/// Analyzes the bytes as text with the shipped lists; the first byte picks the language
/// argument.
void analyzer(const std::uint8_t* data, std::size_t size);

/// The same with a given analyzer.
void analyzerWith(const LexiconToneAnalyzer& analyzer, const std::uint8_t* data, std::size_t size);

}  // namespace tone::fuzz
