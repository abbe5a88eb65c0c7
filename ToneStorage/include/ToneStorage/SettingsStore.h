#pragma once
// Every user setting as an observable property, each kept in the user defaults under a fixed
// key (SettingsKeys.h). Bound to the main thread.
//
// Loading never fails and never writes: a missing key or an unusable value gives the default,
// and two legacy layouts of the engine and model settings are converted in memory.
// Every assignment writes its key at once, also for an unchanged value, and emits the
// property's change signal only when the value changed. The update… functions edit a list,
// map or record in place; they always emit and always write.
//
// A write that fails (a folder that cannot be written, a full disk) keeps the new value in
// memory and leaves the file as it was; saveError() then holds the reason and
// saveErrorChanged reports it, until a later write succeeds (which reports the empty reason).
// When the user defaults know from the start that no write can succeed, saveError() holds
// that reason from construction on.

#include "ToneCore/AppFilter.h"
#include "ToneCore/CLIVendor.h"
#include "ToneCore/ModelSource.h"
#include "ToneCore/Role.h"
#include "ToneCore/Tone.h"
#include "ToneCore/ToneCustomization.h"
#include "ToneEngine/ToneDetectionMode.h"
#include "ToneStorage/UserDefaults.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tone {

template <class T>
using InPlaceEdit = std::function<void(T&)>;

class SettingsStore : public QObject {
    Q_OBJECT
public:
    static constexpr int historyLimitMinimum = 1;
    static constexpr int historyLimitMaximum = 500;
    static constexpr int historyLimitDefault = 50;

    /// "softer", "professional", "shorter", "fix-english", "translate".
    static const std::vector<ToneID>& defaultFavoriteToneIDs();
    /// "colleague", "manager", "client".
    static const std::vector<RoleID>& defaultFavoriteRoleIDs();

    /// Reads every key; `systemLanguages` is the default of the favourite languages and
    /// `defaultAppFilter` that of the per-application switch. The defaults must outlive the store.
    SettingsStore(UserDefaults& defaults, std::vector<LanguageCode> systemLanguages, AppFilter defaultAppFilter,
                  QObject* parent = nullptr);

    UserDefaults& defaults() const { return defaults_; }
    const std::vector<LanguageCode>& systemLanguages() const { return systemLanguages_; }

    bool showsAdvancedSettings() const { return showsAdvancedSettings_; }
    void setShowsAdvancedSettings(bool value);
    bool opensStudioDirectly() const { return opensStudioDirectly_; }
    void setOpensStudioDirectly(bool value);
    const std::vector<RoleID>& favoriteRoleIDs() const { return favoriteRoleIDs_; }
    void setFavoriteRoleIDs(std::vector<RoleID> value);
    void updateFavoriteRoleIDs(const InPlaceEdit<std::vector<RoleID>>& edit);

    /// The engine pair keeps fallback != primary. Both keys are written together in one write,
    /// and both fields hold their final values before either signal is emitted. A fallback
    /// equal to the primary is taken as none: assigning it (or a primary equal to the
    /// fallback) leaves no fallback, and a stored pair of equal sources loads without one
    /// (the file keeps the pair until the next set). fallbackSourceChanged is also emitted
    /// when the fallback asked for is refused, so a view that shows the request reads again.
    ModelSource primarySource() const { return primarySource_; }
    void setPrimarySource(ModelSource value);
    std::optional<ModelSource> fallbackSource() const { return fallbackSource_; }
    void setFallbackSource(std::optional<ModelSource> value);
    CloudVendor cloudVendor() const { return cloudVendor_; }
    void setCloudVendor(CloudVendor value);

    const CLIPaths& cliPaths() const { return cliPaths_; }
    void setCLIPaths(CLIPaths value);
    void updateCLIPaths(const InPlaceEdit<CLIPaths>& edit);
    const SourceModels& sourceModels() const { return sourceModels_; }
    void setSourceModels(SourceModels value);
    void updateSourceModels(const InPlaceEdit<SourceModels>& edit);
    const SourceModels& detectionModels() const { return detectionModels_; }
    void setDetectionModels(SourceModels value);
    void updateDetectionModels(const InPlaceEdit<SourceModels>& edit);
    ToneDetectionMode toneDetection() const { return toneDetection_; }
    void setToneDetection(ToneDetectionMode value);

    bool bubbleEnabled() const { return bubbleEnabled_; }
    void setBubbleEnabled(bool value);
    bool contextEnabled() const { return contextEnabled_; }
    void setContextEnabled(bool value);
    const SourceModels& contextModels() const { return contextModels_; }
    void setContextModels(SourceModels value);
    void updateContextModels(const InPlaceEdit<SourceModels>& edit);
    bool hasSeenIntroduction() const { return hasSeenIntroduction_; }
    void setHasSeenIntroduction(bool value);
    bool historyEnabled() const { return historyEnabled_; }
    void setHistoryEnabled(bool value);

    /// Always within 1...500; the observable backing value of historyLimit.
    int storedHistoryLimit() const { return storedHistoryLimit_; }
    int historyLimit() const { return storedHistoryLimit_; }
    /// Clamps to 1...500, then assigns and writes "historyLimit".
    void setHistoryLimit(int value);

