#pragma once
// The single place where a rewrite request meets the engine. The newest call wins: an older
// call still in flight is not stopped, but its partial text reaches nobody and it ends as
// `cancelled`, whatever its stream's own end.

#include "ToneCore/Result.h"
#include "ToneCore/TransformRequest.h"
#include "ToneEngine/RewriteEngine.h"
#include "ToneEngine/TransformError.h"

#include <QCoroTask>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

namespace tone {

/// Where a request meets the engine; the shell's engine adapter implements it.
class PanelRewriting {
public:
    virtual ~PanelRewriting() = default;
    /// Returns the event stream at once; every failure arrives as the stream's end.
    virtual RewriteStream rewrite(const TransformRequest& request) = 0;
};

/// A finished rewrite.
struct Rewrite {
    std::string text;
    ProviderID provider = ProviderID::foundationModels;
    Tone tone;
    bool operator==(const Rewrite&) const = default;
};

using RewriteResult = Result<Rewrite, TransformError>;

/// Bound to the main thread.
class RewriteSession : public QObject {
    Q_OBJECT
public:
    using PartialHandler = std::function<void(const std::string&)>;

    explicit RewriteSession(std::shared_ptr<PanelRewriting> rewriter, QObject* parent = nullptr);

    /// The number of rewrite calls made so far (plus invalidations).
    std::int64_t generation() const { return generation_; }
    const std::shared_ptr<PanelRewriting>& rewriter() const { return rewriter_; }

    /// Runs one rewrite. `onPartial` gets each partial text, on the main thread, while this
    /// call is the newest. Never throws: an exception of the rewriter becomes
    /// `providerFailed` against the engine announced last. A stop requested on `cancel` (on
    /// the main thread) cancels the engine's stream, which stops its work, and the call ends
    /// as `cancelled`.
    QCoro::Task<RewriteResult> rewrite(TransformRequest request, PartialHandler onPartial = {},
                                       std::stop_token cancel = {});

    /// Makes every call still in flight end as `cancelled`.
    void invalidate();

Q_SIGNALS:
    void generationChanged(qint64 generation);

private:
    void setGeneration(std::int64_t value);

    std::shared_ptr<PanelRewriting> rewriter_;
    std::int64_t generation_ = 0;
};

}  // namespace tone
