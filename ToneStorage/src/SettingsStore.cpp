#include "ToneStorage/SettingsStore.h"

#include "SettingsReading.h"
#include "ToneStorage/SettingsKeys.h"

#include <algorithm>
#include <set>

namespace tone {
namespace {

using namespace settingsreading;
namespace keys = settingskeys;

template <class ID>
std::vector<ID> identifiers(const std::vector<std::string>& texts) {
    std::vector<ID> ids;
    ids.reserve(texts.size());
    for (const auto& text : texts) ids.push_back(ID{text});
    return ids;
}

template <class ID>
std::vector<std::string> texts(const std::vector<ID>& ids) {
    std::vector<std::string> list;
    list.reserve(ids.size());
    for (const auto& id : ids) list.push_back(id.rawValue);
    return list;
}

std::vector<std::string> texts(const std::vector<LanguageCode>& codes) {
    std::vector<std::string> list;
    for (const auto& code : codes) list.push_back(code.rawValue());
    return list;
}

/// An empty stored list, or none, gives the system languages; codes are lower-cased.
std::vector<LanguageCode> readFavoriteLanguages(const UserDefaults& defaults, const std::vector<LanguageCode>& system) {
    const auto stored = readTexts(defaults, keys::favoriteLanguages);
    if (!stored || stored->empty()) return system;
    std::vector<LanguageCode> codes;
    for (const auto& text : *stored) codes.emplace_back(text);
    return codes;
}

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

nlohmann::json encodeRoles(const std::vector<Role>& roles) {
    auto array = nlohmann::json::array();
    for (const auto& role : roles) array.push_back(role.toJson());
    return array;
}

std::string encodeSource(std::optional<ModelSource> source) {
    return source ? std::string(rawValue(*source)) : std::string();
}

}  // namespace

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
    loadFlags();
    loadEngines();
    loadLists();
    loadRecords(std::move(defaultAppFilter));
}

void SettingsStore::loadFlags() {
    showsAdvancedSettings_ = readBool(defaults_, keys::showsAdvancedSettings, false);
    opensStudioDirectly_ = readBool(defaults_, keys::opensStudioDirectly, false);
    bubbleEnabled_ = readBool(defaults_, keys::bubbleEnabled, true);
    contextEnabled_ = readBool(defaults_, keys::contextEnabled, false);
    hasSeenIntroduction_ = readBool(defaults_, keys::hasSeenIntroduction, false);
    historyEnabled_ = readBool(defaults_, keys::historyEnabled, true);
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
    const auto vendor = defaults_.string(keys::cloudVendor);
    cloudVendor_ = vendor ? cloudVendorFromRawValue(*vendor).value_or(CloudVendor::anthropic) : CloudVendor::anthropic;
    cliPaths_ = readDecoded<CLIPaths>(defaults_, keys::cliPaths, CLIPaths::fromJson).value_or(CLIPaths{});
    sourceModels_ = readModels(defaults_, keys::sourceModels, keys::legacyCloudModel);
    detectionModels_ = readModels(defaults_, keys::detectionModels, keys::legacyDetectionModel);
    contextModels_ = readDecoded<SourceModels>(defaults_, keys::contextModels, SourceModels::fromJson)
                         .value_or(SourceModels{});
}

void SettingsStore::loadLists() {
    const auto roleIDs = readTexts(defaults_, keys::favoriteRoleIDs);
    favoriteRoleIDs_ = roleIDs ? identifiers<RoleID>(*roleIDs) : defaultFavoriteRoleIDs();
    const auto toneIDs = readTexts(defaults_, keys::favoriteToneIDs);
    favoriteToneIDs_ = toneIDs ? identifiers<ToneID>(*toneIDs) : defaultFavoriteToneIDs();
    favoriteLanguages_ = readFavoriteLanguages(defaults_, systemLanguages_);
}

void SettingsStore::loadRecords(AppFilter defaultAppFilter) {
    toneCustomization_ = readDecoded<ToneCustomization>(defaults_, keys::toneCustomization, ToneCustomization::fromJson)
                             .value_or(ToneCustomization::empty());
    customRoles_ = readDecoded<std::vector<Role>>(defaults_, keys::customRoles, decodeRoles).value_or(std::vector<Role>{});
    appFilter_ = readDecoded<AppFilter>(defaults_, keys::appFilter, AppFilter::fromJson).value_or(std::move(defaultAppFilter));
}

template <class T>
void SettingsStore::assign(T& field, T value, Signal changed) {
    const bool differs = !(field == value);
    field = std::move(value);
    if (differs) Q_EMIT(this->*changed)();
}

void SettingsStore::writeBool(const char* key, bool value) { (void)defaults_.setBool(key, value); }

void SettingsStore::writeText(const char* key, std::string value) { (void)defaults_.setString(key, std::move(value)); }

