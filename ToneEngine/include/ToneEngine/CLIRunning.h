#pragma once
// The interface through which an agent run is carried out.

#include <memory>

#include "ToneCore/Stream.h"
#include "ToneEngine/CLIInvocation.h"
#include "ToneEngine/RewriteProvider.h"

namespace tone {

/// Zero or more lines in output order, then exactly one `CLIOutputFinished` and a normal end;
/// or no `CLIOutputFinished` and an end with `ProviderError`: `unavailable(cliFailed(text))`
/// when the child could not be started, `transport(text)` when the time-out elapsed,
/// `cancelled` when the consumer stopped listening. A consumer that cancels or drops the
/// stream stops the child.
using CLIOutputStream = Stream<CLIOutput, ProviderError>;

class CLIRunning {
public:
    virtual ~CLIRunning() = default;
    /// Starts the run before returning; never blocks on the child.
    virtual CLIOutputStream run(const CLIInvocation& invocation) const = 0;
};

using CLIRunnerRef = std::shared_ptr<const CLIRunning>;

}  // namespace tone
