/*
 * Finds out whether a vendor's command-line app is present and signed in by running its status
 * command and reading the reply. status() locates the executable and runs it in a fresh folder;
 * readAnswer() gathers the output up to the exit record and lets parse() pick the vendor's
 * reading. A failed run is not returned as an error but becomes the broken state with a text.
 */
#include "ToneEngine/CLIProbe.h"

#include <array>

#include <nlohmann/json.hpp>

#include "CLIErrorText.h"
#include "ToneCore/Text.h"
#include "ToneEngine/CLIRunFolder.h"

namespace tone {

namespace {

using Json = nlohmann::json;
using Kind = CLISignInStatus::Kind;

// Both conversions read this table, so a new kind needs a row here; without one rawValue() reports
// it as "broken" and its name cannot be read back.
constexpr std::array<std::pair<Kind, std::string_view>, 5> kindNames{{
    {Kind::broken, "broken"},
    {Kind::signedIn, "signedIn"},
    {Kind::notFound, "notFound"},
    {Kind::signedOut, "signedOut"},
    {Kind::signedInWithAPIKey, "signedInWithAPIKey"},
}};

std::optional<std::string> stringValue(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

CLISignInStatus parseClaude(const std::string& output) {
    const auto answer = Json::parse(output, nullptr, /*allow_exceptions=*/false);
    // Broken means the reply could not be read as a sign-in answer, and keeps the raw output. A
    // readable reply whose loggedIn is false or not a boolean is signed out instead.
    if (!answer.is_object() || !answer.contains("loggedIn")) return CLISignInStatus::broken(output);
    const auto& loggedIn = answer["loggedIn"];
    if (!loggedIn.is_boolean() || !loggedIn.get<bool>()) return CLISignInStatus::signedOut();
    // An absent authMethod is an empty optional and compares unequal, so a login by another
    // method, or with none named, counts as an API key login.
    if (stringValue(answer, "authMethod") == CLIProbe::claudeWebAccountMethod)
        return CLISignInStatus::signedIn(stringValue(answer, "email"),
                                         stringValue(answer, "subscriptionType"));
    return CLISignInStatus::signedInWithAPIKey();
}

CLISignInStatus parseCodex(std::int32_t exitCode, const std::string& output) {
    const auto lower = text::lowercased(output);
    const auto has = [&lower](std::string_view words) {
        return lower.find(words) != std::string::npos;
    };
    // Before the exit code: a failing command that says nothing about being logged in is
    // broken, not signed out.
    if (!has("logged in")) return CLISignInStatus::broken(output);
    // "Not logged in" contains "logged in", so it passes the test above and is sorted out here.
    // "Logged in using ChatGPT" with exit code 0 goes on to the last return and is signed in with
    // "ChatGPT" as the second value.
    if (exitCode != 0 || has("not logged in")) return CLISignInStatus::signedOut();
    if (has("api key")) return CLISignInStatus::signedInWithAPIKey();
    return CLISignInStatus::signedIn(
        std::nullopt, has("chatgpt") ? std::optional<std::string>("ChatGPT") : std::nullopt);
}

// The collected output lines, or the standard error when they hold no text.
std::string answerText(const std::string& lines, const std::string& standardError) {
    return lines.empty() ? standardError : lines;
}

// The status of one run: its output lines joined with "\n", read once it has finished.
CLISignInStatus readAnswer(CLIVendor vendor, CLIOutputStream stream, std::stop_token stop) {
    std::string lines;
    bool first = true;
    for (;;) {
        auto event = stream.next(stop);
        if (auto* error = std::get_if<2>(&event))
            return CLISignInStatus::broken(detail::describe(*error));
        if (std::holds_alternative<StreamFinished>(event))
            return CLISignInStatus::broken("It exited without answering.");
        if (auto* line = std::get_if<CLIOutputLine>(&std::get<0>(event))) {
            // The flag, not lines.empty(), decides the separator, so an empty first line still
            // counts: "" and then "x" give "\nx".
            lines += (first ? "" : "\n") + line->text;
            first = false;
            continue;
        }
        const auto& finished = std::get<CLIOutputFinished>(std::get<0>(event));
        return CLIProbe::parse(vendor, finished.exitCode,
                               answerText(lines, finished.standardError));
    }
}

}  // namespace

std::string_view rawValue(CLISignInStatus::Kind kind) {
    for (const auto& [k, name] : kindNames)
        if (k == kind) return name;
    return "broken";
}

std::optional<CLISignInStatus::Kind> cliSignInStatusKindFromRawValue(std::string_view raw) {
    for (const auto& [k, name] : kindNames)
        if (name == raw) return k;
    return std::nullopt;
}

std::string_view CLISignInStatus::name() const {
    return rawValue(kind);
}

// locator has to be declared before home in the class: members are initialised in declaration
// order, and home_ must be copied into the locator before it is moved from.
CLIProbe::CLIProbe(std::string home_, std::string user_, CLIRunnerRef runner_)
    : locator{home_}, home(std::move(home_)), user(std::move(user_)), runner(std::move(runner_)) {}

std::optional<std::string> CLIProbe::locate(CLIVendor vendor,
                                            const std::optional<std::string>& path) const {
    return locator.locate(vendor, path);
}

CLISignInStatus CLIProbe::status(CLIVendor vendor, const std::optional<std::string>& path,
                                 std::stop_token stop) const {
    const auto executable = locate(vendor, path);
    if (!executable) return CLISignInStatus::notFound();
    // The status command runs in a private folder of its own, never in a shared one.
    auto folder = CLIRunFolder::create(CLIRunFolder::rewritePrefix);
    if (!folder) return CLISignInStatus::broken(folder.error().description);

    CLIInvocation invocation{*executable,
                             statusArguments(vendor),
                             CLIEnvironment::make(*executable, home, user),
                             folder.value().path().string(),
                             "",
                             timeout};
    // folder lives until readAnswer() has returned, so the app's working directory is still there
    // while its output is read.
    return readAnswer(vendor, runner->run(invocation), stop);
}

std::string CLIProbe::statusName(std::optional<CLIVendor> vendor,
                                 const std::optional<std::string>& path,
                                 std::stop_token stop) const {
    if (!vendor) return "none";
    return std::string(status(*vendor, path, std::move(stop)).name());
}

CLISignInStatus CLIProbe::parse(CLIVendor vendor, std::int32_t exitCode,
                                const std::string& output) {
    if (vendor == CLIVendor::codex) return parseCodex(exitCode, output);
    // The exit code plays no part for Claude Code; the JSON reply alone decides.
    return parseClaude(output);
}

}  // namespace tone
