// Scores the labelled evaluation set (eval/<code>.tsv) with the shipped lexicons and valence
// lists, and prints per language and overall the confusion matrix and the figures the offline
// tone meter is held to. With --check it exits with status 1 when a language falls below them.
//
// Set format: UTF-8, one message per line, "label<TAB>text<TAB>reason"; label is calm, neutral
// or heated; lines beginning with '#' and empty lines are skipped; "\n" in a text is a line break.
// --misses lists the messages scored at another level than their label, --all every message.

#include "MessageText.h"
#include "ToneAnalysis/LanguageDetector.h"
#include "ToneAnalysis/LexiconToneAnalyzer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tone::ToneVerdict;
using tone::bench::unescaped;
using Level = ToneVerdict::Level;
namespace fs = std::filesystem;

// The bars every language must clear.
constexpr double minimumHeatedHeated = 0.60;
// Counts heated messages scored neutral or heated, so at most one in ten may pass as calm.
constexpr double minimumHeatedAtLeastNeutral = 0.90;
constexpr double minimumNeutralNeutral = 0.65;
constexpr double minimumCalmCalm = 0.95;
// Small sets make the shares coarse: with 40 messages of a label, a single one moves its share by
// 2.5 points.
constexpr std::size_t minimumPerLabel = 40;

struct Message {
    Level label = Level::calm;
    std::string text;
    // 1-based line in the set file, so a listed miss can be found there.
    std::size_t line = 0;
};

struct Options {
    fs::path folder = QUORVEL_EVAL_FOLDER;
    bool check = false;
    bool misses = false;
    bool all = false;    // list every message, not only the misses
    std::string only;    // a single language, or all
    // Must hold the subfolders Lexicons and Sentiment, which analyzerFor() reads.
    fs::path resources;  // lists to score with instead of the shipped bundle's
};

// counts[label][scored]
struct Tally {
    // Indexed by the numeric value of Level. The literal indexes used below rely on calm, neutral
    // and heated being 0, 1 and 2, so reordering the enum would silently swap figures.
    std::array<std::array<std::size_t, 3>, 3> counts{};
    std::size_t detected = 0;

    std::size_t total(Level label) const {
        const auto& row = counts[std::size_t(label)];
        return row[0] + row[1] + row[2];
    }
    double share(Level label, Level scored) const {
        // A label without messages yields 0.0 instead of a division by zero, so in failures() it
        // also falls below its bar.
        const std::size_t n = total(label);
        return n ? double(counts[std::size_t(label)][std::size_t(scored)]) / double(n) : 0.0;
    }
    // With 50 heated messages, 32 scored heated, 14 neutral and 4 calm, this is 0.28 + 0.64 =
    // 0.92, which clears the 0.90 bar.
    double heatedAtLeastNeutral() const {
        return share(Level::heated, Level::neutral) + share(Level::heated, Level::heated);
    }
    std::size_t all() const {
        return total(Level::calm) + total(Level::neutral) + total(Level::heated);
    }
    double exact() const {
        const std::size_t right = counts[0][0] + counts[1][1] + counts[2][2];
        return all() ? double(right) / double(all()) : 0.0;
    }
    // Adds raw counts rather than averaging shares, so in the overall figures a language weighs as
    // much as it has messages.
    void add(const Tally& other) {
        for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j) counts[i][j] += other.counts[i][j];
        detected += other.detected;
    }
};

