#pragma once
// The chain of replacement strategies, the record of a replacement and its undo token.

#include "ToneCapture/CaptureChain.h"

#include <functional>

namespace tone {

/// An element, compared by what it denotes rather than by handle.
struct AXUIElementBox {
    AXElement element;
    bool operator==(const AXUIElementBox& other) const;
};

class UndoToken {
public:
    struct Accessibility {
        AXUIElementBox element;
        long start = 0;
        long length = 0;  // in the element's offset unit
        std::string original;
        bool operator==(const Accessibility&) const = default;
    };
    struct Keystroke {
        std::optional<CaptureContext> source;
        bool operator==(const Keystroke&) const = default;
    };
    struct None {
        bool operator==(const None&) const = default;
    };

    static UndoToken accessibility(AXUIElementBox element, long start, long length, std::string original);
    static UndoToken keystroke(std::optional<CaptureContext> source);
    static UndoToken none();

    const Accessibility* asAccessibility() const { return std::get_if<Accessibility>(&value_); }
    const Keystroke* asKeystroke() const { return std::get_if<Keystroke>(&value_); }
    bool isNone() const { return std::holds_alternative<None>(value_); }

    bool operator==(const UndoToken&) const = default;

private:
    explicit UndoToken(std::variant<Accessibility, Keystroke, None> value) : value_(std::move(value)) {}
    std::variant<Accessibility, Keystroke, None> value_;
};

struct ReplacementRecord {
    std::string strategy;
    UndoToken undo;
    bool operator==(const ReplacementRecord&) const = default;
};

class ReplacementOutcome {
public:
    struct Replaced {
        ReplacementRecord record;
        bool operator==(const Replaced&) const = default;
    };
    struct Failed {
        CaptureError error;
        bool operator==(const Failed&) const = default;
    };
    struct CopiedToClipboard {
        bool operator==(const CopiedToClipboard&) const = default;
    };

    static ReplacementOutcome replaced(ReplacementRecord record) { return ReplacementOutcome(Replaced{std::move(record)}); }
    static ReplacementOutcome failed(CaptureError error) { return ReplacementOutcome(Failed{std::move(error)}); }
    static ReplacementOutcome copiedToClipboard() { return ReplacementOutcome(CopiedToClipboard{}); }

    const Replaced* asReplaced() const { return std::get_if<Replaced>(&value_); }
    const Failed* asFailed() const { return std::get_if<Failed>(&value_); }
    bool isCopiedToClipboard() const { return std::holds_alternative<CopiedToClipboard>(value_); }

    /// The record's undo token when replaced, otherwise `none`.
    UndoToken undoToken() const;

    bool operator==(const ReplacementOutcome&) const = default;

private:
    explicit ReplacementOutcome(std::variant<Replaced, Failed, CopiedToClipboard> value) : value_(std::move(value)) {}
    std::variant<Replaced, Failed, CopiedToClipboard> value_;
};

/// What one strategy answers: a record, nothing (let the next try) or a failure.
using ReplacementAnswer = Result<std::optional<ReplacementRecord>, CaptureError>;

class TextReplacing {
public:
    virtual ~TextReplacing() = default;
    virtual std::string name() const = 0;
    virtual QCoro::Task<ReplacementAnswer> replace(std::string text, CapturedSelection selection) = 0;
};

struct ReplacementCoordinator {
    std::vector<std::shared_ptr<TextReplacing>> strategies;
    std::function<void(const std::string&)> copyToClipboard;

    /// Tries the strategies in order on the main thread, else copies to the clipboard.
    QCoro::Task<ReplacementOutcome> replace(std::string text, CapturedSelection selection) const;
};

}  // namespace tone
