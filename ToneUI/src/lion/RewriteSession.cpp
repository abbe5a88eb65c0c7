/*
 * Runs one rewrite as a coroutine: it starts the rewriter's stream, passes partial texts to the
 * handler and folds the events into a single result. All calls share generation_, which every
 * rewrite and every invalidate raises, so an older call still waiting finds its own number
 * outdated. Such a call stops reporting partials and ends as cancelled, whatever its stream
 * delivers.
 */
#include "ToneUI/lion/RewriteSession.h"

#include "ToneCapture/Async.h"
#include "ToneUI/lion/MainThread.h"
#include "ToneUI/lion/MainThreadStream.h"

#include <exception>
#include <optional>
#include <variant>

namespace tone {

RewriteSession::RewriteSession(std::shared_ptr<PanelRewriting> rewriter, QObject* parent)
    : QObject(parent), rewriter_(std::move(rewriter)) {}

// The value is stored before the signal goes out, so a directly connected slot that reads the
// generation sees the new one.
void RewriteSession::setGeneration(std::int64_t value) {
    if (value == generation_) return;
    generation_ = value;
    Q_EMIT generationChanged(value);
}

void RewriteSession::invalidate() {
    TONE_ASSERT_MAIN_THREAD();
    setGeneration(generation_ + 1);
}

QCoro::Task<RewriteResult> RewriteSession::rewrite(TransformRequest request,
                                                   PartialHandler onPartial,
                                                   std::stop_token cancel) {
    // generation_ is used without a lock, so the switch to the main thread has to come before the
    // first access.
    co_await resumeOnMainThread();
    TONE_ASSERT_MAIN_THREAD();
    setGeneration(generation_ + 1);
    // If this call gets 4 and a later one raises generation_ to 5, isNewest() is false here from
    // then on.
    const std::int64_t mine = generation_;
    const auto isNewest = [this, mine] { return generation_ == mine; };

    ProviderID provider = ProviderID::foundationModels;
    TextSoFar text;
    // A C++ exception is the one "foreign" failure: it can come from the rewriter's call or
    // from the partial handler, never through the typed stream.
    std::optional<std::string> foreign;
    // Stays empty when the rewriter throws; the read loop is then skipped and the stop callback
    // has nothing to cancel.
    std::optional<MainThreadStreamReader<RewriteEvent, TransformError>> reader;
    try {
        RewriteStream stream = rewriter_->rewrite(request);
        // Only the newest partial is shown: older ones still waiting are dropped.
        stream.keepNewest([](const RewriteEvent& event) { return event.isPartial(); });
        reader.emplace(std::move(stream));
    } catch (const std::exception& error) {
        foreign = error.what();
    }

    // Runs at once when the stop was requested before this call.
    const std::stop_callback cancelling(cancel, [&reader] {
        if (reader) reader->cancel();
    });

    std::optional<TransformError> failure;
    while (reader && !foreign) {
        auto event = co_await reader->next();
        if (std::holds_alternative<StreamFinished>(event)) break;
        if (auto* error = std::get_if<TransformError>(&event)) {
            failure = *error;
            break;
        }
        auto& element = std::get<RewriteEvent>(event);
        switch (element.kind) {
            case RewriteEvent::Kind::provider:
                provider = element.provider;
                break;
            case RewriteEvent::Kind::partial:
                if (isNewest() && onPartial) {
                    try {
                        onPartial(element.text.str());
                    } catch (const std::exception& error) {
                        foreign = error.what();
                    }
                }
                // A partial replaces the text instead of adding to it: "Hel" then "Hello" leaves
                // "Hello". The move must follow the handler call, which still reads element.text.
                text = std::move(element.text);
                break;
            case RewriteEvent::Kind::completed:
                text = std::move(element.text);
                break;
        }
    }
    reader.reset();

    // Cancellation is tested first, so a superseded or stopped call reports cancelled even if its
    // stream also failed.
    if (!isNewest() || cancel.stop_requested()) co_return Failure{TransformError::cancelled()};
    if (foreign) co_return Failure{TransformError::providerFailed(provider, *foreign)};
    if (failure) co_return Failure{*failure};
    co_return Rewrite{std::move(text).take(), provider, std::move(request.tone)};
}

}  // namespace tone
