// Reduce Motion from GNOME's "enable-animations" key (org.gnome.desktop.interface), read
// through GSettings when that schema is installed; without it animations stay on.
#include "ToneUI/lion/ReduceMotion.h"

#include <gio/gio.h>

#include <atomic>
#include <mutex>

namespace tone::ReduceMotion {

namespace {

constexpr const char* schemaID = "org.gnome.desktop.interface";
constexpr const char* animationsKey = "enable-animations";

// -1 none, 0 off, 1 on.
std::atomic<int> overrideValue{-1};

// Looking the schema up first: g_settings_new aborts the process for a missing schema.
GSettings* interfaceSettings() {
    static std::once_flag once;
    static GSettings* settings = nullptr;
    std::call_once(once, [] {
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        if (source == nullptr) return;
        GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaID, TRUE);
        if (schema == nullptr) return;
        if (g_settings_schema_has_key(schema, animationsKey))
            settings = g_settings_new_full(schema, nullptr, nullptr);
        g_settings_schema_unref(schema);
    });
    return settings;
}

}  // namespace

bool systemSetting() {
    GSettings* settings = interfaceSettings();
    if (settings == nullptr) return false;
    return g_settings_get_boolean(settings, animationsKey) == FALSE;
}

bool isOn() {
    const int value = overrideValue.load();
    if (value >= 0) return value == 1;
    return systemSetting();
}

void setOverride(std::optional<bool> value) {
    overrideValue.store(value ? (*value ? 1 : 0) : -1);
}

}  // namespace tone::ReduceMotion
