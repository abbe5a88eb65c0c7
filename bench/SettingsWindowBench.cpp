// From the request to a shown settings window, with a keyring that answers at once and one
// that takes 500 ms.
// The keyring read starts when the window shows and is answered on a worker thread, so it
// must not appear in the figure. Target: under 150 ms.

#include "ToneUITesting/SettingsFakes.h"

#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

void BM_OpenSettingsWindowWithSlowKeyring(benchmark::State& state) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    tone::settingstest::app();
    for (auto _ : state) {
        auto fixture = std::make_unique<tone::settingstest::SettingsFixture>();
        fixture->keyring.delay = std::chrono::milliseconds(state.range(0));
        fixture->settings->setPrimarySource(tone::ModelSource::anthropic);
        fixture->settings->setFallbackSource(tone::ModelSource::openAI);
        const auto start = std::chrono::steady_clock::now();
        tone::SettingsWindow& window = fixture->window();
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) state.SkipWithError("window not exposed");
        QCoreApplication::processEvents();
        const auto shown = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
        fixture.reset();  // waits for the slow keyring; not timed
    }
}

}  // namespace

// Argument: the keyring's answer time in milliseconds (0: at once, 500: slow).
BENCHMARK(BM_OpenSettingsWindowWithSlowKeyring)
    ->Arg(0)
    ->Arg(500)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);
BENCHMARK_MAIN();
