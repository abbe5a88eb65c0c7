// The answer cleaned piece by piece reads, after every piece, exactly as stripPreamble reads
// the whole text so far, wherever the pieces are cut between characters (as the providers'
// pieces are: each is a whole decoded string).

#include "ToneEngine/CleanedAnswer.h"

#include <gtest/gtest.h>

#include "ToneEngine/HTTPSupport.h"

using namespace tone;

TEST(CleanedAnswer, ReadsAsStripPreambleAfterEveryPiece) {
    const std::vector<std::string> answers{
        "Here's the rewritten text:\nHi there, team.",
        "Here is the rewritten message:\r\nStill one line\nNext line  \n",
        "Sure, here is\n\t \xC2\xA0\xE3\x80\x80 Voil\xC3\xA0 ! \xE2\x80\x83\n",
        "Sure, here's the text\n   \n  ",
        "Sure, here\xE2\x80\x99s a try\nnot a preamble",
        "Rewritten:\n\xF0\x9F\x98\x80 smile \xF0\x9F\x98\x80",
        "Rewritten: no break at all",
        "A plain answer\nwith lines",
        "Here",
        "",
    };
    for (const std::string& text : answers) {
        for (std::size_t size = 1; size <= 5; ++size) {
            CleanedAnswer cleaned;
            for (std::size_t at = 0; at < text.size();) {
                std::size_t end = std::min(text.size(), at + size);
                while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
                    ++end;
                cleaned.append(std::string_view(text).substr(at, end - at));
                const std::string sofar = text.substr(0, end);
                ASSERT_EQ(cleaned.text().str(), stripPreamble(sofar))
                    << "[" << text << "] pieces of " << size << " after " << sofar.size();
                at = end;
            }
            EXPECT_EQ(cleaned.empty(), text.empty());
        }
    }
}