// The messages of one file; none (after a message on stderr) when a line is malformed.
std::optional<std::vector<Message>> readSet(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
        return std::nullopt;
    }
    std::vector<Message> out;
    std::string line;
    // The number advances for skipped lines too, which keeps it equal to the line in the file.
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        // The file is opened in binary and getline removes only the line feed, so a CRLF file
        // leaves a carriage return. It has to go before the empty check, or a blank CRLF line
        // would count as malformed.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        const auto tab = line.find('\t');
        // Without a tab the whole line is taken as the label; the check below rejects such a line
        // even if it reads "calm".
        const auto label =
            tone::toneVerdictLevelFromRawValue(std::string_view(line).substr(0, tab));
        if (tab == std::string::npos || !label) {
            std::fprintf(stderr, "%s:%zu: expected calm, neutral or heated, a tab and a text\n",
                         path.c_str(), number);
            // One bad line discards the whole set and main() exits with 2, so no figures come from
            // a partly read file.
            return std::nullopt;
        }
        const auto end = line.find('\t', tab + 1);
        // The text stops at a second tab, leaving the reason out. For "calm<TAB>Hi<TAB>greeting"
        // tab is 4 and end is 7, so 7 - 4 - 1 = 2 characters are taken.
        const std::string_view text = std::string_view(line).substr(
            tab + 1, end == std::string::npos ? std::string::npos : end - tab - 1);
        out.push_back({*label, unescaped(text), number});
    }
    return out;
}

std::string signalsOf(const ToneVerdict& verdict) {
    std::string out;
    for (const auto& s : verdict.signals) {
        if (!out.empty()) out += ", ";
        out += tone::rawValue(s.kind);
        if (s.evidence) out += " \"" + *s.evidence + "\"";
        char weight[16];
        std::snprintf(weight, sizeof weight, " %.2f", s.weight);
        out += weight;
    }
    return out.empty() ? "no signal" : out;
}

tone::LexiconToneAnalyzer analyzerFor(const Options& options) {
    if (options.resources.empty()) return tone::LexiconToneAnalyzer();
    return tone::LexiconToneAnalyzer(
        std::make_shared<tone::LexiconFolderSource>(
            tone::LexiconFolder(options.resources / "Lexicons")),
        std::make_shared<tone::ValenceSentimentScorer>(
            tone::ValenceSentimentScorer::readFolder(options.resources / "Sentiment")));
}

// Fills one language's tally, with the file's code passed to the analyzer as the language. The
// detector runs beside it and only feeds the detected count; its answer doesn't influence the
// verdict.
Tally score(const std::string& language, const std::vector<Message>& messages,
            const Options& options) {
    // Built on the first call and kept for later languages, so the options of that first call
    // decide which lists are used for the rest of the run.
    static const tone::LexiconToneAnalyzer analyzer = analyzerFor(options);
    static const tone::NLLanguageDetector detector(0.5);
    Tally tally;
    for (const auto& m : messages) {
        const ToneVerdict verdict = analyzer.analyze(m.text, language);
        ++tally.counts[std::size_t(m.label)][std::size_t(verdict.level)];
        const auto detected = detector.detect(m.text);
        // Compared with the file name's stem, so a set counts as detected only if it is named with
        // the code the detector reports.
        if (detected && detected->rawValue() == language) ++tally.detected;
        if (options.all || (options.misses && verdict.level != m.label))
            std::printf("  %s %s:%zu %s→%s %.2f [%s] %s\n",
                        verdict.level == m.label ? "hit " : "miss", language.c_str(), m.line,
                        tone::rawValue(m.label).data(), tone::rawValue(verdict.level).data(),
                        verdict.score, signalsOf(verdict).c_str(), m.text.c_str());
    }
    return tally;
}

void print(const std::string& name, const Tally& t) {
    std::printf("%s: %zu messages (%zu calm, %zu neutral, %zu heated)\n", name.c_str(), t.all(),
                t.total(Level::calm), t.total(Level::neutral), t.total(Level::heated));
    std::printf("  %-10s %8s %8s %8s\n", "label", "calm", "neutral", "heated");
    for (Level label : {Level::calm, Level::neutral, Level::heated}) {
        const auto& row = t.counts[std::size_t(label)];
        std::printf("  %-10s %8zu %8zu %8zu\n", tone::rawValue(label).data(), row[0], row[1],
                    row[2]);
    }
    std::printf(
        "  heated→heated %.1f %%, heated→at least neutral %.1f %%, "
        "neutral→neutral %.1f %%, calm→calm %.1f %% (calm→heated %zu); "
        "exact %.1f %%, language detected %.1f %%\n",
        100 * t.share(Level::heated, Level::heated), 100 * t.heatedAtLeastNeutral(),
        100 * t.share(Level::neutral, Level::neutral), 100 * t.share(Level::calm, Level::calm),
        t.counts[0][2], 100 * t.exact(),
        t.all() ? 100.0 * double(t.detected) / double(t.all()) : 0.0);
}

