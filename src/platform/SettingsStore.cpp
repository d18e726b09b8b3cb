// The file starts with the line "#kestrix-settings 1" and ends with "#end";
// between them one line per key, "[key]", followed by one line per value:
// "name=N:<decimal>" for a number, "name=S:<text>" for a text. In names and
// texts a backslash, CR, LF, tab and other control bytes are written as "\\",
// "\r", "\n", "\t" and "\xHH", and in names "=" and "[" as "\=" and "\[".
// Files of the earlier form, without the first and last lines, are read too.
// Any other line, a missing end line, a control byte or a NUL makes the whole
// file damaged.
#include "platform/SettingsStore.h"

#include "platform/FileAccess.h"
#include "platform/System.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace plat {

namespace {

using Values = std::map<std::string, SettingValue>;
using Keys = std::map<std::string, Values>;

const char* const kHeaderLine = "#kestrix-settings 1";

// Where the last damaged file went, until start-up takes the notice.
std::string damagedSetAside;
const char* const kEndLine = "#end";

std::string SettingsFolder()
{
    std::string folder = GetEnv("KESTRIX_CONFIG_DIR");
    if (!folder.empty()) return folder;
    folder = GetEnv("XDG_CONFIG_HOME");
    if (folder.empty() || folder[0] != '/') folder = GetHomeFolder() + "/.config";
    return folder + "/kestrix";
}

std::string Escape(const std::string& text, bool name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '=': out += name ? "\\=" : "="; break;
        case '[': out += name ? "\\[" : "["; break;
        default:
            if (u < 0x20 || u == 0x7F) {
                out += "\\x";
                out += hex[u >> 4];
                out += hex[u & 15];
            } else {
                out += c;
            }
            break;
        }
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Up to an unescaped stop character (none: the whole text); *end gets where
// it stopped. False for a broken escape.
bool Unescape(const std::string& text, size_t from, char stop, std::string* out, size_t* end)
{
    out->clear();
    size_t i = from;
    for (; i < text.size() && text[i] != stop; i++) {
        if (text[i] != '\\') {
            *out += text[i];
            continue;
        }
        if (++i >= text.size()) return false;
        switch (text[i]) {
        case '\\': *out += '\\'; break;
        case 'r': *out += '\r'; break;
        case 'n': *out += '\n'; break;
        case 't': *out += '\t'; break;
        case '=': *out += '='; break;
        case '[': *out += '['; break;
        case 'x': {
            if (i + 2 >= text.size()) return false;
            const int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
            if (high < 0 || low < 0) return false;
            *out += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default: return false;
        }
    }
    *end = i;
    return true;
}

// One value line; false when it is not one.
bool ParseValue(const std::string& line, std::string* name, SettingValue* value)
{
    size_t end = 0;
    if (!Unescape(line, 0, '=', name, &end) || end + 3 > line.size() || line[end] != '=' || line[end + 2] != ':')
        return false;
    const std::string body = line.substr(end + 3);
    if (line[end + 1] == 'N') {
        if (body.empty() || body.size() > 10) return false;
        uint64_t number = 0;
        for (char c : body) {
            if (c < '0' || c > '9') return false;
            number = number * 10 + static_cast<uint64_t>(c - '0');
        }
        if (number > UINT32_MAX) return false;
        value->kind = SETTING_NUMBER;
        value->number = static_cast<uint32_t>(number);
        return true;
    }
    if (line[end + 1] == 'S') {
        size_t stop = 0;
        if (!Unescape(body, 0, '\0', &value->text, &stop)) return false;
        value->kind = SETTING_TEXT;
        return true;
    }
    return false;
}

// The whole text of a settings file; false when it is damaged.
bool Parse(const std::string& whole, Keys* keys)
{
    if (whole.empty()) return false;  // no writer leaves an empty file
    for (char c : whole) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\n' && c != '\r' && c != '\t') || u == 0x7F) return false;
    }
    bool versioned = false, ended = false, first = true;
    Values* current = nullptr;
    size_t start = 0;
    while (start < whole.size()) {
        size_t stop = whole.find('\n', start);
        if (stop == std::string::npos) stop = whole.size();
        std::string line = whole.substr(start, stop - start);
        start = stop + 1;
        if (line.size() > kMaxSettingsLine) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const bool isFirst = first;
        first = false;
        if (line.empty()) continue;
        if (ended) return false;  // nothing follows the end line
        if (isFirst && line == kHeaderLine) {
            versioned = true;
            continue;
        }
        if (versioned && line == kEndLine) {
            ended = true;
            continue;
        }
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            current = &(*keys)[line.substr(1, line.size() - 2)];
            continue;
        }
        std::string name;
        SettingValue value;
        if (!current || !ParseValue(line, &name, &value)) return false;
        (*current)[name] = std::move(value);
    }
    return !versioned || ended;
}