    const std::vector<LanguageCode>& favoriteLanguages() const { return favoriteLanguages_; }
    void setFavoriteLanguages(std::vector<LanguageCode> value);
    void updateFavoriteLanguages(const InPlaceEdit<std::vector<LanguageCode>>& edit);
    const std::vector<ToneID>& favoriteToneIDs() const { return favoriteToneIDs_; }
    void setFavoriteToneIDs(std::vector<ToneID> value);
    void updateFavoriteToneIDs(const InPlaceEdit<std::vector<ToneID>>& edit);
    const ToneCustomization& toneCustomization() const { return toneCustomization_; }
    void setToneCustomization(ToneCustomization value);
    void updateToneCustomization(const InPlaceEdit<ToneCustomization>& edit);
    const std::vector<Role>& customRoles() const { return customRoles_; }
    void setCustomRoles(std::vector<Role> value);
    void updateCustomRoles(const InPlaceEdit<std::vector<Role>>& edit);
    const AppFilter& appFilter() const { return appFilter_; }
    void setAppFilter(AppFilter value);
    void updateAppFilter(const InPlaceEdit<AppFilter>& edit);

    /// The agent of the primary, then of the fallback source; duplicates kept.
    std::vector<CLIVendor> cliVendorsInUse() const;
    /// The API vendor of the primary, then of the fallback source; duplicates kept.
    std::vector<CloudVendor> cloudVendorsInUse() const;
    /// The stored rewrite model of the source (an empty entry counts), else its built-in one.
    std::string cloudModel(ModelSource source) const;
    /// Sets or (with none) removes the source's entry; always emits and writes.
    void setCloudModel(std::optional<std::string> model, ModelSource source);
    /// The stored tone-judge model of the source, else its built-in one.
    std::string detectionModel(ModelSource source) const;
    void setDetectionModel(std::optional<std::string> model, ModelSource source);
    /// With access granted, marks the introduction as seen once; otherwise does nothing.
    void noteIntroductionSeen(bool accessibilityGranted);
    /// The built-in roles, then the custom roles whose id is not a built-in one.
    std::vector<Role> mergedRoles(const std::vector<Role>& builtIn) const;

    /// Why the last write failed (the system's reason and the file); empty when it succeeded.
    QString saveError() const { return saveError_; }

Q_SIGNALS:
    void showsAdvancedSettingsChanged();
    void opensStudioDirectlyChanged();
    void favoriteRoleIDsChanged();
    void primarySourceChanged();
    void fallbackSourceChanged();
    void cloudVendorChanged();
    void cliPathsChanged();
    void sourceModelsChanged();
    void detectionModelsChanged();
    void toneDetectionChanged();
    void bubbleEnabledChanged();
    void contextEnabledChanged();
    void contextModelsChanged();
    void hasSeenIntroductionChanged();
    void historyEnabledChanged();
    void storedHistoryLimitChanged();
    void favoriteLanguagesChanged();
    void favoriteToneIDsChanged();
    void toneCustomizationChanged();
    void customRolesChanged();
    void appFilterChanged();
    /// A write failed (with its reason), or one succeeded after a failure (empty reason).
    void saveErrorChanged(const QString& reason);

private:
    using Signal = void (SettingsStore::*)();
    void loadFlags();
    void loadEngines();
    void loadLists();
    void loadRecords(AppFilter defaultAppFilter);
    template <class T>
    void assign(T& field, T value, Signal changed);
    /// Assigns, then writes the key in the value's stored form.
    template <class T>
    void store(T& field, T value, Signal changed, const char* key);
    /// Applies an in-place change, always emits, then writes the key.
    template <class T>
    void edit(T& field, const InPlaceEdit<T>& change, Signal changed, const char* key);
    void writeSources();
    void noteWrite(const Result<Ok, StorageError>& written);

    UserDefaults& defaults_;
    std::vector<LanguageCode> systemLanguages_;
    bool showsAdvancedSettings_ = false;
    bool opensStudioDirectly_ = false;
    std::vector<RoleID> favoriteRoleIDs_;
    ModelSource primarySource_ = ModelSource::onDevice;
    std::optional<ModelSource> fallbackSource_;
    CloudVendor cloudVendor_ = CloudVendor::anthropic;
    CLIPaths cliPaths_;
    SourceModels sourceModels_;
    SourceModels detectionModels_;
    ToneDetectionMode toneDetection_ = ToneDetectionMode::local;
    bool bubbleEnabled_ = true;
    bool contextEnabled_ = false;
    SourceModels contextModels_;
    bool hasSeenIntroduction_ = false;
    bool historyEnabled_ = true;
    int storedHistoryLimit_ = historyLimitDefault;
    std::vector<LanguageCode> favoriteLanguages_;
    std::vector<ToneID> favoriteToneIDs_;
    ToneCustomization toneCustomization_;
    std::vector<Role> customRoles_;
    AppFilter appFilter_;
    QString saveError_;
};

}  // namespace tone
