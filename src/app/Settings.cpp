#include "app/Settings.h"

#include "model/Project.h"
#include "platform/SettingsStore.h"

#include <algorithm>
#include <string>

AppSettings theSettings;

const char* const kSettingsKey = "Software\\Tarnwick\\Kestrix";

int32_t AppSettings::GetUndoBufferSize() const { return std::clamp<int32_t>(undoBufferSize, 1, 100); }

bool ReadRegistryDword(const char* key, const char* name, uint32_t* value)
{
    plat::SettingValue stored = plat::QuerySetting(key, name);
    if (stored.kind != plat::SETTING_NUMBER) return false;
    if (value) *value = stored.number;
    return true;
}

bool ReadRegistryDwordOrDefault(const char* key, const char* name, uint32_t* value, uint32_t defaultValue)
{
    if (ReadRegistryDword(key, name, value)) return true;
    if (!plat::SetSettingNumber(key, name, defaultValue)) return false;
    if (value) *value = defaultValue;
    return true;
}

int AppInitRegistry()
{
    // The key: opened, else created; then opened again.
    if (!plat::SettingsKeyExists(kSettingsKey) && !plat::CreateSettingsKey(kSettingsKey)) return 1;
    if (!plat::SettingsKeyExists(kSettingsKey)) return 5;

    // The run counter: one more than the last run's, 1 when there is none
    // (or when the larger number cannot be written).
    uint32_t session = 0;
    bool written = false;
    if (ReadRegistryDword(kSettingsKey, "SessionNumber", &session)) {
        session++;
        written = plat::SetSettingNumber(kSettingsKey, "SessionNumber", session);
    }
    if (!written) {
        session = 1;
        if (!plat::SetSettingNumber(kSettingsKey, "SessionNumber", session)) return 2;
    }
    ProjectSettings.sessionNumber = static_cast<int32_t>(session);

    // The autosave folder; empty stands for the private temporary folder.
    plat::SettingValue folder = plat::QuerySetting(kSettingsKey, "Directory.AutoSave");
    const bool configured = folder.kind == plat::SETTING_TEXT && folder.text.size() <= 255 && folder.text != ".";
    ProjectSettings.autosaveDirectory = configured ? folder.text : std::string();
    return 0;
}
