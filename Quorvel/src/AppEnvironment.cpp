/*
 * Builds and holds the services the windows share: settings, keys, access to the focused field,
 * tone measuring, rewriting, history and the lion's model. The constructor wires them once, in
 * order of dependency, largely through closures that read the settings at the time of a call. Slow
 * work such as reading the keyring for diagnostics runs on workers, and closures that may be
 * called there go back to the main thread for the settings. Key and sign-in states are cached, and
 * readinessChanged tells listeners to work out the readiness again.
 */
#include "AppEnvironment.h"

#include "ChainAdapters.h"
#include "EngineRewriter.h"
#include "WorkerCalls.h"

#include "ToneAnalysis/LanguageDetector.h"
#include "ToneAnalysis/LexiconToneAnalyzer.h"
#include "ToneCore/ToneCustomization.h"
#include "ToneEngine/AgentToneJudge.h"
#include "ToneEngine/ConversationReader.h"
#include "ToneEngine/FallbackToneAnalyzer.h"
#include "ToneEngine/HTTPToneJudge.h"
#include "ToneEngine/HTTPTransport.h"
#include "ToneEngine/LazyToneAnalyzer.h"
#include "ToneEngine/ProcessCLIRunner.h"
#include "ToneStorage/InstalledApps.h"
#include "ToneStorage/KeychainAPIKeyStore.h"
#include "ToneStorage/SystemLanguages.h"
#include "ToneUI/lion/LionMenu.h"
#include "ToneUI/lion/LionPanelController.h"

#include <QClipboard>
#include <QCoroFuture>
#include <QDir>
#include <QGuiApplication>
#include <QSysInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdlib>