void SettingsStore::writeTexts(const char* key, std::vector<std::string> value) {
    (void)defaults_.setStringList(key, std::move(value));
}

void SettingsStore::writeJson(const char* key, const nlohmann::json& value) {
    const auto text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    (void)defaults_.setData(key, Bytes(text.begin(), text.end()));
}

void SettingsStore::writeSources() {
    writeText(keys::primarySource, encodeSource(primarySource_));
    writeText(keys::fallbackSource, encodeSource(fallbackSource_));
}

void SettingsStore::setShowsAdvancedSettings(bool value) {
    assign(showsAdvancedSettings_, value, &SettingsStore::showsAdvancedSettingsChanged);
    writeBool(keys::showsAdvancedSettings, value);
}

void SettingsStore::setOpensStudioDirectly(bool value) {
    assign(opensStudioDirectly_, value, &SettingsStore::opensStudioDirectlyChanged);
    writeBool(keys::opensStudioDirectly, value);
}

void SettingsStore::setFavoriteRoleIDs(std::vector<RoleID> value) {
    assign(favoriteRoleIDs_, std::move(value), &SettingsStore::favoriteRoleIDsChanged);
    writeTexts(keys::favoriteRoleIDs, texts(favoriteRoleIDs_));
}

void SettingsStore::updateFavoriteRoleIDs(const InPlaceEdit<std::vector<RoleID>>& edit) {
    edit(favoriteRoleIDs_);
    Q_EMIT favoriteRoleIDsChanged();
    writeTexts(keys::favoriteRoleIDs, texts(favoriteRoleIDs_));
}

void SettingsStore::setPrimarySource(ModelSource value) {
    assign(primarySource_, value, &SettingsStore::primarySourceChanged);
    writeSources();
    if (fallbackSource_ == value) setFallbackSource(std::nullopt);
}

void SettingsStore::setFallbackSource(std::optional<ModelSource> value) {
    assign(fallbackSource_, value, &SettingsStore::fallbackSourceChanged);
    if (value && *value == primarySource_) setFallbackSource(std::nullopt);
    writeSources();
}

void SettingsStore::setCloudVendor(CloudVendor value) {
    assign(cloudVendor_, value, &SettingsStore::cloudVendorChanged);
    writeText(keys::cloudVendor, std::string(rawValue(value)));
}

void SettingsStore::setCLIPaths(CLIPaths value) {
    assign(cliPaths_, std::move(value), &SettingsStore::cliPathsChanged);
    writeJson(keys::cliPaths, cliPaths_.toJson());
}

void SettingsStore::updateCLIPaths(const InPlaceEdit<CLIPaths>& edit) {
    edit(cliPaths_);
    Q_EMIT cliPathsChanged();
    writeJson(keys::cliPaths, cliPaths_.toJson());
}

void SettingsStore::setSourceModels(SourceModels value) {
    assign(sourceModels_, std::move(value), &SettingsStore::sourceModelsChanged);
    writeJson(keys::sourceModels, sourceModels_.toJson());
}

void SettingsStore::updateSourceModels(const InPlaceEdit<SourceModels>& edit) {
    edit(sourceModels_);
    Q_EMIT sourceModelsChanged();
    writeJson(keys::sourceModels, sourceModels_.toJson());
}

void SettingsStore::setDetectionModels(SourceModels value) {
    assign(detectionModels_, std::move(value), &SettingsStore::detectionModelsChanged);
    writeJson(keys::detectionModels, detectionModels_.toJson());
}

void SettingsStore::updateDetectionModels(const InPlaceEdit<SourceModels>& edit) {
    edit(detectionModels_);
    Q_EMIT detectionModelsChanged();
    writeJson(keys::detectionModels, detectionModels_.toJson());
}

void SettingsStore::setToneDetection(ToneDetectionMode value) {
    assign(toneDetection_, value, &SettingsStore::toneDetectionChanged);
    writeText(keys::toneDetection, std::string(rawValue(value)));
}

void SettingsStore::setBubbleEnabled(bool value) {
    assign(bubbleEnabled_, value, &SettingsStore::bubbleEnabledChanged);
    writeBool(keys::bubbleEnabled, value);
}

void SettingsStore::setContextEnabled(bool value) {
    assign(contextEnabled_, value, &SettingsStore::contextEnabledChanged);
    writeBool(keys::contextEnabled, value);
}

void SettingsStore::setContextModels(SourceModels value) {
    assign(contextModels_, std::move(value), &SettingsStore::contextModelsChanged);
    writeJson(keys::contextModels, contextModels_.toJson());
}

void SettingsStore::updateContextModels(const InPlaceEdit<SourceModels>& edit) {
    edit(contextModels_);
    Q_EMIT contextModelsChanged();
    writeJson(keys::contextModels, contextModels_.toJson());
}

void SettingsStore::setHasSeenIntroduction(bool value) {
    assign(hasSeenIntroduction_, value, &SettingsStore::hasSeenIntroductionChanged);
    writeBool(keys::hasSeenIntroduction, value);
}

