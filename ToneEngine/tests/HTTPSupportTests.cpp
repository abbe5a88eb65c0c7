/*
 * Checks the text handling that sits between an HTTP response and a provider's result. Raw reads
 * are cut into lines, event lines yield their data payload, failed responses become a readable
 * message and then a typed provider error, and a finished rewrite loses a chatty opening line. The
 * checks call the functions directly on literal input, so no server is involved. Only the line
 * splitter carries state between calls: it is fed in order and then finished, which releases a
 * last line that had no line end.
 */
#include "ToneEngine/HTTPSupport.h"
#include "ToneEngine/RewriteProvider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tone;

namespace {

// One splitter takes all the reads, so a line or a line end cut between two reads has to be joined
// by what the splitter remembers. Each line is copied into a string because a string_view owns no
// text.
std::vector<std::string> splitAll(const std::vector<std::string>& reads) {
    LineSplitter splitter;
    std::vector<std::string> lines;
    auto collect = [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    };
    for (const std::string& read : reads) splitter.feed(read, collect);
    splitter.finish(collect);
    return lines;
}

}  // namespace

TEST(LineSplitter, SplitsAtEveryLineEndWhateverTheChunking) {
    // The body mixes all three line ends. "\n\n" gives one empty line, "\r\n" counts as a single
    // end, a lone "\r" ends "data: b", and "last" comes out of finish.
    const std::string body = "data: a\n\nevent: x\r\ndata: b\rdata: c\r\n\r\nlast";
    const std::vector<std::string> expected{"data: a", "", "event: x", "data: b", "data: c", "", "last"};
    EXPECT_EQ(splitAll({body}), expected);
    // Every cut of the body into two reads, and byte-by-byte reads, give the same lines.
    for (std::size_t cut = 0; cut <= body.size(); ++cut)
        EXPECT_EQ(splitAll({body.substr(0, cut), body.substr(cut)}), expected) << "cut at " << cut;
    // Reading byte by byte parts every "\r" from its "\n". The splitter must not report an extra
    // empty line when the "\n" arrives on its own.
    std::vector<std::string> bytes;
    for (char c : body) bytes.emplace_back(1, c);
    EXPECT_EQ(splitAll(bytes), expected);
}

TEST(LineSplitter, DropsAnOverlongLineAndKeepsGoing) {
    LineSplitter splitter(8);
    std::vector<std::string> lines;
    auto collect = [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    };
    splitter.feed("short\n0123", collect);
    splitter.feed("456789abc\nok\n", collect);
    splitter.feed(std::string(100, 'x') + "\nfine", collect);
    splitter.finish(collect);
    EXPECT_EQ(lines, (std::vector<std::string>{"short", "ok", "fine"}));
}

TEST(LineSplitter, StopsWhenTheReceiverSaysSo) {
    LineSplitter splitter;
    int seen = 0;
    // The receiver returns true for "a" (1 < 2) and false for "b" (2 < 2), so "c" is never
    // delivered and feed passes the refusal on as false.
    EXPECT_FALSE(splitter.feed("a\nb\nc\n", [&](std::string_view) { return ++seen < 2; }));
    EXPECT_EQ(seen, 2);
}

TEST(ErrorBody, MessageFromJsonOrTheBodyItself) {
    // A message found in the JSON keeps its surrounding blanks, while a body used as its own
    // message is trimmed.
    EXPECT_EQ(errorMessage("{\n  \"error\": {\"type\": \"x\",\n \"message\": \" Overloaded \"}\n}"),
              " Overloaded ");
    EXPECT_EQ(errorMessage(" \n\t "), std::nullopt);
    EXPECT_EQ(errorMessage("  <html>bad gateway</html>\n"), "<html>bad gateway</html>");
    EXPECT_EQ(errorMessage("{\"error\": {\"message\": \"\"}}"), "{\"error\": {\"message\": \"\"}}");
    EXPECT_EQ(errorMessage("{\"error\": \"flat\"}"), "{\"error\": \"flat\"}");
    EXPECT_EQ(errorMessage("[1,2]"), "[1,2]");
    // 300 user-perceived characters, not bytes: each "é" here is two code points.
    std::string accented;
    for (int i = 0; i < 400; ++i) accented += "e\xCC\x81";
    const auto cut = errorMessage(accented);
    ASSERT_TRUE(cut);
    // Each character is one byte for the letter and two for the combining accent, so the 300 kept
    // out of 400 take 900 bytes.
    EXPECT_EQ(cut->size(), 300u * 3);
}

