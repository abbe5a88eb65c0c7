// The fuzz entry points run briefly on every test run: random bytes, and a shipped lexicon
// and sample texts with random bytes changed.

#include "FuzzTargets.h"
#include "ToneAnalysis/Lexicon.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

namespace {

std::string mutated(std::string bytes, std::mt19937& random) {
    std::uniform_int_distribution<int> byte(0, 255);
    const int edits = 1 + int(random() % 8);
    for (int i = 0; i < edits && !bytes.empty(); ++i) {
        const std::size_t at = random() % bytes.size();
        switch (random() % 3) {
            case 0: bytes[at] = char(byte(random)); break;
            case 1: bytes.erase(at, 1 + random() % 16); break;
            default: bytes.insert(at, 1, char(byte(random))); break;
        }
    }
    return bytes;
}

void run(void (*target)(const std::uint8_t*, std::size_t), const std::string& bytes) {
    target(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

TEST(FuzzSmoke, LexiconLoaderSurvivesDamagedFiles) {
    std::ifstream in(tone::bundledLexiconFolder() / "de.json", std::ios::binary);
    const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(seed.empty());
    std::mt19937 random(20261217);
    for (int i = 0; i < 300; ++i) run(tone::fuzz::lexiconLoader, mutated(seed, random));
    for (int i = 0; i < 300; ++i) {
        std::string noise(random() % 200, '\0');
        for (auto& c : noise) c = char(random());
        run(tone::fuzz::lexiconLoader, noise);
    }
}

TEST(FuzzSmoke, AnalyzerSurvivesDamagedText) {
    const std::string seeds[] = {
        "\x01You always ruin EVERYTHING, idiot!!",
        "\x02\xD0\xA2\xD1\x8B \xD0\xB2\xD0\xB5\xD1\x87\xD0\xBD\xD0\xBE?!",
        std::string("\x00\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA e\xCC\x81\xE2\x80\x8D\n\r\n", 18),
    };
    std::mt19937 random(17);
    for (int i = 0; i < 600; ++i)
        run(tone::fuzz::analyzer, mutated(seeds[i % std::size(seeds)], random));
}
