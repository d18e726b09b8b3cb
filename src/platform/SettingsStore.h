// The settings store in place of the registry: named values under keys (paths
// such as "Software\Tarnwick\Kestrix"), each a 32-bit number or a text. They
// are kept in one text file, "settings", in the folder KESTRIX_CONFIG_DIR
// names, else $XDG_CONFIG_HOME/kestrix, else ~/.config/kestrix. Every change
// is written to a new file that then replaces the old one, so a crash never
// loses the settings or leaves half a file. The file is read again for every
// query and every write: several copies of the program share it.
//
// A damaged file (text that is no setting, a file cut short, a huge file or
// line, binary bytes) reads as if it held no values: it is moved aside as
// "settings.bad" (replacing an older one) and the next write starts afresh.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <map>
#include <vector>

namespace plat {

enum SettingKind { SETTING_NONE = 0, SETTING_NUMBER = 1, SETTING_TEXT = 2 };

struct SettingValue {
    SettingKind kind = SETTING_NONE;  // SETTING_NONE: no value of that name
    uint32_t number = 0;
    std::string text;
    bool operator==(const SettingValue&) const = default;
};

// The file the settings are kept in, and where a damaged one is put aside.
std::string SettingsFilePath();
std::string DamagedSettingsFilePath();
// Where a damaged settings file was put aside since the last call, once: the
// path the first time after it happened, empty otherwise (start-up tells the
// user).
std::string TakeDamagedSettingsNotice();
// Files the store rejects: larger than this, or with a line longer than
// kMaxSettingsLine bytes.
constexpr size_t kMaxSettingsFileBytes = 1u << 20;
constexpr size_t kMaxSettingsLine = 1u << 16;

// Whether the text is an intact settings file; *values (when given) gets the
// number of values it holds. The fuzzers read files through it.
bool CheckSettingsText(const std::string& text, size_t* values);

// One key held open for a run of reads and writes, as the settings reader and
// writer use it: the file is read once at Open, and the changes are written
// together by Flush or Close (on top of the file as it is then, so values
// another copy of the program wrote meanwhile stay).
class SettingsKey {
public:
    SettingsKey() = default;
    ~SettingsKey() { Close(); }
    SettingsKey(const SettingsKey&) = delete;
    SettingsKey& operator=(const SettingsKey&) = delete;

    // False when the key does not exist and create is not set, or when
    // creating it could not be written.
    bool Open(const char* key, bool create);
    bool IsOpen() const { return open; }
    SettingValue Query(const char* name) const;
    // False only when the key is not open or the name is null.
    bool SetNumber(const char* name, uint32_t value);
    bool SetText(const char* name, const char* text);
    bool Delete(const char* name);
    // The key's values as they stand: as read, with the changes.
    const std::map<std::string, SettingValue>& All() const { return values; }
    // Writes the changes made so far; false when the file could not be
    // written (the changes are then dropped; the old file stays).
    bool Flush();
    // As Flush, but first merge sees the key's values as the file holds them
    // at that moment, under the write turn, and may change them (values that
    // another copy of the program wrote since this one read them meet this
    // copy's own); the changes are laid on top. The file is written when
    // anything differs from what it held.
    using Merge = std::function<void(std::map<std::string, SettingValue>& stored)>;
    bool Flush(const Merge& merge);
    // Flushes and closes; false when the flush failed.
    bool Close();

private:
    struct Change {
        std::string name;
        SettingValue value;  // SETTING_NONE: delete
    };
    bool Set(const char* name, SettingValue value);

    bool open = false;
    std::string key;
    std::map<std::string, SettingValue> values;  // as read, with the changes
    std::vector<Change> changes;                                // not yet written
};

// Whether the key exists; creating one that exists succeeds.
bool SettingsKeyExists(const char* key);
bool CreateSettingsKey(const char* key);

// One-shot forms: each reads the file, and each write replaces it.
SettingValue QuerySetting(const char* key, const char* name);
// False when the key does not exist or the file cannot be written.
bool SetSettingNumber(const char* key, const char* name, uint32_t value);
bool SetSettingText(const char* key, const char* name, const char* text);
// True when no value of that name is left.
bool DeleteSetting(const char* key, const char* name);

} // namespace plat
