// The fuzz entry points run briefly on every test run: random bytes, small list files and
// sample texts with random bytes changed, and damaged copies of shipped lists. The list
// decoders abort when they disagree with the document decoder.

#include "CompiledLists.h"
#include "FuzzTargets.h"
#include "TestFolder.h"
#include "ToneAnalysis/Lexicon.h"
#include "ToneAnalysis/LexiconToneAnalyzer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

namespace {

// Makes one to eight random edits on its own copy of the bytes. The generator is passed by
// reference, so each call goes on where the last one stopped, and a fixed seed repeats the same
// damage with the same standard library.
std::string mutated(std::string bytes, std::mt19937& random) {
    std::uniform_int_distribution<int> byte(0, 255);
    const int edits = 1 + int(random() % 8);
    // Erasing can use up a short text before the edits are done. The loop then stops, since the
    // position below is a remainder by the size and a size of zero would be undefined.
    for (int i = 0; i < edits && !bytes.empty(); ++i) {
        const std::size_t at = random() % bytes.size();
        switch (random() % 3) {
            case 0:
                // The drawn byte can equal the one already there, so an edit may change nothing.
                bytes[at] = char(byte(random));
                break;
            case 1:
                // Removes 1 to 16 bytes, and erase stops at the end of the string: with 20 bytes,
                // position 18 and a count of 16, two bytes go.
                bytes.erase(at, 1 + random() % 16);
                break;
            default:
                // Inserts in front of an existing byte, so this edit does not append at the very
                // end.
                bytes.insert(at, 1, char(byte(random)));
                break;
        }
    }
    return bytes;
}

// Passes the string's bytes in the pointer and length form the fuzz entry points take. The pointer
// is valid only during the call, as the string keeps the memory.
void run(void (*target)(const std::uint8_t*, std::size_t), const std::string& bytes) {
    target(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, which
// the tests on shipped lists assert against before they damage it.
std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Small lists in the shapes the shipped ones take: both term-set forms, phrases of up to six
// words that share their first words, stems of one and of several words, escapes, and
// Cyrillic.
const std::string smallLists[] = {
    R"({"language": "en", "note": {"kept": [1, 2.5e3, true, null]},
  "profanity": {"words": ["damn", "bloody hell", "what the hell"], "stems": ["fuck", "shit", "pissed off"]},
  "insults": {"words": ["idiot", "you idiot", "you're such an idiot", "you are such a complete idiot",
                        "you are such a complete and utter moron"], "stems": ["moron", "you are such a tw"]},
  "absolutes": ["always", "never", "every single time"],
  "secondPersonAccusations": {"words": ["you always", "you never listen to me"], "stems": ["you ruin"]},
  "passiveAggressive": ["per my last email", "as I \"already\" said", "thanks\u0021 for nothing"]})",
    R"({"language": "ru",
  "profanity": {"words": ["блин", "ёшкин кот"], "stems": ["бля", "хуй"]},
  "insults": {"words": ["идиот", "ты идиот", "ты просто полный идиот"], "stems": ["дебил", "ты тупо"]},
  "absolutes": {"words": ["всегда", "никогда"], "stems": null},
  "secondPersonAccusations": {"words": ["ты всегда"], "stems": ["ты вечно"]},
  "passiveAggressive": {"words": ["как я уже говорил"]}})",
};

}  // namespace

// There is no expectation on the result: the test passes when no input crashes or aborts the
// loader.
TEST(FuzzSmoke, LexiconLoaderSurvivesDamagedFiles) {
    std::mt19937 random(20261217);
    // The index alternates between the two lists, so each is damaged 300 times.
    for (int i = 0; i < 600; ++i)
        run(tone::fuzz::lexiconLoader, mutated(smallLists[i % std::size(smallLists)], random));
    // Besides damaged lists, the loader gets pure noise of 0 to 199 bytes, where each character
    // keeps the low eight bits of a random number.
    for (int i = 0; i < 300; ++i) {
        std::string noise(random() % 200, '\0');
        for (auto& c : noise) c = char(random());
        run(tone::fuzz::lexiconLoader, noise);
    }
}

TEST(FuzzSmoke, LexiconDecodersAgreeOnDamagedCopiesOfAShippedList) {
    const std::string seed = fileBytes(tone::bundledLexiconFolder() / "pl.json");
    // With an empty seed mutated() would return empty text each time, and the rounds would pass
    // without testing the decoders on a list.
    ASSERT_FALSE(seed.empty());
    std::mt19937 random(20261218);
    for (int i = 0; i < 12; ++i) run(tone::fuzz::lexiconDecoder, mutated(seed, random));
}

TEST(FuzzSmoke, ValenceDecodersAgreeOnDamagedLists) {
    // Holds cases where two decoders could easily differ: "bad" given twice, a number too small
    // for a double (1e-400), a negative zero, an integer beyond 64 bits and an unknown key with
    // nested values.
    const std::string small = R"({"language": "en", "words": {"bad": -0.5, "good": 0.5, "bad": -2},
  "stems": {"terribl": -0.8}, "negators": ["not", "n't"], "intensifiers": {"very": 0.3},
  "phrases": {"as i already said": -0.5, "no worries": 0.4}, "curt": {"fine": -0.5},
  "deadlines": ["today", "by 0"], "note": [{"x": null}, 1e-400, -0, 12345678901234567890123]})";
    const std::string shipped =
        fileBytes(tone::analysisBundle() / "Resources" / "Sentiment" / "en.json");
    ASSERT_FALSE(shipped.empty());
    std::mt19937 random(20261219);
    // Both loops draw from one generator, so changing the number of rounds in the first also
    // changes the damage done in the second.
    for (int i = 0; i < 600; ++i) run(tone::fuzz::valenceDecoder, mutated(small, random));
    for (int i = 0; i < 20; ++i) run(tone::fuzz::valenceDecoder, mutated(shipped, random));
}

