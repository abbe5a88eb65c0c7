#include "PhraseIndex.h"
#include "TextScan.h"
#include "Vocabulary.h"

#include <gtest/gtest.h>

using namespace tone::analysis;

namespace {

VocabularyBuilder vocabulary;

// The numbers of a text's words, each numbered when new.
std::vector<std::uint32_t> words(std::string_view text) {
    const TokenList list = tokenize(text);
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < list.size(); ++i) out.push_back(vocabulary.intern(list.word(i)));
    return out;
}

// The numbers of a text's words as a table looks them up.
std::vector<std::uint32_t> lookedUp(const TokenList& text) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < text.size(); ++i) out.push_back(vocabulary.find(text.word(i)));
    return out;
}

}  // namespace

TEST(PhraseIndex, FindsTheLongestPhraseThatTheWordBegins) {
    // Phrases of "you", as the valence lists hold them: sharing their second and third words,
    // added shortest first, and two of one length.
    PhraseIndex::Builder builder;
    const auto you = builder.newGroup();
    const auto other = builder.newGroup();
    builder.add(you, words("can"), {-0.1, false});
    builder.add(you, words("can not be serious"), {-0.9, false});
    builder.add(you, words("can not"), {-0.4, true});
    builder.add(you, words("never listen"), {-0.6, false});
    builder.add(you, words("never learn"), {-0.7, false});
    builder.add(you, words("never listen"), {-0.2, false});  // a second of one length: tried later
    builder.add(other, words("can"), {0.5, false});
    BlobWriter writer;
    builder.write(writer);
    const auto blob = writer.take();
    BlobReader reader(std::as_bytes(std::span(blob)));
    PhraseIndex index;
    ASSERT_TRUE(index.read(reader, true));
    struct Case {
        const char* text;
        std::size_t count;  // words that count; 0: all
        std::size_t words;  // the match's words, 0: none
        double value;
    };
    const Case cases[] = {
        {"you can not be serious", 0, 5, -0.9},
        {"You CAN'T... you can not be serious!", 0, 2, -0.1},  // "can t" is not "can not"
        {"you can not be serious", 4, 3, -0.4},                // the longest within the count
        {"you can not be", 0, 3, -0.4},                        // a longer one runs past the end
        {"you can", 0, 2, -0.1},
        {"you never listen", 0, 3, -0.6},  // the first added of one length
        {"you never learn", 0, 3, -0.7},
        {"you never", 0, 0, 0},  // second word, no third
        {"you neverlisten", 0, 0, 0},
        {"you cannot", 0, 0, 0},  // a word that begins with "can"
        {"you ca", 0, 0, 0},      // a word that "can" begins
        {"you", 0, 0, 0},
        {"you will", 0, 0, 0},
    };
    for (const auto& c : cases) {
        const TokenList text = tokenize(c.text);
        const auto match = index.longestAt(you, lookedUp(text), 0, c.count ? c.count : text.size());
        EXPECT_EQ(match.words, c.words) << c.text;
        EXPECT_EQ(match.value.value, c.value) << c.text;
    }
    const auto text = lookedUp(tokenize("you can not"));
    EXPECT_TRUE(index.longestAt(you, text, 0, 3).value.directive);
    EXPECT_EQ(index.longestAt(other, text, 0, 3).value.value, 0.5);  // groups stay apart
    EXPECT_EQ(index.longestAt(you, text, 1, 3).words, 0u);           // "can not" is not "you …"
}