// The bars a language misses, one line each; empty when it clears them all.
std::vector<std::string> failures(const std::string& language, const Tally& t) {
    std::vector<std::string> out;
    auto below = [&](const char* what, double value, double bar) {
        // The slack absorbs rounding, for instance when the sum of two shares lands a hair under a
        // bar it should exactly meet.
        if (value + 1e-9 < bar) {
            char line[160];
            std::snprintf(line, sizeof line, "%s: %s %.1f %% is below %.0f %%", language.c_str(),
                          what, 100 * value, 100 * bar);
            out.push_back(line);
        }
    };
    for (Level label : {Level::calm, Level::neutral, Level::heated})
        if (t.total(label) < minimumPerLabel)
            out.push_back(language + ": fewer than " + std::to_string(minimumPerLabel) + " " +
                          std::string(tone::rawValue(label)) + " messages");
    below("heated→heated", t.share(Level::heated, Level::heated), minimumHeatedHeated);
    below("heated→at least neutral", t.heatedAtLeastNeutral(), minimumHeatedAtLeastNeutral);
    below("neutral→neutral", t.share(Level::neutral, Level::neutral), minimumNeutralNeutral);
    below("calm→calm", t.share(Level::calm, Level::calm), minimumCalmCalm);
    // Stricter than the calm bar: of 40 calm messages two may be scored neutral (38/40 = 0.95),
    // but a single one scored heated fails the language.
    if (t.counts[0][2] > 0)
        out.push_back(language + ": " + std::to_string(t.counts[0][2]) +
                      " calm messages scored heated");
    return out;
}

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--check")
            options.check = true;
        else if (arg == "--misses")
            options.misses = true;
        else if (arg == "--all")
            options.all = true;
        else if (arg == "--language" && i + 1 < argc)
            options.only = argv[++i];
        else if (arg == "--folder" && i + 1 < argc)
            options.folder = argv[++i];
        else if (arg == "--resources" && i + 1 < argc)
            options.resources = argv[++i];
        else {
            // Also reached when --language, --folder or --resources comes last without its value.
            std::fprintf(stderr,
                         "usage: %s [--check] [--misses] [--all] [--language CODE] [--folder DIR] "
                         "[--resources DIR]\n",
                         argv[0]);
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace

// Exit status 2 means bad arguments, no set found or an unreadable or malformed one; 1 means a
// missed bar under --check.
int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) return 2;
    std::map<std::string, fs::path> files;  // by language code, in order
    std::error_code ec;
    // The error_code forms keep a missing folder from throwing: the loop ends at once and the
    // empty map is reported below.
    for (fs::directory_iterator it(options->folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".tsv") files[it->path().stem().string()] = it->path();
    if (!options->only.empty())
        std::erase_if(files, [&](auto& f) { return f.first != options->only; });
    if (files.empty()) {
        std::fprintf(stderr, "no evaluation set in %s\n", options->folder.c_str());
        return 2;
    }

    Tally overall;
    std::vector<std::string> failed;
    for (const auto& [language, path] : files) {
        const auto messages = readSet(path);
        if (!messages) return 2;
        const Tally tally = score(language, *messages, *options);
        print(language, tally);
        overall.add(tally);
        // Collected across languages and printed at the end, so one failing language doesn't hide
        // the next. The overall tally is not held to the bars.
        for (auto& line : failures(language, tally)) failed.push_back(std::move(line));
    }
    // With a single language the overall table would only repeat it.
    if (files.size() > 1) print("overall", overall);
    if (!options->check) return 0;
    for (const auto& line : failed) std::printf("FAILED %s\n", line.c_str());
    return failed.empty() ? 0 : 1;
}