TEST(FuzzSmoke, AnalyzerSurvivesDamagedText) {
    // Small lexicons, and the shipped valence lists of the same two languages: every text is
    // also scored without a language, against both lists together.
    const tone::testing::TestFolder folder;
    // The folders must exist before the files below are written into them.
    std::filesystem::create_directories(folder.path() / "Lexicons");
    std::filesystem::create_directories(folder.path() / "Sentiment");
    folder.write("Lexicons/en.json", smallLists[0]);
    folder.write("Lexicons/ru.json", smallLists[1]);
    const auto shipped = tone::analysisBundle() / "Resources" / "Sentiment";
    for (const char* file : {"en.json", "ru.json"})
        folder.write(std::string("Sentiment/") + file, fileBytes(shipped / file));
    // One analyzer serves all the texts, so the lists are set up once and not for each round.
    const tone::LexiconToneAnalyzer analyzer(
        std::make_shared<tone::LexiconFolderSource>(
            tone::LexiconFolder(folder.path() / "Lexicons")),
        std::make_shared<tone::ValenceSentimentScorer>(folder.path() / "Sentiment"));
    // Each seed has a byte from 0 to 3 in front of its text. The third is given with its length
    // because its first byte is zero, which would end a plain C string at once.
    const std::string seeds[] = {
        "\x01You always ruin EVERYTHING, idiot!!",
        "\x02\xD0\xA2\xD1\x8B \xD0\xB2\xD0\xB5\xD1\x87\xD0\xBD\xD0\xBE?!",
        std::string("\x00\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA e\xCC\x81\xE2\x80\x8D\n\r\n", 18),
        "\x03you are such a complete and utter moron, f**king sh*t. Why is this still open?",
    };
    std::mt19937 random(17);
    // Each of the four seeds is used 200 times. The edits work on bytes and not on characters, so
    // they can cut a UTF-8 sequence in two and leave text that is not valid.
    for (int i = 0; i < 800; ++i) {
        const std::string text = mutated(seeds[i % std::size(seeds)], random);
        tone::fuzz::analyzerWith(analyzer, reinterpret_cast<const std::uint8_t*>(text.data()),
                                 text.size());
    }
}

TEST(FuzzSmoke, DamagedCompiledListsGiveTheVerdictsOfTheFiles) {
    // Small lists compiled beside their files, then the compiled lists damaged: they must be
    // refused, or read with the files' verdicts, and never read out of bounds.
    const tone::testing::TestFolder folder, plain;
    // Both folders get the same list files. Only the first is compiled afterwards, so the second
    // gives the verdicts to compare with.
    for (const auto* root : {&folder, &plain}) {
        std::filesystem::create_directories(root->path() / "Lexicons");
        std::filesystem::create_directories(root->path() / "Sentiment");
        root->write("Lexicons/en.json", smallLists[0]);
        root->write("Lexicons/ru.json", smallLists[1]);
        root->write("Sentiment/en.json", R"({"language": "en", "words": {"awful": -1, "good": 0.5},
            "stems": {"terribl": -0.8}, "negators": ["not"], "phrases": {"as i said": -0.5}})");
    }
    const auto lexicons = folder.path() / "Lexicons" / "lists.compiled";
    const auto valences = folder.path() / "Sentiment" / "lists.compiled";
    ASSERT_TRUE(tone::analysis::compileListFolders(
        folder.path() / "Lexicons", folder.path() / "Sentiment", lexicons, valences));
    // The intact bytes are kept in memory, so each round damages a fresh copy and the damage does
    // not add up.
    const std::string compiled[] = {fileBytes(lexicons), fileBytes(valences)};
    const auto analyzerOf = [](const std::filesystem::path& root) {
        return tone::LexiconToneAnalyzer(
            std::make_shared<tone::LexiconFolderSource>(tone::LexiconFolder(root / "Lexicons")),
            std::make_shared<tone::ValenceSentimentScorer>(root / "Sentiment"));
    };
    // Made once from the folder without compiled lists and used as the reference in each round.
    const auto expected = analyzerOf(plain.path());
    const char* const texts[] = {"You always ruin it, you are such a complete idiot! Damn, awful.",
                                 "Ты просто полный идиот, блин, as i said"};
    std::mt19937 random(20261220);
    for (int i = 0; i < 150; ++i) {
        // Even rounds damage the compiled lexicons, odd rounds the compiled valence lists.
        const std::size_t which = std::size_t(i) % 2;
        std::string damaged = mutated(compiled[which], random);
        // The new length lies between 0 and one less than the intact size. If the edits had
        // already made the string shorter than that, resize fills it up with zero bytes.
        if (i % 10 == 0) damaged.resize(random() % compiled[which].size());
        folder.write(which == 0 ? "Lexicons/lists.compiled" : "Sentiment/lists.compiled", damaged);
        // The other file is written back intact, because the round before damaged it. Only one of
        // the two is damaged at a time.
        folder.write(which == 0 ? "Sentiment/lists.compiled" : "Lexicons/lists.compiled",
                     compiled[1 - which]);
        // A new analyzer per round, built after both files are written, so that it meets the
        // damage of this round.
        const auto analyzer = analyzerOf(folder.path());
        for (const char* text : texts)
            for (const char* language : {"en", "ru", ""})
                ASSERT_EQ(analyzer.analyze(text, language), expected.analyze(text, language))
                    << i << " " << text << " / " << language;
    }
}
