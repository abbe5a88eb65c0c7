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

// A child that never ends its line (a runaway agent, a binary blob) cannot grow the reader's
// memory: a line past the maximum is dropped whole, and reading goes on at the next line.
TEST(CLILineReader, DropsALineLongerThanItsMaximumWhole) {
    const auto read = [](const std::vector<std::string>& chunks) {
        CLILineReader reader(8);
        std::vector<std::string> lines;
        auto collect = [&lines](std::string line) { lines.push_back(std::move(line)); };
        for (const auto& chunk : chunks) reader.append(chunk, collect);
        reader.finish(collect);
        return lines;
    };
    using Lines = std::vector<std::string>;
    EXPECT_EQ(read({"01234567\n", "ok"}), (Lines{"01234567", "ok"}));  // at the maximum
    EXPECT_EQ(read({"012345678", "9abc\nok\n"}), Lines{"ok"});
    EXPECT_EQ(read({"a\n0123", "45678", "9", "xyz", "\nok"}), (Lines{"a", "ok"}));
    EXPECT_EQ(read({"0123456789"}), Lines{});  // cut off at the end of the output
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
