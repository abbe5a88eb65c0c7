#pragma once
// Everything the settings window is given by the application: the stores, the key store with
// the save it uses, the agents' probe, the tone and role lists and the facility records.

#include "ToneCore/Role.h"
#include "ToneCore/Tone.h"
#include "ToneStorage/APIKeyStoring.h"
#include "ToneStorage/HistoryStore.h"
#include "ToneStorage/SettingsStore.h"
#include "ToneUI/settings/AgentStatusModel.h"
#include "ToneUI/settings/Facilities.h"
#include "ToneUI/settings/KeyEntryModel.h"

#include <functional>
#include <string>
#include <vector>

namespace tone {

struct SettingsServices {
    SettingsStore* settings = nullptr;
    /// Never called on the main thread.
    APIKeyStoring* keyStore = nullptr;
    /// The key store's save for a user's own change; empty uses `keyStore->saveInteractive`,
    /// which may show the keyring's own unlock prompt.
    KeyEntryModel::SaveFunction interactiveSave;
    AgentProbe probe;
    HistoryStore* history = nullptr;
    /// The merged tone list.
    std::vector<Tone> tones;
    /// The built-in roles; the user's own come live from the settings store.
    std::vector<Role> builtInRoles;
    AppDirectory appDirectory;
    DebugFacilities debugFacilities;
    AboutFacilities aboutFacilities;
    LaunchAtLogin launchAtLogin;
    std::function<bool()> screenRecordingGranted;
    /// Asks for Screen Recording, then opens its settings page where the desktop has one.
    std::function<void()> openScreenRecordingSettings;
    std::string homeDirectory;
};

}  // namespace tone
