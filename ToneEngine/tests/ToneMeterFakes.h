#pragma once
// Test doubles for the tone-meter pipeline: a local analyzer with a fixed answer, a judge whose
// answers and waits the test controls, a sleep that waits for the test, and a log sink.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ToneCore/Diagnostics.h"
#include "ToneCore/Sleep.h"
#include "ToneEngine/ToneJudge.h"

namespace tone::testing {

class FixedLocalAnalyzer final : public ToneAnalyzing {
public:
    explicit FixedLocalAnalyzer(ToneVerdict verdict) : verdict_(std::move(verdict)) {}
    ToneVerdict analyze(std::string_view text,
                        const std::optional<LanguageCode>&) const override {
        std::lock_guard lock(mutex_);
        texts_.emplace_back(text);
        return verdict_;
    }
    std::vector<std::string> texts() const {
        std::lock_guard lock(mutex_);
        return texts_;
    }

private:
    ToneVerdict verdict_;
    mutable std::mutex mutex_;
    mutable std::vector<std::string> texts_;
};

/// Answers `answer(text)`; a text equal to `holdText` first waits for its stop token.
class ScriptedJudge final : public ToneJudgeAnalyzing {
public:
    using Answer = std::function<Result<ToneVerdict, ToneJudgeError>(const std::string&)>;
    explicit ScriptedJudge(Answer answer) : answer_(std::move(answer)) {}

    Result<ToneVerdict, ToneJudgeError> judge(std::string_view text,
                                              const std::optional<LanguageCode>& language,
                                              std::stop_token stop) const override {
        {
            std::lock_guard lock(mutex_);
            calls_.push_back({std::string(text), language});
        }
        if (!holdText.empty() && text == holdText) {
            std::mutex m;
            std::condition_variable_any cv;
            std::unique_lock lock(m);
            cv.wait(lock, stop, [] { return false; });
        }
        return answer_(std::string(text));
    }
    ToneVerdict analyze(std::string_view text,
                        const std::optional<LanguageCode>& language) const override {
        auto verdict = judge(text, language, {});
        return verdict ? verdict.value() : toneJudgeFallbackVerdict();
    }

    std::vector<std::pair<std::string, std::optional<LanguageCode>>> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::string holdText;  // set before the judge is shared

private:
    Answer answer_;
    mutable std::mutex mutex_;
    mutable std::vector<std::pair<std::string, std::optional<LanguageCode>>> calls_;
};

/// A settle sleep that returns only when the test opens the gate or the stop token fires.
class GatedSleep {
public:
    SleepFunction function() {
        return [this](double, std::stop_token stop) {
            std::unique_lock lock(mutex_);
            ++waiting_;
            changed_.notify_all();
            changed_.wait(lock, stop, [this] { return open_; });
            --waiting_;
            ++finished_;
            changed_.notify_all();
        };
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    /// Waits until `count` sleeps have started in total (waiting or finished).
    void awaitStarted(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting_ + finished_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    bool open_ = false;
    int waiting_ = 0;
    int finished_ = 0;
};

class RecordingSink final : public LogSink {
public:
    struct Line {
        std::string category;
        LogLevel level;
        std::string message;
    };
    void write(std::string_view category, LogLevel level, std::string_view message) override {
        std::lock_guard lock(mutex_);
        lines_.push_back({std::string(category), level, std::string(message)});
    }
    std::vector<Line> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

}  // namespace tone::testing
