// The HTTP module, loaded on the first request: the built module serves requests, and a module
// that is missing, is not a library or is not ours fails every request with a typed error that
// tells the user to reinstall, never a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ToneEngine/HTTPModule.h"
#include "ToneEngine/LocalModelProvider.h"
#include "support/LoopbackServer.h"

namespace tone {
namespace {

using testing::LoopbackServer;
using testing::ReceivedRequest;
using testing::ServerConnection;

// Either callback sets `called`, so a flag still false after a post shows that the failure came
// back through the return value alone. onBody returns the value of its own assignment, hence true.
struct IgnoringHandler final : HTTPResponseHandler {
    bool called = false;
    void onStatus(int) override { called = true; }
    bool onBody(std::string_view) override { return called = true; }
};

// The parameter is the library path handed to the loader, and the whole chain from loader to
// provider runs once per path.
class BrokenModuleTests : public ::testing::TestWithParam<std::string> {};

TEST_P(BrokenModuleTests, EveryRequestFailsWithAReinstallError) {
    // The process id in the directory name keeps test processes running at the same time from
    // writing to, or removing, each other's files.
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("quorvel-http-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    std::ofstream(scratch / "text.so") << "not an ELF file\n";
    std::string path = GetParam();
    // Only the text file is turned into a full path, because it is created at run time. The other
    // two parameters reach the loader exactly as listed.
    if (path == "text.so") path = (scratch / path).string();
    const auto loader = std::make_shared<const HTTPModuleLoader>(path);

    auto loaded = loader->module();
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().path, path);
    EXPECT_NE(loaded.error().message().find("Reinstall Quorvel"), std::string::npos)
        << loaded.error().message();

    IgnoringHandler handler;
    // The post has to fail with the loader's own message and the kind notInstalled, so an ordinary
    // connection error from this address would not satisfy the comparison.
    auto posted = LazyHTTPTransport(loader).post({"http://127.0.0.1:9/", {}, "{}"}, handler, {});
    ASSERT_FALSE(posted);
    EXPECT_EQ(posted.error(),
              (HTTPFailure{HTTPFailure::Kind::notInstalled, loaded.error().message()}));
    EXPECT_FALSE(handler.called);

    // The local provider reads the failure as the reason it is unavailable.
    const LocalModelProvider provider(
        ProviderID::foundationModels, std::nullopt, std::make_shared<LazyHTTPTransport>(loader),
        std::make_shared<CurlModelListing>(loader), "http://127.0.0.1:9/v1");
    const ProviderAvailability availability = provider.availability();
    ASSERT_FALSE(availability.isAvailable());
    EXPECT_EQ(availability.unavailableReason,
              ProviderAvailability::Reason::unknown(loaded.error().message()));
    std::filesystem::remove_all(scratch);
}

// One path leads to no file, one to a file that is plain text, and one names a real shared library
// that is not the HTTP module.
INSTANTIATE_TEST_SUITE_P(MissingNotALibraryOrNotOurs, BrokenModuleTests,
                         ::testing::Values("/nonexistent/libquorvel-http.so", "text.so",
                                           "libc.so.6"));

TEST(HTTPModuleTests, TheBuiltModuleLoadsOnceAndGets) {
    LoopbackServer server([](const ReceivedRequest& r, ServerConnection& c) {
        if (r.path == "/big") return c.sendResponse(200, std::string(4096, 'x'));
        if (r.path == "/gone") return c.sendResponse(404, "{}");
        c.sendResponse(200, R"({"data": []})");
    });
    const HTTPModuleLoader loader(HTTPModuleLoader::installedPath());
    auto module = loader.module();
    ASSERT_TRUE(module) << module.error().reason;
    // Asking the same loader again must give an equal module value, which is how the test sees
    // that the first load is kept.
    EXPECT_EQ(loader.module().value(), module.value());

    struct Case {
        std::string path;
        int status;
        std::string body;
        bool fails;
    };
    // A 404 counts as an answer here, with its status and body intact. For /big the status and
    // body are placeholders, since the loop moves on before comparing them.
    for (const Case& c : {Case{"/list", 200, R"({"data": []})", false},
                          Case{"/gone", 404, "{}", false}, Case{"/big", 0, "", true}}) {
        // The last number caps the body: /big sends 4096 bytes against 1024, so the get fails
        // instead of returning a shortened body.
        auto answer = module.value()->get({server.baseURL() + c.path, 3.0, 1024}, {});
        ASSERT_EQ(!answer, c.fails) << c.path;
        if (c.fails) continue;
        EXPECT_EQ(answer.value().status, c.status) << c.path;
        EXPECT_EQ(answer.value().body, c.body) << c.path;
    }
}

}  // namespace
}  // namespace tone