TEST(ErrorBody, DeeplyNestedBodiesDoNotExhaustTheStack) {
    // A parser that recursed once per level would need 100000 nested calls. The first body never
    // closes its brackets, the second is valid JSON without an error member, and both fall back to
    // the first 300 characters of the raw text.
    const int depth = 100000;
    const std::string unclosed(depth, '[');
    EXPECT_EQ(errorMessage(unclosed), unclosed.substr(0, 300));
    std::string nested;
    for (int i = 0; i < depth; ++i) nested += "{\"a\":";
    nested += "1" + std::string(depth, '}');
    EXPECT_EQ(errorMessage(nested), nested.substr(0, 300));
}

TEST(ErrorBody, StatusMapping) {
    // 401 and 403 both count as a missing key, and the server's text is discarded for them as it
    // is for 429. The other statuses tested keep the number and add the message if there is one.
    const auto missingKey = ProviderError::unavailable(ProviderAvailability::Reason::missingAPIKey());
    EXPECT_EQ(providerErrorForHTTPStatus(401, "bad key"), missingKey);
    EXPECT_EQ(providerErrorForHTTPStatus(403, std::nullopt), missingKey);
    EXPECT_EQ(providerErrorForHTTPStatus(429, "slow down"), ProviderError::rateLimited());
    EXPECT_EQ(providerErrorForHTTPStatus(500, "Boom"),
              ProviderError::transport("The API returned HTTP 500: Boom"));
    EXPECT_EQ(providerErrorForHTTPStatus(502, std::nullopt),
              ProviderError::transport("The API returned HTTP 502."));
    EXPECT_EQ(providerErrorForHTTPStatus(204, std::nullopt),
              ProviderError::transport("The API returned HTTP 204."));
}

TEST(StripPreamble, RemovesOnlyAChattyFirstLine) {
    struct Case {
        std::string in, out;
    };
    // The first line goes only if it opens with a known phrase, matched exactly in case, leading
    // blanks and apostrophe, and if something other than blanks follows it. The remainder is then
    // trimmed, but text that keeps its first line is returned untouched. A "\r\n" does not end the
    // first line: in the case with "Hello\nthere" everything up to the lone "\n" goes, "Hello"
    // included.
    const std::vector<Case> cases{
        {"Here's the rewritten text:", "Here's the rewritten text:"},
        {"Here's the rewritten text:\n", "Here's the rewritten text:\n"},
        {"Here's the rewritten text:\n  Hello there \n", "Hello there"},
        {"Here is the rewritten version:\nHi\nBye", "Hi\nBye"},
        {"Sure, here's one:\nHi", "Hi"},
        {"Sure, here is one:\nHi", "Hi"},
        {"Rewritten:\nHi", "Hi"},
        {"Rewritten:\n   ", "Rewritten:\n   "},
        {"Here's the rewritten text:\r\nHello", "Here's the rewritten text:\r\nHello"},
        {"Here's the rewritten text:\r\nHello\nthere", "there"},
        {"here's the rewritten text:\nHello", "here's the rewritten text:\nHello"},
        {" Sure, here's one:\nHi", " Sure, here's one:\nHi"},
        {"  plain text stays  \n", "  plain text stays  \n"},
        {"Here\xE2\x80\x99s the rewritten text:\nHi", "Here\xE2\x80\x99s the rewritten text:\nHi"},
    };
    for (const Case& c : cases) EXPECT_EQ(stripPreamble(c.in), c.out) << c.in;
}

TEST(DataLines, PayloadAfterDataTrimmedOfSpacesAndTabs) {
    // The prefix must stand at the very start of the line in lower case, and the blank after the
    // colon is optional. A line of another kind gives nullopt, not an empty payload.
    EXPECT_EQ(dataPayload("data:{\"a\":1}"), "{\"a\":1}");
    EXPECT_EQ(dataPayload("data: \t {\"a\":1} \t"), "{\"a\":1}");
    EXPECT_EQ(dataPayload(" data: {}"), std::nullopt);
    EXPECT_EQ(dataPayload("Data: {}"), std::nullopt);
    EXPECT_EQ(dataPayload("event: data"), std::nullopt);
}
