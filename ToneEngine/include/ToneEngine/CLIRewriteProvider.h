#pragma once
// The rewrite back end that runs a command-line agent (`claude` or `codex`) once per rewrite,
// in a private folder of its own, and hands its answer on as it grows.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "ToneCore/CLIVendor.h"
#include "ToneEngine/CLIAgent.h"
#include "ToneEngine/CLIRunning.h"
#include "ToneEngine/RewriteProvider.h"

namespace tone {

class CLIRewriteProvider final : public RewriteProvider {
public:
    static constexpr std::chrono::milliseconds timeout{60'000};

    CLIRewriteProvider(CLIVendor vendor, std::optional<std::string> executablePath,
                       std::string model, std::string home, std::string user, CLIRunnerRef runner);

    ProviderID id() const override { return id_; }
    /// Available when an executable was located; the sign-in state is not looked at here.
    ProviderAvailability availability() const override;
    SupportedLanguages supportedLanguages() const override { return std::nullopt; }
    ProviderStream stream(const TransformRequest& request, bool reframed) const override;
    std::optional<int> characterLimit(const std::optional<std::string>&) const override {
        return std::nullopt;
    }

    CLIVendor vendor() const { return agent_.vendor; }
    const std::optional<std::string>& executablePath() const { return agent_.executablePath; }

    /// Where run folders are made; none means CLIRunFolder::defaultParent().
    std::optional<std::filesystem::path> runFolderParent;

private:
    /// One run; the error the stream is to end with, or none for a normal end.
    std::optional<ProviderError> runOnce(const TransformRequest& request, bool reframed,
                                         ProviderStream::Producer& producer) const;

    ProviderID id_;
    CLIAgent agent_;
};

}  // namespace tone