bool MakeFolders(const std::string& folder)
{
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        MakeFolder(folder.substr(0, slash).c_str(), 0700);
    return MakeFolder(folder.c_str(), 0700);
}

bool Save(const Keys& keys)
{
    if (!MakeFolders(SettingsFolder())) return false;
    std::string whole = std::string(kHeaderLine) + "\n";
    for (const auto& [key, values] : keys) {
        whole += '[' + key + "]\n";
        for (const auto& [name, value] : values) {
            if (value.kind == SETTING_NUMBER)
                whole += Escape(name, true) + "=N:" + std::to_string(value.number) + '\n';
            else if (value.kind == SETTING_TEXT)
                whole += Escape(name, true) + "=S:" + Escape(value.text, false) + '\n';
        }
    }
    whole += std::string(kEndLine) + "\n";
    ReplacementFile file;
    if (!BeginReplacement(SettingsFilePath().c_str(), &file)) return false;
    if (std::fwrite(whole.data(), 1, whole.size(), file.stream) != whole.size()) NoteReplacementError(&file, errno);
    return FinishReplacement(&file, true);
}

// Copies of the program that write at the same time take turns, so neither
// loses the other's values. Without the lock file they still never damage the
// settings file: each write replaces it whole.
class WriteTurn {
public:
    WriteTurn()
    {
        const std::string folder = SettingsFolder();
        if (!MakeFolders(folder)) return;
        fd = open((folder + "/settings.lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        // A copy that stopped in the middle of its write (a debugger, a
        // stopped process) never keeps this one waiting long: after two
        // seconds it goes on without its turn.
        for (int attempt = 0; fd >= 0 && attempt < 200; attempt++) {
            if (flock(fd, LOCK_EX | LOCK_NB) == 0) return;
            if (errno != EWOULDBLOCK && errno != EINTR) break;
            usleep(10000);
        }
    }
    ~WriteTurn()
    {
        if (fd >= 0) close(fd);  // closing gives up the lock
    }
    WriteTurn(const WriteTurn&) = delete;
    WriteTurn& operator=(const WriteTurn&) = delete;

private:
    int fd = -1;
};

// The file's text; false when it is damaged (or not a file at all).
bool ReadSettingsFile(const std::string& path, bool* missing, Keys* keys)
{
    *missing = false;
    int error = 0;
    FILE* in = OpenRegularFileForReading(path.c_str(), &error);
    if (!in) {
        *missing = error == ENOENT;
        return *missing;
    }
    std::string whole;
    bool tooLarge = false;
    char buffer[16384];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        whole.append(buffer, got);
        if (whole.size() > kMaxSettingsFileBytes) {
            tooLarge = true;
            break;
        }
    }
    const bool readError = std::ferror(in) != 0;
    std::fclose(in);
    return !readError && !tooLarge && Parse(whole, keys);
}

// Reads the file; a damaged one is moved aside and counts as empty. Moving it
// takes the write turn (unless the caller holds it), so that a good file
// another copy just wrote is never the one moved.
Keys Load(bool holdingTurn)
{
    Keys keys;
    const std::string path = SettingsFilePath();
    bool missing = false;
    if (ReadSettingsFile(path, &missing, &keys)) return keys;
    if (!holdingTurn) {
        WriteTurn turn;
        return Load(true);
    }
    keys.clear();
    const std::string aside = DamagedSettingsFilePath();
    if (std::rename(path.c_str(), aside.c_str()) == 0) damagedSetAside = aside;
    return keys;
}

// A key's name is kept on one line of its own.
bool ValidKey(const char* key)
{
    if (!key || !*key) return false;
    for (const char* c = key; *c; c++) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

} // namespace

bool CheckSettingsText(const std::string& text, size_t* values)
{
    Keys keys;
    const bool intact = Parse(text, &keys);
    if (values) {
        *values = 0;
        for (const auto& [key, named] : keys) *values += named.size();
    }
    return intact;
}

std::string TakeDamagedSettingsNotice() { return std::exchange(damagedSetAside, std::string()); }

std::string SettingsFilePath() { return SettingsFolder() + "/settings"; }
std::string DamagedSettingsFilePath() { return SettingsFolder() + "/settings.bad"; }

bool SettingsKey::Open(const char* name, bool create)
{
    Close();
    if (!ValidKey(name)) return false;
    Keys keys = Load(false);
    auto found = keys.find(name);
    if (found == keys.end()) {
        if (!create) return false;
        WriteTurn turn;
        keys = Load(true);
        found = keys.find(name);
        if (found == keys.end()) {
            found = keys.emplace(name, Values{}).first;
            if (!Save(keys)) return false;
        }
    }
    key = name;
    values = found->second;
    changes.clear();
    open = true;
    return true;
}

SettingValue SettingsKey::Query(const char* name) const
{
    if (!open || !name) return {};
    auto found = values.find(name);
    return found == values.end() ? SettingValue{} : found->second;
}

bool SettingsKey::Set(const char* name, SettingValue value)
{
    if (!open || !name) return false;
    if (value.kind == SETTING_NONE) values.erase(name);
    else values[name] = value;
    changes.push_back({name, std::move(value)});
    return true;
}

bool SettingsKey::SetNumber(const char* name, uint32_t number)
{
    SettingValue value;
    value.kind = SETTING_NUMBER;
    value.number = number;
    return Set(name, std::move(value));
}

bool SettingsKey::SetText(const char* name, const char* text)
{
    SettingValue value;
    value.kind = SETTING_TEXT;
    value.text = text ? text : "";
    return Set(name, std::move(value));
}

bool SettingsKey::Delete(const char* name) { return Set(name, SettingValue{}); }

bool SettingsKey::Flush() { return Flush(nullptr); }

bool SettingsKey::Flush(const Merge& merge)
{
    if (!open) return false;
    if (changes.empty() && !merge) return true;
    WriteTurn turn;
    Keys keys = Load(true);
    Values& stored = keys[key];
    const Values before = stored;
    if (merge) merge(stored);
    for (Change& change : changes) {
        if (change.value.kind == SETTING_NONE) stored.erase(change.name);
        else stored[change.name] = std::move(change.value);
    }
    changes.clear();
    const bool saved = stored == before || Save(keys);
    values = stored;
    if (!saved) {
        // What is on disk now is what counts.
        Keys now = Load(true);
        auto found = now.find(key);
        values = found == now.end() ? Values{} : found->second;
    }
    return saved;
}

bool SettingsKey::Close()
{
    if (!open) return true;
    const bool flushed = Flush();
    open = false;
    values.clear();
    key.clear();
    return flushed;
}

bool SettingsKeyExists(const char* key)
{
    SettingsKey opened;
    return opened.Open(key, false);
}

bool CreateSettingsKey(const char* key)
{
    SettingsKey opened;
    return opened.Open(key, true);
}

SettingValue QuerySetting(const char* key, const char* name)
{
    SettingsKey opened;
    if (!opened.Open(key, false)) return {};
    return opened.Query(name);
}

bool SetSettingNumber(const char* key, const char* name, uint32_t number)
{
    SettingsKey opened;
    return opened.Open(key, false) && opened.SetNumber(name, number) && opened.Close();
}

bool SetSettingText(const char* key, const char* name, const char* text)
{
    SettingsKey opened;
    return opened.Open(key, false) && opened.SetText(name, text) && opened.Close();
}

bool DeleteSetting(const char* key, const char* name)
{
    if (!ValidKey(key) || !name) return false;
    SettingsKey opened;
    if (!opened.Open(key, false) || opened.Query(name).kind == SETTING_NONE) return true;
    return opened.Delete(name) && opened.Close();
}

} // namespace plat
