#include "ToneEngine/CLILineReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tone::CLIErrorLines;
using tone::CLILineReader;

namespace {

// Feeds the chunks in order, then ends the input; answers every line handed on.
std::vector<std::string> linesOf(const std::vector<std::string>& chunks) {
    CLILineReader reader;
    std::vector<std::string> lines;
    auto collect = [&lines](std::string line) { lines.push_back(std::move(line)); };
    for (const auto& chunk : chunks) reader.append(chunk, collect);
    reader.finish(collect);
    return lines;
}

}  // namespace

TEST(CLILineReader, SplitsOnLineFeedsWithTheLineRules) {
    struct Case {
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{"a\r\nb"}, {"a", "b"}},                      // CR LF, then an unterminated last line
        {{"a\r\r\n"}, {"a\r"}},                        // only the last CR before LF goes
        {{"\n\n"}, {"", ""}},                          // empty lines are lines
        {{"x\n\r"}, {"x", ""}},                        // a lone CR at the end is an empty line
        {{"a\rb\n"}, {"a\rb"}},                        // a CR elsewhere stays
        {{""}, {}},                                    // nothing in, nothing out
        {{"ab", "c\r", "\nd", "e\n"}, {"abc", "de"}},  // lines across reads; CR LF split too
        {{"\xC3", "\xA9\n"}, {"\xC3\xA9"}},            // é split between two reads
        {{"a\xFF"
          "b\n"},
         {"a\xEF\xBF\xBD"
          "b"}},                             // invalid byte becomes U+FFFD
        {{"\xE2\x82\n"}, {"\xEF\xBF\xBD"}},  // truncated sequence becomes U+FFFD
    };
    for (const auto& c : cases)
        EXPECT_EQ(linesOf(c.chunks), c.lines) << testing::PrintToString(c.chunks);
}

TEST(CLILineReader, AssemblesALineMuchLongerThanOneRead) {
    const std::string big(100'000, 'x');
    std::vector<std::string> chunks;
    for (std::size_t i = 0; i < big.size(); i += 16384) chunks.push_back(big.substr(i, 16384));
    chunks.push_back("\nnext\n");
    EXPECT_EQ(linesOf(chunks), (std::vector<std::string>{big, "next"}));
}

TEST(CLIErrorLines, KeepsTheNewestTwentyLinesInOrder) {
    CLIErrorLines buffer;
    EXPECT_EQ(buffer.joined(), "");
    std::string expected;
    for (int i = 1; i <= 25; ++i) {
        buffer.append("line " + std::to_string(i));
        if (i >= 6) expected += (i == 6 ? "" : "\n") + ("line " + std::to_string(i));
    }
    EXPECT_EQ(buffer.joined(), expected);
}