void SettingsStore::setHistoryEnabled(bool value) {
    assign(historyEnabled_, value, &SettingsStore::historyEnabledChanged);
    writeBool(keys::historyEnabled, value);
}

void SettingsStore::setHistoryLimit(int value) {
    const int clamped = std::clamp(value, historyLimitMinimum, historyLimitMaximum);
    assign(storedHistoryLimit_, clamped, &SettingsStore::storedHistoryLimitChanged);
    (void)defaults_.setInteger(keys::historyLimit, clamped);
}

void SettingsStore::setFavoriteLanguages(std::vector<LanguageCode> value) {
    assign(favoriteLanguages_, std::move(value), &SettingsStore::favoriteLanguagesChanged);
    writeTexts(keys::favoriteLanguages, texts(favoriteLanguages_));
}

void SettingsStore::updateFavoriteLanguages(const InPlaceEdit<std::vector<LanguageCode>>& edit) {
    edit(favoriteLanguages_);
    Q_EMIT favoriteLanguagesChanged();
    writeTexts(keys::favoriteLanguages, texts(favoriteLanguages_));
}

void SettingsStore::setFavoriteToneIDs(std::vector<ToneID> value) {
    assign(favoriteToneIDs_, std::move(value), &SettingsStore::favoriteToneIDsChanged);
    writeTexts(keys::favoriteToneIDs, texts(favoriteToneIDs_));
}

void SettingsStore::updateFavoriteToneIDs(const InPlaceEdit<std::vector<ToneID>>& edit) {
    edit(favoriteToneIDs_);
    Q_EMIT favoriteToneIDsChanged();
    writeTexts(keys::favoriteToneIDs, texts(favoriteToneIDs_));
}

void SettingsStore::setToneCustomization(ToneCustomization value) {
    assign(toneCustomization_, std::move(value), &SettingsStore::toneCustomizationChanged);
    writeJson(keys::toneCustomization, toneCustomization_.toJson());
}

void SettingsStore::updateToneCustomization(const InPlaceEdit<ToneCustomization>& edit) {
    edit(toneCustomization_);
    Q_EMIT toneCustomizationChanged();
    writeJson(keys::toneCustomization, toneCustomization_.toJson());
}

void SettingsStore::setCustomRoles(std::vector<Role> value) {
    assign(customRoles_, std::move(value), &SettingsStore::customRolesChanged);
    writeJson(keys::customRoles, encodeRoles(customRoles_));
}

void SettingsStore::updateCustomRoles(const InPlaceEdit<std::vector<Role>>& edit) {
    edit(customRoles_);
    Q_EMIT customRolesChanged();
    writeJson(keys::customRoles, encodeRoles(customRoles_));
}

void SettingsStore::setAppFilter(AppFilter value) {
    assign(appFilter_, std::move(value), &SettingsStore::appFilterChanged);
    writeJson(keys::appFilter, appFilter_.toJson());
}

void SettingsStore::updateAppFilter(const InPlaceEdit<AppFilter>& edit) {
    edit(appFilter_);
    Q_EMIT appFilterChanged();
    writeJson(keys::appFilter, appFilter_.toJson());
}

std::vector<CLIVendor> SettingsStore::cliVendorsInUse() const {
    std::vector<CLIVendor> vendors;
    if (auto vendor = cliVendor(primarySource_)) vendors.push_back(*vendor);
    if (auto vendor = fallbackSource_ ? cliVendor(*fallbackSource_) : std::nullopt) vendors.push_back(*vendor);
    return vendors;
}

std::vector<CloudVendor> SettingsStore::cloudVendorsInUse() const {
    std::vector<CloudVendor> vendors;
    if (auto vendor = tone::cloudVendor(primarySource_)) vendors.push_back(*vendor);
    if (auto vendor = fallbackSource_ ? tone::cloudVendor(*fallbackSource_) : std::nullopt) vendors.push_back(*vendor);
    return vendors;
}

std::string SettingsStore::cloudModel(ModelSource source) const {
    return sourceModels_[source].value_or(std::string(defaultModel(source)));
}

void SettingsStore::setCloudModel(std::optional<std::string> model, ModelSource source) {
    updateSourceModels([&](SourceModels& models) { models.set(source, std::move(model)); });
}

std::string SettingsStore::detectionModel(ModelSource source) const {
    return detectionModels_[source].value_or(std::string(defaultDetectionModel(source)));
}

void SettingsStore::setDetectionModel(std::optional<std::string> model, ModelSource source) {
    updateDetectionModels([&](SourceModels& models) { models.set(source, std::move(model)); });
}

void SettingsStore::noteIntroductionSeen(bool accessibilityGranted) {
    if (accessibilityGranted && !hasSeenIntroduction_) setHasSeenIntroduction(true);
}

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
