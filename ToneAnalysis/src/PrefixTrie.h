#pragma once
// A byte trie of word beginnings, each carrying the numbers of the entries it stands for.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace tone::analysis {

class PrefixTrie {
public:
    void insert(std::string_view key, std::uint32_t value) {
        std::uint32_t node = 0;
        for (char byte : key) {
            const std::uint32_t found = child(node, byte);
            if (found != 0) {
                node = found;
                continue;
            }
            const auto next = std::uint32_t(nodes_.size());
            if (node == 0)
                rootChildren_[std::uint8_t(byte)] = next;
            else
                nodes_[node].children.emplace_back(byte, next);
            nodes_.emplace_back();
            node = next;
        }
        nodes_[node].values.push_back(value);
    }

    /// Calls visit(length, values) for every inserted key that begins `word`, shortest first.
    template <class Visit>
    void eachPrefix(std::string_view word, Visit visit) const {
        std::uint32_t node = 0;
        for (std::size_t depth = 0; depth < word.size(); ++depth) {
            node = child(node, word[depth]);
            if (node == 0) return;
            if (!nodes_[node].values.empty()) visit(depth + 1, nodes_[node].values);
        }
    }

private:
    struct Node {
        std::vector<std::pair<char, std::uint32_t>> children;
        std::vector<std::uint32_t> values;
    };

    // The child reached by `byte`, or 0 (the root is never a child). The root, where most
    // words leave the trie, answers from a table.
    std::uint32_t child(std::uint32_t node, char byte) const {
        if (node == 0) return rootChildren_[std::uint8_t(byte)];
        const auto& children = nodes_[node].children;
        const auto it = std::find_if(children.begin(), children.end(),
                                     [byte](const auto& c) { return c.first == byte; });
        return it == children.end() ? 0 : it->second;
    }

    std::vector<Node> nodes_{1};
    std::array<std::uint32_t, 256> rootChildren_{};
};

}  // namespace tone::analysis
