#pragma once
// Test doubles for the engine: a provider that answers from a script of attempts, and a
// language detector with a fixed answer. Both count how they were used.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ToneAnalysis/ToneAnalyzing.h"
#include "ToneEngine/RewriteProvider.h"
#include "ToneEngine/TokenBudget.h"

namespace tone::testing {

/// One scripted answer: its elements, then its end (none: a normal end).
struct Attempt {
    std::vector<std::string> elements;
    std::optional<ProviderError> error;
    bool hangs = false;  // after the elements, waits until the consumer stops listening
};

class ScriptedProvider final : public RewriteProvider {
public:
    ScriptedProvider(ProviderID id, std::vector<Attempt> attempts) : id_(id), attempts_(std::move(attempts)) {}

    ProviderAvailability availability_ = ProviderAvailability::available();
    SupportedLanguages supported_;
    bool tokenBudgetLimit_ = false;  // answers TokenBudget's limit like the local model

    ProviderID id() const override { return id_; }
    ProviderAvailability availability() const override { return availability_; }
    SupportedLanguages supportedLanguages() const override { return supported_; }
    std::optional<int> characterLimit(const std::optional<std::string>& language) const override {
        if (!tokenBudgetLimit_) return std::nullopt;
        return TokenBudget::characterLimit(language);
    }

    ProviderStream stream(const TransformRequest&, bool reframed) const override {
        Attempt attempt;
        {
            std::lock_guard lock(mutex_);
            reframedFlags_.push_back(reframed);
            if (!attempts_.empty()) {
                attempt = attempts_.front();
                attempts_.erase(attempts_.begin());
            }
        }
        return ProviderStream::run([attempt, this](ProviderStream::Producer producer) {
            for (const std::string& element : attempt.elements) producer.yield(element);
            if (attempt.hangs) {
                std::mutex m;
                std::condition_variable_any cv;
                std::unique_lock lock(m);
                cv.wait(lock, producer.stopToken(), [] { return false; });
                stopped_ = true;
                producer.fail(ProviderError::cancelled());
                return;
            }
            if (attempt.error) producer.fail(*attempt.error);
        });
    }

    std::vector<bool> calls() const {
        std::lock_guard lock(mutex_);
        return reframedFlags_;
    }
    bool sawStop() const { return stopped_; }

private:
    ProviderID id_;
    mutable std::mutex mutex_;
    mutable std::vector<Attempt> attempts_;
    mutable std::vector<bool> reframedFlags_;
    mutable std::atomic<bool> stopped_{false};
};

class FixedDetector final : public LanguageDetecting {
public:
    explicit FixedDetector(std::optional<std::string> code) {
        if (code) code_ = LanguageCode(*code);
    }
    std::optional<LanguageCode> detect(std::string_view) const override {
        ++calls;
        return code_;
    }
    mutable std::atomic<int> calls{0};

private:
    std::optional<LanguageCode> code_;
};

}  // namespace tone::testing
