// The list decoders against the document decoder: the same files decode, to the same values.

#include "ListDecoding.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <string>

using namespace tone;
using json = nlohmann::json;

namespace {

// A lexicon whose "insults" value is `insults`, after `before` other members.
std::string lexicon(const std::string& insults, const std::string& before = "") {
    // The text in `before` has to end with a comma. As it comes first, a key repeated there is
    // replaced by the fixed one after it: `before` with "insults": ["a"] and `insults` as 7 gives
    // a document whose insults are 7.
    return "{" + before + R"("language": "en", "profanity": ["damn"], "absolutes": [],
        "secondPersonAccusations": {"words": ["you always"]}, "passiveAggressive": [],
        "insults": )" +
           insults + "}";
}

// Here the extra text comes last and has to begin with a comma, so a key repeated in `more`
// replaces the fixed one. With "negators": 1 and then "negators": ["no"], the list ["no"] counts.
std::string valenceList(const std::string& words, const std::string& more = "") {
    return R"({"language": "en", "stems": {}, "negators": ["not"], "words": )" + words + more + "}";
}

}  // namespace

TEST(ListDecoding, LexiconsDecodeExactlyWhenTheDocumentDecoderDecodesThem) {
    // The table holds no expected results: the document decoder gives them. A new case needs only
    // its bytes, whether they are valid or not.
    const std::string cases[] = {
        lexicon(R"(["idiot", "you're an idiot"])"),
        "\xEF\xBB\xBF" + lexicon("[]"),           // a byte-order mark
        "\xEF\xBB" + lexicon("[]"),               // half of one
        " \t\r\n" + lexicon("[]") + "\n ",        // white space around
        lexicon("[]") + " x",                     // something after the document
        lexicon("[]") + "/* note */",             // comments are not JSON
        lexicon("[\"a\"]", R"("insults": 7, )"),  // a later key replaces an earlier
        lexicon("7", R"("insults": ["a"], )"),
        lexicon(R"({"words": [1], "words": ["a"], "stems": null})"),
        lexicon(R"({"words": ["a"], "words": [1]})"),
        lexicon(R"({"words": ["a"], "stems": true})"),
        lexicon(R"({"stems": ["st"], "note": {"deep": [[[[{}]]]]}})"),
        lexicon(R"(["a", 1])"),
        lexicon(R"("a")"),
        lexicon("null"),
        lexicon("{}"),
        lexicon(R"(["\ud83d\ude00", "\u00e9t\u00E9", "tab\there", "\u0000", "\/slash"])"),
        lexicon(R"(["\ud83d"])"),  // half a surrogate pair
        lexicon(R"(["\ude00"])"),
        lexicon(R"(["\ud83dx"])"),
        lexicon(R"(["\ud83d\u0041"])"),
        lexicon(R"(["\x"])"),
        lexicon(R"(["\u12G4"])"),
        lexicon("[\"raw\ttab\"]"),  // control characters must be escaped
        lexicon("[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"]"),
        lexicon("[\"\xC0\xAF\"]"),          // overlong
        lexicon("[\"\xED\xA0\x80\"]"),      // an encoded surrogate
        lexicon("[\"\xF4\x90\x80\x80\"]"),  // above U+10FFFF
        lexicon("[\"\xE2\x82\"]"),          // cut short
        lexicon("[\"\x80\"]"),
        lexicon("[]", R"("n": [1e400], )"),  // beyond a double
        lexicon("[]", R"("n": [-1e400], )"),
        lexicon(
            "[]",
            R"("n": [1e-400, -0, 0.5e+2, 123456789012345678901234567890, -9223372036854775809], )"),
        lexicon("[]", R"("n": [1e999999999999999999999], )"),
        lexicon("[]", R"("n": [01], )"),
        lexicon("[]", R"("n": [1.], )"),
        lexicon("[]", R"("n": [.5], )"),
        lexicon("[]", R"("n": [+1], )"),
        lexicon("[]", R"("n": [-], )"),
        lexicon("[]", R"("n": [1e], )"),
        lexicon("[]", R"("n": [tru], )"),
        lexicon("[]", R"("n": [nullx], )"),
        lexicon("[]", R"("n": [true, false, null], )"),
        lexicon("[]", R"("n": [1,], )"),
        lexicon("[]", R"("n": {"a": 1,}, )"),
        lexicon("[]", R"("n": {"a" 1}, )"),
        lexicon("[]", R"("language": 3, )"),
        lexicon("[]", R"("language": "de", )"),
        R"({"language": "en"})",
        "[]",
        "",
        "{",
    };
    for (const auto& bytes : cases) {
        // The last argument turns exceptions off, so malformed JSON gives a discarded value, which
        // fromJson has to answer with a failure. Bad syntax and wrong types thus end in the same
        // kind of result.
        const auto expected = Lexicon::fromJson(json::parse(bytes, nullptr, false));
        const auto decoded = analysis::decodeLexicon(bytes);
        // Both must succeed or both must fail. The assertion stops at a difference, so the
        // comparison below does not read a value that is not there.
        ASSERT_EQ(decoded.has_value(), expected.ok()) << bytes;
        if (decoded) {
            EXPECT_EQ(*decoded, expected.value()) << bytes;
        }
    }
}

TEST(ListDecoding, DeeplyNestedValuesAreCheckedWithoutRecursion) {
    // A hundred thousand arrays inside each other. A decoder that called itself for each level
    // could run out of stack here.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The nested value sits under a key the lexicon does not use. It is not stored, but it has to
    // be well formed for the document to decode.
    EXPECT_TRUE(analysis::decodeLexicon(lexicon("[]", "\"n\": " + deep + ", ")).has_value());
    // One closing bracket too many. The failure shows that the brackets of an unused value are
    // really matched and not just passed over.
    EXPECT_FALSE(analysis::decodeLexicon(lexicon("[]", "\"n\": " + deep + "], ")).has_value());
}

TEST(ListDecoding, ValenceListsDecodeExactlyWhenTheDocumentDecoderDecodesThem) {
    // Mostly repeated keys and optional ones. A value of the wrong type does no harm when a later
    // entry with the same key replaces it, but it counts when it is the last.
    const std::string cases[] = {
        valenceList(R"({"good": 0.5, "bad": -2, "odd": 1e-400})"),
        valenceList(R"({"bad": "x", "bad": -0.5})"),  // the last of equal keys counts
        valenceList(R"({"bad": -0.5, "bad": "x"})"),
        valenceList(R"({"big": 123456789012345678901234567890, "neg": -0})"),
        valenceList("[]"),
        valenceList("{}", R"(, "curt": null)"),  // present optional keys must hold their form
        valenceList("{}", R"(, "curt": {"fine": -0.5}, "phrases": {"as i said": -0.4})"),
        valenceList("{}", R"(, "orders": ["fix", 3])"),
        valenceList("{}", R"(, "orders": null)"),
        valenceList("{}", R"(, "orders": ["fix"], "orders": ["send"])"),
        valenceList("{}", R"(, "negators": 1, "negators": ["no"])"),
        valenceList("{}", R"(, "unknown": [1, {"x": null}])"),
        R"({"language": "en", "words": {}, "stems": {}})",
        R"({"language": "en", "words": {}, "negators": []})",
    };
    for (const auto& bytes : cases) {
        // The same comparison as for lexicons: the document decoder decides whether the bytes are
        // a valence list and what it holds.
        const auto expected = ValenceList::fromJson(json::parse(bytes, nullptr, false));
        const auto decoded = analysis::decodeValenceList(bytes);
        ASSERT_EQ(decoded.has_value(), expected.ok()) << bytes;
        if (decoded) {
            EXPECT_EQ(*decoded, expected.value()) << bytes;
        }
    }
}

TEST(ListDecoding, FilesAreReadWithTheirReasons) {
    tone::testing::TestFolder folder;
    folder.write("list.json", "[1]");
    // A folder with the name of a list file, to show that the name alone is not enough.
    std::filesystem::create_directories(folder.path() / "folder.json");
    folder.write("empty.json", "");
    using Outcome = analysis::FileBytes::Outcome;
    // One object takes all the reads, so the last check also shows that nothing of the earlier
    // "[1]" is left in it.
    analysis::FileBytes bytes;
    // The limit is inclusive: the file has three bytes, which fit a limit of 3 but are too many
    // for a limit of 2.
    EXPECT_EQ(analysis::FileBytes::read(folder.path() / "list.json", 3, bytes), Outcome::read);
    EXPECT_EQ(bytes.view(), "[1]");
    EXPECT_EQ(analysis::FileBytes::read(folder.path() / "list.json", 2, bytes), Outcome::tooLarge);
    EXPECT_EQ(analysis::FileBytes::read(folder.path() / "none.json", 9, bytes), Outcome::missing);
    // Something that is there but is not a regular file is reported like a file that does not
    // exist.
    EXPECT_EQ(analysis::FileBytes::read(folder.path() / "folder.json", 9, bytes), Outcome::missing);
    // An empty file counts as read, with an empty view. Refusing it is left to the decoders, which
    // do not accept empty text.
    EXPECT_EQ(analysis::FileBytes::read(folder.path() / "empty.json", 9, bytes), Outcome::read);
    EXPECT_TRUE(bytes.view().empty());
}
