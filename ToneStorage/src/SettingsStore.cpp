/*
 * Holds the settings in memory and writes each change through to UserDefaults. The constructor
 * reads every field once, with a default for what is missing or malformed; after that, setters
 * replace a field and the update methods edit it in place. Both emit the change signal first and
 * then write the field in the form that the storedForm overloads choose for its type. The primary
 * and fallback sources are handled apart, because they must differ and are written together. The
 * result of each write goes through noteWrite, which keeps the current save error.
 */
#include "ToneStorage/SettingsStore.h"

#include "SettingsReading.h"
#include "ToneStorage/SettingsKeys.h"

#include <algorithm>
#include <set>
#include <type_traits>

namespace tone {
namespace {

using namespace settingsreading;
namespace keys = settingskeys;

// Wraps each text as it is, keeping order and duplicates; an ID that matches no known role or tone
// is not filtered out here.
template <class ID>
std::vector<ID> identifiers(const std::vector<std::string>& texts) {
    std::vector<ID> ids;
    ids.reserve(texts.size());
    for (const auto& text : texts) ids.push_back(ID{text});
    return ids;
}

/// Lists of identifiers are kept as lists of their texts, in order and as held.
template <class ID>
DefaultsValue storedForm(const std::vector<ID>& ids) {
    auto list = DefaultsValue::array();
    for (const auto& id : ids) list.push_back(id.rawValue);
    return list;
}

// LanguageCode gives its text through a call, not a field, so the template above would not compile
// for it. Overload resolution prefers this plain function when both match.
DefaultsValue storedForm(const std::vector<LanguageCode>& codes) {
    auto list = DefaultsValue::array();
    for (const auto& code : codes) list.push_back(code.rawValue());
    return list;
}

DefaultsValue storedForm(bool value) { return value; }

// The constraint keeps this template to enums, so classes and bool go to their own overloads.
// Storing the text instead of the number means that reordering the enumerators does not change
// what saved settings mean.
template <class E>
    requires std::is_enum_v<E>
DefaultsValue storedForm(E value) {
    return std::string(rawValue(value));
}

/// JSON-valued settings are kept as binary data holding the encoded JSON. Text that is not
/// valid UTF-8 is written with replacement characters rather than not at all.
DefaultsValue jsonData(const nlohmann::json& json) {
    // The default error handler would throw on invalid UTF-8, and the exception would leave the
    // setter after the field had already changed.
    const auto text = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return DefaultsValue::binary(Bytes(text.begin(), text.end()));
}

// These types must be stored as binary, because readJsonData asks UserDefaults for binary data and
// treats a key without it as missing.
DefaultsValue storedForm(const CLIPaths& value) { return jsonData(value.toJson()); }
DefaultsValue storedForm(const SourceModels& value) { return jsonData(value.toJson()); }
DefaultsValue storedForm(const ToneCustomization& value) { return jsonData(value.toJson()); }
DefaultsValue storedForm(const AppFilter& value) { return jsonData(value.toJson()); }

// Being a plain function, this wins over the identifier-list template, which also matches a
// vector. The whole list becomes one JSON array, the shape decodeRoles expects.
DefaultsValue storedForm(const std::vector<Role>& roles) {
    auto array = nlohmann::json::array();
    for (const auto& role : roles) array.push_back(role.toJson());
    return jsonData(array);
}

/// An empty stored list, or none, gives the system languages; codes are lower-cased.
std::vector<LanguageCode> readFavoriteLanguages(const UserDefaults& defaults, const std::vector<LanguageCode>& system) {
    const auto stored = readTexts(defaults, keys::favoriteLanguages);
    if (!stored || stored->empty()) return system;
    std::vector<LanguageCode> codes;
    for (const auto& text : *stored) codes.emplace_back(text);
    return codes;
}

// All or nothing: the first element that is not a valid role fails the whole list, and loadRecords
// then starts with no custom roles.
Result<std::vector<Role>, JsonError> decodeRoles(const nlohmann::json& json) {
    if (!json.is_array()) return Failure{JsonError{"custom roles are not an array"}};
    std::vector<Role> roles;
    for (const auto& element : json) {
        auto role = Role::fromJson(element);
        if (!role) return Failure{role.error()};
        roles.push_back(std::move(role.value()));
    }
    return roles;
}

// No source becomes empty text, so writeSources overwrites the old fallback instead of leaving it
// under its key.
std::string encodeSource(std::optional<ModelSource> source) {
    return source ? std::string(rawValue(*source)) : std::string();
}

}  // namespace

// Built on the first call and alive until the program ends, so callers may keep the reference.
// loadLists copies it when no usable list is stored.
const std::vector<ToneID>& SettingsStore::defaultFavoriteToneIDs() {
    static const std::vector<ToneID> ids{{"softer"}, {"professional"}, {"shorter"}, {"fix-english"}, {"translate"}};
    return ids;
}

const std::vector<RoleID>& SettingsStore::defaultFavoriteRoleIDs() {
    static const std::vector<RoleID> ids{{"colleague"}, {"manager"}, {"client"}};
    return ids;
}

SettingsStore::SettingsStore(UserDefaults& defaults, std::vector<LanguageCode> systemLanguages,
                             AppFilter defaultAppFilter, QObject* parent)
    : QObject(parent), defaults_(defaults), systemLanguages_(std::move(systemLanguages)) {
    // The load methods assign the fields directly, so loading emits no change signals and writes
    // nothing back. loadLists needs systemLanguages_, which the initializer list has already set.
    loadFlags();
    loadEngines();
    loadLists();
    loadRecords(std::move(defaultAppFilter));
    // A file no write can reach is reported at once, not first at the next change.
    if (const auto problem = defaults_.writeProblem())
        saveError_ = QString::fromStdString(problem->reason());
}

void SettingsStore::loadFlags() {
    showsAdvancedSettings_ = readBool(defaults_, keys::showsAdvancedSettings, false);
    opensStudioDirectly_ = readBool(defaults_, keys::opensStudioDirectly, false);
    bubbleEnabled_ = readBool(defaults_, keys::bubbleEnabled, true);
    contextEnabled_ = readBool(defaults_, keys::contextEnabled, false);
    hasSeenIntroduction_ = readBool(defaults_, keys::hasSeenIntroduction, false);
    historyEnabled_ = readBool(defaults_, keys::historyEnabled, true);
    // An out-of-range stored limit is clamped in memory only; the stored number stays as it is
    // until the next setHistoryLimit.
    storedHistoryLimit_ = readClampedInteger(defaults_, keys::historyLimit, historyLimitDefault, historyLimitMinimum,
                                             historyLimitMaximum);
    const auto mode = defaults_.string(keys::toneDetection);
    toneDetection_ = mode ? toneDetectionModeFromRawValue(*mode).value_or(ToneDetectionMode::local)
                          : ToneDetectionMode::local;
}

void SettingsStore::loadEngines() {
    const auto sources = readEngineSources(defaults_);
    primarySource_ = sources.primary;
    fallbackSource_ = sources.fallback;
    // readEngineSources also reads this key, but only to interpret the legacy preference. Here it
    // sets the vendor field whichever way the sources were found.
    const auto vendor = defaults_.string(keys::cloudVendor);
    cloudVendor_ = vendor ? cloudVendorFromRawValue(*vendor).value_or(CloudVendor::anthropic) : CloudVendor::anthropic;
    cliPaths_ = readDecoded<CLIPaths>(defaults_, keys::cliPaths, CLIPaths::fromJson).value_or(CLIPaths{});
    sourceModels_ = readModels(defaults_, keys::sourceModels, keys::legacyCloudModel);
    detectionModels_ = readModels(defaults_, keys::detectionModels, keys::legacyDetectionModel);
    // Context models have no legacy text key, so this uses the plain decode instead of readModels.
    contextModels_ = readDecoded<SourceModels>(defaults_, keys::contextModels, SourceModels::fromJson)
                         .value_or(SourceModels{});
}

void SettingsStore::loadLists() {
    const auto roleIDs = readTexts(defaults_, keys::favoriteRoleIDs);
    // A stored empty list stays empty, so removing all favorites survives a restart; the defaults
    // apply only when the list is missing or malformed. Languages differ: there an empty list also
    // gives the system languages.
    favoriteRoleIDs_ = roleIDs ? identifiers<RoleID>(*roleIDs) : defaultFavoriteRoleIDs();
    const auto toneIDs = readTexts(defaults_, keys::favoriteToneIDs);
    favoriteToneIDs_ = toneIDs ? identifiers<ToneID>(*toneIDs) : defaultFavoriteToneIDs();
    favoriteLanguages_ = readFavoriteLanguages(defaults_, systemLanguages_);
}

// Each record falls back on its own, so one that cannot be decoded does not reset the others.
void SettingsStore::loadRecords(AppFilter defaultAppFilter) {
    toneCustomization_ = readDecoded<ToneCustomization>(defaults_, keys::toneCustomization, ToneCustomization::fromJson)
                             .value_or(ToneCustomization::empty());
    customRoles_ = readDecoded<std::vector<Role>>(defaults_, keys::customRoles, decodeRoles).value_or(std::vector<Role>{});
    appFilter_ = readDecoded<AppFilter>(defaults_, keys::appFilter, AppFilter::fromJson).value_or(std::move(defaultAppFilter));
}

// The comparison has to come before the move, and the field holds its new value before the signal,
// so listeners that read it back see the new state. An equal value emits nothing.
template <class T>
void SettingsStore::assign(T& field, T value, Signal changed) {
    const bool differs = !(field == value);
    field = std::move(value);
    if (differs) Q_EMIT(this->*changed)();
}

template <class T>
void SettingsStore::store(T& field, T value, Signal changed, const char* key) {
    assign(field, std::move(value), changed);
    // The write happens even when the value did not change, which gives a failed save another try.
    // It encodes the field, not the parameter, which has been moved from; if a listener set the
    // field again during the signal, the newer value is written.
    noteWrite(defaults_.setObject(key, storedForm(field)));
}

// The change works on the live field without a copy, so there is no old value to compare with and
// the signal is emitted on every call, even if the edit changed nothing.
template <class T>
void SettingsStore::edit(T& field, const InPlaceEdit<T>& change, Signal changed, const char* key) {
    change(field);
    Q_EMIT(this->*changed)();
    noteWrite(defaults_.setObject(key, storedForm(field)));
}

// Both keys go out in one setObjects call, so the pair is handed over together and not as two
// separate writes.
void SettingsStore::writeSources() {
    UserDefaults::Entries entries;
    entries.emplace_back(keys::primarySource, encodeSource(primarySource_));
    entries.emplace_back(keys::fallbackSource, encodeSource(fallbackSource_));
    noteWrite(defaults_.setObjects(std::move(entries)));
}

// Tracks the latest write only. A success clears the error and signals only if there was one, so
// ordinary saves stay silent; a failure signals each time, even with the same reason. The error
// found by the constructor is cleared the same way.
void SettingsStore::noteWrite(const Result<Ok, StorageError>& written) {
    if (written) {
        if (saveError_.isEmpty()) return;
        saveError_.clear();
    } else {
        saveError_ = QString::fromStdString(written.error().reason());
    }
    Q_EMIT saveErrorChanged(saveError_);
}

// Like the other setters built on store, this signals only on a real change but writes every time.
void SettingsStore::setShowsAdvancedSettings(bool value) {
    store(showsAdvancedSettings_, value, &SettingsStore::showsAdvancedSettingsChanged, keys::showsAdvancedSettings);
}

void SettingsStore::setOpensStudioDirectly(bool value) {
    store(opensStudioDirectly_, value, &SettingsStore::opensStudioDirectlyChanged, keys::opensStudioDirectly);
}

void SettingsStore::setFavoriteRoleIDs(std::vector<RoleID> value) {
    store(favoriteRoleIDs_, std::move(value), &SettingsStore::favoriteRoleIDsChanged, keys::favoriteRoleIDs);
}

// Use the update form to change part of a value: it edits the field in place through edit, where
// the setter needs a complete replacement.
void SettingsStore::updateFavoriteRoleIDs(const InPlaceEdit<std::vector<RoleID>>& change) {
    edit(favoriteRoleIDs_, change, &SettingsStore::favoriteRoleIDsChanged, keys::favoriteRoleIDs);
}

void SettingsStore::setPrimarySource(ModelSource value) {
    // Both fields take their final values before any listener runs, so no listener ever
    // sees a fallback equal to the primary; then one write stores the pair.
    const bool primaryDiffers = primarySource_ != value;
    // With primary onDevice and fallback anthropic, setting anthropic makes it the primary and
    // leaves no fallback, and both signals are emitted.
    const bool fallbackDrops = fallbackSource_ == value;
    primarySource_ = value;
    if (fallbackDrops) fallbackSource_.reset();
    if (primaryDiffers) Q_EMIT primarySourceChanged();
    if (fallbackDrops) Q_EMIT fallbackSourceChanged();
    writeSources();
}

void SettingsStore::setFallbackSource(std::optional<ModelSource> value) {
    // An empty value never equals the primary, so clearing the fallback is not refused. Choosing
    // the primary as fallback stores none and emits even if there was none before, so a control
    // already showing the refused choice can read the real value back.
    const bool refused = value == primarySource_;
    const std::optional<ModelSource> kept = refused ? std::nullopt : value;
    const bool differs = fallbackSource_ != kept;
    fallbackSource_ = kept;
    if (differs || refused) Q_EMIT fallbackSourceChanged();
    writeSources();
}

// Changes only the vendor field and its key; the primary and fallback sources stay as they are.
void SettingsStore::setCloudVendor(CloudVendor value) {
    store(cloudVendor_, value, &SettingsStore::cloudVendorChanged, keys::cloudVendor);
}

void SettingsStore::setCLIPaths(CLIPaths value) {
    store(cliPaths_, std::move(value), &SettingsStore::cliPathsChanged, keys::cliPaths);
}

void SettingsStore::updateCLIPaths(const InPlaceEdit<CLIPaths>& change) {
    edit(cliPaths_, change, &SettingsStore::cliPathsChanged, keys::cliPaths);
}

// Once this key holds a value that decodes, readModels no longer looks at the legacy model text.
void SettingsStore::setSourceModels(SourceModels value) {
    store(sourceModels_, std::move(value), &SettingsStore::sourceModelsChanged, keys::sourceModels);
}

void SettingsStore::updateSourceModels(const InPlaceEdit<SourceModels>& change) {
    edit(sourceModels_, change, &SettingsStore::sourceModelsChanged, keys::sourceModels);
}

void SettingsStore::setDetectionModels(SourceModels value) {
    store(detectionModels_, std::move(value), &SettingsStore::detectionModelsChanged, keys::detectionModels);
}

void SettingsStore::updateDetectionModels(const InPlaceEdit<SourceModels>& change) {
    edit(detectionModels_, change, &SettingsStore::detectionModelsChanged, keys::detectionModels);
}

void SettingsStore::setToneDetection(ToneDetectionMode value) {
    store(toneDetection_, value, &SettingsStore::toneDetectionChanged, keys::toneDetection);
}

void SettingsStore::setBubbleEnabled(bool value) {
    store(bubbleEnabled_, value, &SettingsStore::bubbleEnabledChanged, keys::bubbleEnabled);
}

void SettingsStore::setContextEnabled(bool value) {
    store(contextEnabled_, value, &SettingsStore::contextEnabledChanged, keys::contextEnabled);
}

void SettingsStore::setContextModels(SourceModels value) {
    store(contextModels_, std::move(value), &SettingsStore::contextModelsChanged, keys::contextModels);
}

void SettingsStore::updateContextModels(const InPlaceEdit<SourceModels>& change) {
    edit(contextModels_, change, &SettingsStore::contextModelsChanged, keys::contextModels);
}

void SettingsStore::setHasSeenIntroduction(bool value) {
    store(hasSeenIntroduction_, value, &SettingsStore::hasSeenIntroductionChanged, keys::hasSeenIntroduction);
}

void SettingsStore::setHistoryEnabled(bool value) {
    store(historyEnabled_, value, &SettingsStore::historyEnabledChanged, keys::historyEnabled);
}

void SettingsStore::setHistoryLimit(int value) {
    const int clamped = std::clamp(value, historyLimitMinimum, historyLimitMaximum);
    // This does not go through store, because storedForm has no overload for int: the number would
    // convert to bool and be saved as true or false. The signal compares clamped values, so asking
    // for more than the maximum while already at the maximum emits nothing.
    assign(storedHistoryLimit_, clamped, &SettingsStore::storedHistoryLimitChanged);
    noteWrite(defaults_.setInteger(keys::historyLimit, clamped));
}

void SettingsStore::setFavoriteLanguages(std::vector<LanguageCode> value) {
    store(favoriteLanguages_, std::move(value), &SettingsStore::favoriteLanguagesChanged, keys::favoriteLanguages);
}

void SettingsStore::updateFavoriteLanguages(const InPlaceEdit<std::vector<LanguageCode>>& change) {
    edit(favoriteLanguages_, change, &SettingsStore::favoriteLanguagesChanged, keys::favoriteLanguages);
}

void SettingsStore::setFavoriteToneIDs(std::vector<ToneID> value) {
    store(favoriteToneIDs_, std::move(value), &SettingsStore::favoriteToneIDsChanged, keys::favoriteToneIDs);
}

void SettingsStore::updateFavoriteToneIDs(const InPlaceEdit<std::vector<ToneID>>& change) {
    edit(favoriteToneIDs_, change, &SettingsStore::favoriteToneIDsChanged, keys::favoriteToneIDs);
}

void SettingsStore::setToneCustomization(ToneCustomization value) {
    store(toneCustomization_, std::move(value), &SettingsStore::toneCustomizationChanged, keys::toneCustomization);
}

void SettingsStore::updateToneCustomization(const InPlaceEdit<ToneCustomization>& change) {
    edit(toneCustomization_, change, &SettingsStore::toneCustomizationChanged, keys::toneCustomization);
}

void SettingsStore::setCustomRoles(std::vector<Role> value) {
    store(customRoles_, std::move(value), &SettingsStore::customRolesChanged, keys::customRoles);
}

// Changing a single role still encodes and writes the complete list again.
void SettingsStore::updateCustomRoles(const InPlaceEdit<std::vector<Role>>& change) {
    edit(customRoles_, change, &SettingsStore::customRolesChanged, keys::customRoles);
}

void SettingsStore::setAppFilter(AppFilter value) {
    store(appFilter_, std::move(value), &SettingsStore::appFilterChanged, keys::appFilter);
}

void SettingsStore::updateAppFilter(const InPlaceEdit<AppFilter>& change) {
    edit(appFilter_, change, &SettingsStore::appFilterChanged, keys::appFilter);
}

// The primary's vendor comes first, then the fallback's. A source without a CLI vendor adds
// nothing, so the result has zero to two entries.
std::vector<CLIVendor> SettingsStore::cliVendorsInUse() const {
    std::vector<CLIVendor> vendors;
    if (auto vendor = cliVendor(primarySource_)) vendors.push_back(*vendor);
    if (auto vendor = fallbackSource_ ? cliVendor(*fallbackSource_) : std::nullopt) vendors.push_back(*vendor);
    return vendors;
}

std::vector<CloudVendor> SettingsStore::cloudVendorsInUse() const {
    std::vector<CloudVendor> vendors;
    // The tone:: prefix selects the free function even where the class has a member of the same
    // name, which would otherwise hide it.
    if (auto vendor = tone::cloudVendor(primarySource_)) vendors.push_back(*vendor);
    if (auto vendor = fallbackSource_ ? tone::cloudVendor(*fallbackSource_) : std::nullopt) vendors.push_back(*vendor);
    return vendors;
}

// The default is looked up at each read and not stored, so a changed default reaches everyone who
// has no entry for this source.
std::string SettingsStore::cloudModel(ModelSource source) const {
    return sourceModels_[source].value_or(std::string(defaultModel(source)));
}

void SettingsStore::setCloudModel(std::optional<std::string> model, ModelSource source) {
    // Capturing by reference and moving from the model is sound because edit runs the change once,
    // before this call returns. The signal and the write cover the models of all sources, not just
    // this one.
    updateSourceModels([&](SourceModels& models) { models.set(source, std::move(model)); });
}

std::string SettingsStore::detectionModel(ModelSource source) const {
    return detectionModels_[source].value_or(std::string(defaultDetectionModel(source)));
}

void SettingsStore::setDetectionModel(std::optional<std::string> model, ModelSource source) {
    updateDetectionModels([&](SourceModels& models) { models.set(source, std::move(model)); });
}

// Only ever turns the flag on: without the permission nothing happens, and once the flag is set,
// repeated calls cause no further write.
void SettingsStore::noteIntroductionSeen(bool accessibilityGranted) {
    if (accessibilityGranted && !hasSeenIntroduction_) setHasSeenIntroduction(true);
}

// Built-in roles keep their order and win over custom roles with the same ID. Built-in colleague
// and manager with custom manager and mentor give colleague, manager, mentor. Custom roles are
// checked only against the built-in IDs, so two custom roles sharing an ID both stay.
std::vector<Role> SettingsStore::mergedRoles(const std::vector<Role>& builtIn) const {
    std::set<RoleID> builtInIDs;
    for (const auto& role : builtIn) builtInIDs.insert(role.id);
    std::vector<Role> merged = builtIn;
    for (const auto& role : customRoles_) {
        if (!builtInIDs.contains(role.id)) merged.push_back(role);
    }
    return merged;
}

}  // namespace tone
