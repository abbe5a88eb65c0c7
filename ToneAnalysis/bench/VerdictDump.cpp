// Prints the verdict of every message of the labelled evaluation set (eval/<code>.tsv), of the
// benchmark corpus and of any further files of messages, each analysed with its language and
// without one: level, score, confidence and every signal with its weight and evidence, in full
// precision, one line per message and mode. Two runs compared line by line show whether a
// change to loading or matching altered any verdict.
//
// Usage: ToneAnalysisVerdicts [--folder DIR] [--corpus FILE] [--messages FILE]...
// A messages file holds "language<TAB>text" lines ("\n" in a text is a line break; an empty
// language means none).

#include "MessageText.h"
#include "ToneAnalysis/LexiconToneAnalyzer.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tone::bench::unescaped;

namespace fs = std::filesystem;

struct Message {
    std::string source;  // file and line, or corpus part and position
    std::string language;
    std::string text;
};

// The text of a line without its tabs' meaning: how a message is shown in the dump.
std::string shown(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

// "label<TAB>text[<TAB>reason]" lines of an evaluation file, or "language<TAB>text" lines.
void readLines(const fs::path& file, bool labelled, const std::string& language,
               std::vector<Message>& out) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || (labelled && line.front() == '#')) continue;
        const auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const auto end = line.find('\t', tab + 1);
        const std::string text = unescaped(std::string_view(line).substr(
            tab + 1, end == std::string::npos || !labelled ? std::string::npos : end - tab - 1));
        out.push_back({file.filename().string() + ":" + std::to_string(number),
                       labelled ? language : line.substr(0, tab), text});
    }
}

void readCorpus(const fs::path& file, std::vector<Message>& out) {
    std::ifstream in(file);
    const auto json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_object()) return;
    for (const auto& [part, messages] : json.items()) {
        std::size_t i = 0;
        for (const auto& m : messages)
            out.push_back({"corpus " + part + " " + std::to_string(i++),
                           m.value("language", std::string()), m.value("text", std::string())});
    }
}

std::string number(double value) {
    char out[32];
    std::snprintf(out, sizeof out, "%.17g", value);
    return out;
}

std::string describe(const tone::ToneVerdict& verdict) {
    std::string out = std::string(tone::rawValue(verdict.level)) + "\t" + number(verdict.score) +
                      "\t" + std::string(tone::rawValue(verdict.confidence)) + "\t";
    for (const auto& s : verdict.signals) {
        out += std::string(tone::rawValue(s.kind)) + " " + number(s.weight);
        if (s.evidence) out += " \"" + shown(*s.evidence) + "\"";
        out += "; ";
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path folder = QUORVEL_EVAL_FOLDER;
    fs::path corpus = QUORVEL_BENCH_CORPUS;
    std::vector<fs::path> extra;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--folder" && i + 1 < argc)
            folder = argv[++i];
        else if (arg == "--corpus" && i + 1 < argc)
            corpus = argv[++i];
        else if (arg == "--messages" && i + 1 < argc)
            extra.emplace_back(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--folder DIR] [--corpus FILE] [--messages FILE]...\n",
                         argv[0]);
            return 2;
        }
    }
    std::vector<Message> messages;
    std::map<std::string, fs::path> sets;  // by language, in order
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".tsv") sets[it->path().stem().string()] = it->path();
    for (const auto& [language, path] : sets) readLines(path, true, language, messages);
    readCorpus(corpus, messages);
    for (const auto& file : extra) readLines(file, false, "", messages);

    const tone::LexiconToneAnalyzer analyzer;
    for (const auto& m : messages) {
        std::printf("%s\t%s\t%s\t%s\n", m.source.c_str(), m.language.c_str(),
                    describe(analyzer.analyze(m.text, m.language)).c_str(), shown(m.text).c_str());
        if (!m.language.empty())
            std::printf("%s\t-\t%s\t%s\n", m.source.c_str(),
                        describe(analyzer.analyze(m.text, "")).c_str(), shown(m.text).c_str());
    }
    return 0;
}
