#pragma once
// A byte trie of word beginnings, each carrying the numbers of the entries it stands for:
// `PrefixTrie` while a table is built, `FrozenPrefixTrie` once it is complete, its nodes in
// breadth-first order in a few flat arrays of the table's bytes.

#include "Blob.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace tone::analysis {

class FrozenPrefixTrie;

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
            if (!nodes_[node].values.empty())
                visit(depth + 1, std::span<const std::uint32_t>(nodes_[node].values));
        }
    }

private:
    friend class FrozenPrefixTrie;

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

class FrozenPrefixTrie {
public:
    /// Writes `trie` breadth first, children in byte order, so that a node's children are
    /// contiguous.
    static void write(const PrefixTrie& trie, BlobWriter& writer) {
        std::vector<std::uint32_t> order{0};  // old node numbers in the new order
        std::vector<std::uint8_t> labels{0};
        std::vector<std::uint32_t> childBegin, valueBegin, values, root(256, 0);
        for (std::size_t i = 0; i < order.size(); ++i) {
            std::vector<std::pair<std::uint8_t, std::uint32_t>> children;
            if (order[i] == 0) {
                for (std::size_t byte = 0; byte < 256; ++byte)
                    if (trie.rootChildren_[byte] != 0)
                        children.emplace_back(std::uint8_t(byte), trie.rootChildren_[byte]);
            } else {
                for (const auto& [byte, node] : trie.nodes_[order[i]].children)
                    children.emplace_back(std::uint8_t(byte), node);
                std::sort(children.begin(), children.end());
            }
            childBegin.push_back(std::uint32_t(order.size()));
            for (const auto& [byte, node] : children) {
                if (order[i] == 0) root[byte] = std::uint32_t(order.size());
                order.push_back(node);
                labels.push_back(byte);
            }
        }
        childBegin.push_back(std::uint32_t(order.size()));
        for (std::uint32_t old : order) {
            valueBegin.push_back(std::uint32_t(values.size()));
            const auto& nodeValues = trie.nodes_[old].values;
            values.insert(values.end(), nodeValues.begin(), nodeValues.end());
        }
        valueBegin.push_back(std::uint32_t(values.size()));
        writer.array(root);
        writer.array(labels);
        writer.array(childBegin);
        writer.array(valueBegin);
        writer.array(values);
    }

    /// Views a trie `write` wrote; with `check`, false unless every number in it is within
    /// bounds and every value below `valueLimit`.
    bool read(BlobReader& reader, bool check, std::uint32_t valueLimit) {
        if (!reader.array(rootChildren_) || !reader.array(labels_) || !reader.array(childBegin_) ||
            !reader.array(valueBegin_) || !reader.array(values_))
            return false;
        if (!check) return true;
        const std::size_t nodes = labels_.size();
        if (rootChildren_.size() != 256 || nodes == 0 || childBegin_.size() != nodes + 1 ||
            valueBegin_.size() != nodes + 1 || valueBegin_.back() != values_.size())
            return false;
        for (std::uint32_t child : rootChildren_)
            if (child >= nodes) return false;
        for (std::size_t n = 0; n < nodes; ++n)
            if (childBegin_[n] > childBegin_[n + 1] || childBegin_[n + 1] > nodes ||
                valueBegin_[n] > valueBegin_[n + 1])
                return false;
        for (std::uint32_t value : values_)
            if (value >= valueLimit) return false;
        return true;
    }

    /// Calls visit(length, values) for every inserted key that begins `word`, shortest first.
    template <class Visit>
    void eachPrefix(std::string_view word, Visit visit) const {
        if (word.empty() || labels_.size() <= 1) return;
        std::uint32_t node = rootChildren_[std::uint8_t(word[0])];
        for (std::size_t depth = 1; node != 0; ++depth) {
            if (valueBegin_[node] != valueBegin_[node + 1])
                visit(depth, values_.subspan(valueBegin_[node],
                                             valueBegin_[node + 1] - valueBegin_[node]));
            if (depth == word.size()) return;
            node = child(node, std::uint8_t(word[depth]));
        }
    }

private:
    std::uint32_t child(std::uint32_t node, std::uint8_t byte) const {
        for (std::uint32_t c = childBegin_[node]; c < childBegin_[node + 1]; ++c)
            if (labels_[c] == byte) return c;
        return 0;
    }

    std::span<const std::uint32_t> rootChildren_;  // by byte: the root's child, or 0
    std::span<const std::uint8_t> labels_;         // the byte that leads to each node
    std::span<const std::uint32_t> childBegin_;    // each node's children, and the end
    std::span<const std::uint32_t> valueBegin_;    // each node's values, and the end
    std::span<const std::uint32_t> values_;
};

}  // namespace tone::analysis
