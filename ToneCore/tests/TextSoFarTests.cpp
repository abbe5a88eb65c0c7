#include "ToneCore/TextSoFar.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ToneCore/Stream.h"

namespace {

std::string pieceOf(std::size_t index, std::size_t size) {
    return std::string(size, static_cast<char>('a' + index % 26));
}

}  // namespace

// Handles taken along the way keep reading what was written when they were taken, across the
// chunk boundaries, while the writer goes on; the chunks hold at most about twice the text.
TEST(TextSoFar, HandlesKeepTheirTextWhileTheWriterAppends) {
    tone::GrowingText growing;
    std::string expected;
    std::vector<std::pair<tone::TextSoFar, std::string>> taken;
    for (std::size_t i = 0; i < 300; ++i) {
        const std::string piece = pieceOf(i, 1 + (i * 37) % 700);
        growing.append(piece);
        expected += piece;
        taken.emplace_back(growing.whole(), expected);
    }
    for (const auto& [handle, text] : taken) {
        ASSERT_EQ(handle.size(), text.size());
        ASSERT_EQ(handle.str(), text);
    }
    const auto middle = growing.range(250, 70'000);
    EXPECT_EQ(middle.str(), expected.substr(250, 70'000 - 250));
    EXPECT_LE(growing.reservedBytes(),
              2 * expected.size() + tone::detail::TextStore::firstChunkBytes);
}

// A reader on another thread copies out the handles it is handed through a stream while the
// writer keeps appending beyond them (the sanitizers watch the memory).
TEST(TextSoFar, AReaderCopiesOutWhileTheWriterAppends) {
    using TextStream = tone::Stream<tone::TextSoFar, std::string>;
    auto [stream, producer] = TextStream::make();
    std::thread writer([producer = producer]() mutable {
        tone::GrowingText growing;
        for (std::size_t i = 0; i < 2000; ++i) {
            growing.append(pieceOf(i, 97));
            producer.yield(growing.whole());
        }
        producer.finish();
    });
    std::size_t read = 0;
    for (;;) {
        auto event = stream.next();
        auto* text = std::get_if<tone::TextSoFar>(&event);
        if (!text) break;
        const std::string copy = text->str();
        ASSERT_EQ(copy.size() % 97, 0u);
        ASSERT_EQ(copy.substr(copy.size() - 97), pieceOf(copy.size() / 97 - 1, 97));
        ++read;
    }
    writer.join();
    EXPECT_EQ(read, 2000u);
}

TEST(TextSoFar, ReadsWithoutControlCharactersWhenAsked) {
    const tone::TextSoFar raw(std::string("a\0b\x01\tc\r\n\x1f\x7f", 10));
    EXPECT_EQ(raw.size(), 10u);
    EXPECT_EQ(raw.str(), std::string("a\0b\x01\tc\r\n\x1f\x7f", 10));
    EXPECT_EQ(raw.withoutControlCharacters().str(), "ab\tc\r\n\x7f");
    EXPECT_TRUE(tone::TextSoFar(std::string("\0\x02", 2)).withoutControlCharacters().empty());
}

// The last handle on a text hands it over without a second copy, its chunks freed as they
// are copied out (the range and the control-character filter still apply). While the writer
// or another handle shares the text, taking copies and leaves the others reading it.
TEST(TextSoFar, TheLastHandleHandsItsTextOver) {
    std::string expected;
    tone::GrowingText growing;
    for (std::size_t i = 0; i < 200; ++i) {
        const std::string piece = pieceOf(i, 1 + (i * 53) % 900);
        growing.append(piece);
        expected += piece;
    }
    growing.append(std::string("\x01!", 2));
    expected += "!";

    tone::TextSoFar shared = growing.range(3, 5000);
    EXPECT_FALSE(shared.isOnlyHandle());
    EXPECT_EQ(std::move(shared).take(), expected.substr(3, 4997));
    EXPECT_TRUE(shared.empty());
    EXPECT_EQ(growing.range(3, 5000).str(), expected.substr(3, 4997));

    tone::TextSoFar only = growing.range(300, growing.size()).withoutControlCharacters();
    tone::TextSoFar other = only;
    growing = tone::GrowingText();  // the writer is done with it
    EXPECT_FALSE(only.isOnlyHandle());
    other = tone::TextSoFar();
    ASSERT_TRUE(only.isOnlyHandle());
    EXPECT_EQ(std::move(only).take(), expected.substr(300));
    EXPECT_TRUE(only.empty());
}
