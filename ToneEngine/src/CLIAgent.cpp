/*
 * Assembles what one run of a command-line agent needs: the vendor's arguments with the caller's
 * extra ones last, environment, working folder, standard input and timeout.
 */
#include "ToneEngine/CLIAgent.h"

namespace tone {

CLIInvocation CLIAgent::invocation(const std::string& instructions, const std::string& input,
                                   const std::string& directory, std::chrono::milliseconds timeout,
                                   const CLIArguments& extraArguments) const {
    // The caller must have checked that executablePath is set; dereferencing an empty optional is
    // undefined behaviour.
    const auto& executable = *executablePath;
    auto arguments = CLIAdapterDispatch::arguments(vendor, model, instructions, directory);
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    return CLIInvocation{executable,
                         std::move(arguments),
                         CLIEnvironment::make(executable, home, user),
                         directory,
                         CLIAdapterDispatch::standardInput(vendor, instructions, input),
                         timeout};
}

}  // namespace tone
