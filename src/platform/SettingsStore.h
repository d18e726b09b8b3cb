// The settings store in place of the registry: named values under keys (paths
// such as "Software\Tarnwick\Kestrix"), each a 32-bit number or a text. They
// are kept in one text file, "settings", in the folder KESTRIX_CONFIG_DIR
// names, else $XDG_CONFIG_HOME/kestrix, else ~/.config/kestrix. Every change
// is written to a new file that then replaces the old one, so a crash never
// loses the settings. The file is read again for every query: several copies
// of the program share it.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

enum SettingKind { SETTING_NONE = 0, SETTING_NUMBER = 1, SETTING_TEXT = 2 };

struct SettingValue {
    SettingKind kind = SETTING_NONE;  // SETTING_NONE: no value of that name
    uint32_t number = 0;
    std::string text;
};

// The file the settings are kept in.
std::string SettingsFilePath();

// Whether the key exists; creating one that exists succeeds.
bool SettingsKeyExists(const char* key);
bool CreateSettingsKey(const char* key);

SettingValue QuerySetting(const char* key, const char* name);
// False when the key does not exist or the file cannot be written.
bool SetSettingNumber(const char* key, const char* name, uint32_t value);
bool SetSettingText(const char* key, const char* name, const char* text);
// True when no value of that name is left.
bool DeleteSetting(const char* key, const char* name);

} // namespace plat