namespace tone {
namespace {

std::string userName() {
    const char* user = std::getenv("USER");
    return user ? user : "";
}

std::string homePath() {
    return QDir::homePath().toStdString();
}

bool isJudgeSource(ModelSource source) {
    return source != ModelSource::onDevice;
}

}  // namespace

// The stored key is looked up only after a model has been found. With openAI as the primary source
// the model is empty even if an Anthropic context model is set, so storedKey is not called and
// both fields come back empty. With anthropic, a model and no stored key, the model is returned
// with an empty key.
VisionCredentials pictureReaderCredentials(
    ModelSource primary, const SourceModels& contextModels,
    const std::function<std::optional<std::string>(CloudVendor)>& storedKey) {
    const std::string model = primary == ModelSource::anthropic
                                  ? contextModels.contextModel(ModelSource::anthropic).value_or("")
                                  : "";
    if (model.empty()) return VisionCredentials{CloudVendor::anthropic, "", ""};
    return VisionCredentials{CloudVendor::anthropic, storedKey(CloudVendor::anthropic).value_or(""),
                             model};
}

// The order of construction is a rule here: the workspace needs the applications, the field target
// needs the bus and the workspace, and nearly everything after the settings keeps a pointer to
// them.
AppEnvironment::AppEnvironment(EnvironmentOptions options, QObject* parent) : QObject(parent) {
    hotkey = std::make_shared<GlobalHotkey>(makeX11HotkeyBackend());
    applications = makeDesktopApplications();
    workspace = makeX11Workspace(applications);
    accessBus = std::make_shared<AccessibilityBus>();
    authorization = AccessibilityBus::authorization(accessBus, options.confirmAccessibility);
    // The weak pointer keeps this closure from prolonging the bus's life; once the bus is gone,
    // access counts as not granted.
    auto trust = [bus = std::weak_ptr<AccessibilityBus>(accessBus)] {
        auto strong = bus.lock();
        return strong && strong->isTrusted();
    };
    axTarget = std::make_shared<SystemAXTarget>(trust, workspace);
    originProbe = std::make_shared<SelectionOriginProbe>(
        axTarget, [ws = workspace]() -> std::optional<FrontmostApp> {
            return ws ? ws->frontmostApp() : std::nullopt;
        });
    detector = std::make_shared<NLLanguageDetector>(0.5);

    defaults = std::make_unique<FileDefaults>(options.settingsFile);
    settings = std::make_unique<SettingsStore>(
        *defaults, SystemLanguages::current(),
        AppFilter::seeded(AppSeed::loadBuiltIn(), InstalledApps::checker(applications)));
    // Every write of a key, from the settings or the first-run window, has its state read
    // again, so that the tray's dot follows a key saved or removed.
    auto keychain = std::make_shared<KeychainAPIKeyStore>("com.vq.Quorvel");
    // The cache reads the keychain directly, while apiKeyStore wraps the same keychain and reports
    // writes to the cache. A key written past apiKeyStore would leave the cached state as it was.
    keyStates = new KeyStateCache(keychain, this);
    apiKeyStore = std::make_shared<KeyWriteReportingStore>(keychain, keyStates->writeObserver());
    connect(keyStates, &KeyStateCache::changed, this, &AppEnvironment::readinessChanged);
    readinessWatch = new ReadinessWatch(
        *settings, cliStatus, [this] { return refreshCLIStatus(); }, this);
    connect(readinessWatch, &ReadinessWatch::changed, this, &AppEnvironment::readinessChanged);

    // The closures below keep this pointer and ask the store at each call, so a changed setting
    // takes effect without rebuilding the services. The pointer is valid only while settings
    // exists.
    SettingsStore* store = settings.get();
    history = std::make_shared<HistoryStore>(options.historyDirectory,
                                             [store] { return store->historyLimit(); });
    monitor = std::make_shared<SelectionMonitor>(
        axTarget, originProbe, makeAtspiSelectionObserving(workspace), eventLoopSleep, 0.3);
    probe =
        std::make_shared<CLIProbe>(homePath(), userName(), std::make_shared<ProcessCLIRunner>());

    // The picture reader is only ever given the Anthropic key, and only when the Anthropic API
    // is the primary engine with a context model: any other key must never reach Anthropic.
    auto keys = apiKeyStore;
    // Source and models are fetched in one visit to the main thread, so they belong to the same
    // moment. The key lookup stays outside that visit and runs on the calling thread, so a slow
    // keyring does not hold up the main thread through it.
    auto credentials = [store, keys]() -> VisionCredentials {
        const auto [primary, models] = readOnMainThread(
            [store] { return std::pair(store->primarySource(), store->contextModels()); });
        return pictureReaderCredentials(primary, models, [keys](CloudVendor vendor) {
            return keys->storedKey(CredentialSlot::vendorKey(vendor));
        });
    };
    contextSession = std::make_shared<ContextSession>(
        std::make_shared<VisionContextExtractor>(credentials, defaultHTTPTransport()));

    auto apiKey = [keys](CloudVendor vendor) {
        return keys->storedKey(CredentialSlot::vendorKey(vendor));
    };
    // With anthropic or openAI as the primary source the vendor follows from it; any other source
    // uses the separately stored cloud vendor.
    auto judgeSettings = [store] {
        return readOnMainThread([store] {
            const ModelSource primary = store->primarySource();
            const CloudVendor vendor = primary == ModelSource::anthropic ? CloudVendor::anthropic
                                       : primary == ModelSource::openAI  ? CloudVendor::openAI
                                                                         : store->cloudVendor();
            return ToneJudgeSettings{vendor, store->detectionModel(primary)};
        });
    };
    // Makes a new analyzer for each request, so a changed path or model counts from the next one.
    // Only the settings are read on the main thread; locating the program happens on the caller's.
    auto agentJudge = [store](CLIVendor vendor) -> ToneJudgeRef {
        const auto [path, model] = readOnMainThread([store, vendor] {
            const ModelSource source =
                vendor == CLIVendor::codex ? ModelSource::codex : ModelSource::claudeCode;
            return std::pair(store->cliPaths()[vendor], store->detectionModel(source));
        });
        const CLILocator locator{homePath()};
        return std::make_shared<CLIToneAnalyzer>(vendor, locator.locate(vendor, path), model,
                                                 homePath(), userName(),
                                                 std::make_shared<ProcessCLIRunner>());
    };
    auto primarySource = [store] {
        return readOnMainThread([store] { return store->primarySource(); });
    };
    // Both conditions must hold. With the primary source onDevice and detection set to cloud the
    // result is still false, and the fallback analyzer is told that the judge is off.
    auto judgeEnabled = [store] {
        return readOnMainThread([store] {
            return isJudgeSource(store->primarySource()) &&
                   store->toneDetection() == ToneDetectionMode::cloud;
        });
    };
    auto llm = std::make_shared<SourceRoutingToneAnalyzer>(
        std::make_shared<LLMToneAnalyzer>(
            std::make_shared<CurlToneJudge>(apiKey, defaultHTTPTransport()), judgeSettings),
        agentJudge, primarySource);
    // The offline meter's tables are built when the first text is measured, not at start-up.
    auto lexicon = std::make_shared<LazyToneAnalyzer>(
        [] { return std::make_shared<const LexiconToneAnalyzer>(); });
    analyzer = std::make_shared<FallbackToneAnalyzer>(llm, lexicon,
                                                      judgeEnabled, 4, 64, monotonicSleep, 0.25);

    // A failed load does not stop construction: the error is kept for the alert at launch, and the
    // loaded tones are merged with the user's customization either way.
    ToneCatalogLoad toneLoad = ToneCatalog::loadBuiltIn();
    toneCatalogError = toneLoad.error;
    tones = ToneCatalogMerger::merge(toneLoad.tones, settings->toneCustomization());
    RoleCatalogLoad roleLoad = RoleCatalog::loadBuiltIn();
    builtInRoles = roleLoad.roles;
    roleCatalogError = roleLoad.error;

    snapshotter = makeX11WindowSnapshotter(workspace);
    session = std::make_shared<RewriteSession>(
        std::make_shared<EngineRewriter>(store, apiKeyStore, detector));
    // The delegate sets the callback only after this constructor has finished, so the coordinator
    // gets the hook's address. A copy of the callback taken here would miss it.
    RewriteCompletionHook* hook = &onboardingHook;
    coordinator = std::make_shared<LionCoordinator>(
        std::make_shared<ChainCapturer>(axTarget, workspace),
        std::make_shared<ChainReplacer>(axTarget, workspace), session, history,
        [store] { return store->historyEnabled(); },
        [] { return std::chrono::system_clock::now(); }, snapshotter, contextSession,
        [hook] { hook->callback(); });

    // The menu closure gets its own copy of the merged tones, fixed at construction, while the
    // favorites are read again each time the rows are built.
    const std::vector<Tone> menuTones = tones;
    lion = std::make_unique<LionModel>(
        [store] { return store->bubbleEnabled(); },
        [store, menuTones] {
            return LionMenuBuilder::menuRows(store->favoriteToneIDs(), menuTones,
                                             store->favoriteLanguages());
        },
        [store] { return store->favoriteLanguages(); },
        [store] { return store->opensStudioDirectly(); },
        [store](bool value) { store->setOpensStudioDirectly(value); },
        [this] { return providerReadiness(); });
}

AppEnvironment::~AppEnvironment() {
    if (monitor) monitor->stop();
}

ProviderReadiness AppEnvironment::providerReadiness() const {
    return readiness(*settings);
}

// Answers at once from cached states and never waits for the keyring. The refresh it asks for can
// alter the cache later, and the cache's changed signal is passed on as readinessChanged, which
// prompts a new evaluation. An agent not yet probed leaves cliStatus at its default.
ProviderReadiness AppEnvironment::readiness(const SettingsStore& store) const {
    ReadinessFacts facts;
    facts.source = store.primarySource();
    facts.accessibilityGranted = authorization.isTrusted ? authorization.isTrusted() : false;
    if (const auto vendor = cloudVendorOfSource(facts.source)) {
        facts.keyState = keyStates->state(*vendor);
        keyStates->refresh(*vendor);  // the keyring is read on a worker; the answer comes later
    }
    if (const auto agent = agentOfSource(facts.source)) {
        const auto found = cliStatus.byVendor.find(*agent);
        if (found != cliStatus.byVendor.end()) facts.cliStatus = found->second;
    }
    return evaluateReadiness(facts);
}

// Probes the agents one after another. The list is taken before the first wait, so later changes
// to it do not disturb the loop, while each path is read just before its probe. Two agents give
// one signal at the end; none gives no signal.
QCoro::Task<> AppEnvironment::refreshCLIStatus() {
    const auto vendors = settings->cliVendorsInUse();
    for (CLIVendor vendor : vendors) {
        const auto path = settings->cliPaths()[vendor];
        const CLISignInStatus status = co_await workercalls::signInStatus(probe, vendor, path);
        cliStatus.byVendor[vendor] = status;
    }
    if (!vendors.empty()) Q_EMIT readinessChanged();
}

QCoro::Task<DiagnosticsSnapshot> AppEnvironment::diagnosticsSnapshot() {
    DiagnosticsSnapshot s;
    s.appVersion = QUORVEL_VERSION;
    s.buildNumber = QUORVEL_BUILD;
    s.systemVersion = QSysInfo::prettyProductName().toStdString();
    s.accessibilityGranted = authorization.isTrusted();
    s.primarySource = std::string(rawValue(settings->primarySource()));
    s.fallbackSource =
        settings->fallbackSource() ? std::string(rawValue(*settings->fallbackSource())) : "none";
    const auto agents = settings->cliVendorsInUse();
    std::optional<CLIVendor> agent = agents.empty() ? std::nullopt : std::optional(agents.front());
    const auto path = agent ? settings->cliPaths()[*agent] : std::nullopt;
    auto probeCopy = probe;
    // Made before it is awaited: GCC 12 destroys a lambda inside a co_await expression twice.
    auto status =
        QtConcurrent::run([probeCopy, agent, path] { return probeCopy->statusName(agent, path); });
    s.cliStatus = co_await status;
    // True only with an agent in use and a path that is set and not empty.
    s.cliPathConfigured = agent && path && !path->empty();
    s.rewriteModel = settings->cloudModel(settings->primarySource());
    s.detectionModel = settings->detectionModel(settings->primarySource());
    s.toneDetection = settings->toneDetection() == ToneDetectionMode::cloud ? "cloud" : "local";
    const auto vendors = settings->cloudVendorsInUse();
    auto keys = apiKeyStore;
    // Runs on a worker and stops at the first key found; no vendors in use gives false. Only this
    // yes or no enters the snapshot, not the key.
    auto stored = QtConcurrent::run([keys, vendors] {
        for (CloudVendor vendor : vendors)
            if (keys->storedKey(CredentialSlot::vendorKey(vendor))) return true;
        return false;
    });
    s.apiKeyStored = co_await stored;
    s.bubbleEnabled = settings->bubbleEnabled();
    s.appFilterCount = static_cast<int>(settings->appFilter().apps.size());
    s.appFilterOthersEnabled = settings->appFilter().othersEnabled;
    s.appFilterSkipsSearchFields = settings->appFilter().skipsSearchFields;
    s.historyEnabled = settings->historyEnabled();
    s.historyLimit = settings->historyLimit();
    s.historyCount = static_cast<int>(history->entries().size());
    s.appDataPath = history->directory().string();
    co_return s;
}

std::optional<FrontmostApp> AppEnvironment::frontmostApp() const {
    return workspace ? workspace->frontmostApp() : std::nullopt;
}

// A session of its own, so rewrites in the first-run window do not go through the session the
// studio and the coordinator share. Settings, key store and detector are the same.
std::shared_ptr<RewriteSession> AppEnvironment::makeOnboardingSession() {
    return std::make_shared<RewriteSession>(
        std::make_shared<EngineRewriter>(settings.get(), apiKeyStore, detector));
}

// Loads the catalog anew and skips the merge with the user's customization, unlike the tones
// member.
std::vector<Tone> AppEnvironment::builtInTones() {
    return ToneCatalog::loadBuiltIn().tones;
}

QCoro::Task<ToneVerdict> AppEnvironment::measure(std::string text) {
    co_return co_await workercalls::measure(detector, analyzer, std::move(text));
}

ContextDecision AppEnvironment::contextDecision() const {
    return contextDecision(originProbe->currentOrigin());
}

// For callers that have already read the origin, such as a press of the shortcut. The key state
// comes from the cache, so anything but present counts as no key, and the refresh can only help a
// later call.
ContextDecision AppEnvironment::contextDecision(const SelectionOrigin& origin) const {
    const bool hasKey =
        keyStates->state(CloudVendor::anthropic) == ProviderReadiness::KeyState::present;
    keyStates->refresh(CloudVendor::anthropic);
    return decideContext(
        settings->contextEnabled(), settings->appFilter(), origin,
        ScreenRecordingAuthorization().status() == ScreenRecordingAuthorization::Status::granted,
        settings->contextModels(), settings->primarySource(), hasKey);
}

// The clipboard belongs to the GUI thread, so this must be called there.
void AppEnvironment::copyToPasteboard(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

}  // namespace tone
