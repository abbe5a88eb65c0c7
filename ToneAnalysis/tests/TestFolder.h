#pragma once
// A temporary folder for lexicon and valence files, removed when the test ends.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace tone::testing {

class TestFolder {
public:
    TestFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("quorvel-analysis-test-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TestFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary | std::ios::trunc) << bytes;
    }
    void writeJson(const std::string& name, const nlohmann::json& json) const {
        write(name, json.dump());
    }

private:
    std::filesystem::path path_;
};

/// A lexicon object with every category empty except those the test fills in.
inline nlohmann::json lexiconJson(const std::string& language) {
    const nlohmann::json empty = nlohmann::json::array();
    return {{"language", language},           {"profanity", empty},
            {"insults", empty},               {"absolutes", empty},
            {"secondPersonAccusations", empty}, {"passiveAggressive", empty}};
}

}  // namespace tone::testing
