// The file holds one line per key, "[key]", followed by one line per value:
// "name=N:<decimal>" for a number, "name=S:<text>" for a text. In names and
// texts a backslash, CR, LF and (in names) "=" and "[" are written as "\\",
// "\r", "\n", "\=" and "\["; lines of any other form are skipped.
#include "platform/SettingsStore.h"

#include "platform/FileAccess.h"
#include "platform/System.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace plat {

namespace {

using Values = std::map<std::string, SettingValue>;
using Keys = std::map<std::string, Values>;

std::string SettingsFolder()
{
    std::string folder = GetEnv("KESTRIX_CONFIG_DIR");
    if (!folder.empty()) return folder;
    folder = GetEnv("XDG_CONFIG_HOME");
    if (folder.empty()) folder = GetHomeFolder() + "/.config";
    return folder + "/kestrix";
}

std::string Escape(const std::string& text, bool name)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '=': out += name ? "\\=" : "="; break;
        case '[': out += name ? "\\[" : "["; break;
        default: out += c; break;
        }
    }
    return out;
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
        case '=': *out += '='; break;
        case '[': *out += '['; break;
        default: return false;
        }
    }
    *end = i;
    return true;
}

Keys Load()
{
    Keys keys;
    std::ifstream in(SettingsFilePath(), std::ios::binary);
    std::string line;
    Values* current = nullptr;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            current = &keys[line.substr(1, line.size() - 2)];
            continue;
        }
        if (!current) continue;
        std::string name, text;
        size_t end = 0;
        if (!Unescape(line, 0, '=', &name, &end) || end + 3 > line.size() || line[end] != '=' ||
            line[end + 2] != ':')
            continue;
        SettingValue value;
        const std::string body = line.substr(end + 3);
        if (line[end + 1] == 'N') {
            char* stop = nullptr;
            unsigned long number = std::strtoul(body.c_str(), &stop, 10);
            if (body.empty() || *stop || number > UINT32_MAX) continue;
            value.kind = SETTING_NUMBER;
            value.number = static_cast<uint32_t>(number);
        } else if (line[end + 1] == 'S') {
            size_t stop = 0;
            if (!Unescape(body, 0, '\0', &value.text, &stop)) continue;
            value.kind = SETTING_TEXT;
        } else {
            continue;
        }
        (*current)[name] = std::move(value);
    }
    return keys;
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
    std::ostringstream text;
    for (const auto& [key, values] : keys) {
        text << '[' << key << "]\n";
        for (const auto& [name, value] : values) {
            if (value.kind == SETTING_NUMBER) text << Escape(name, true) << "=N:" << value.number << '\n';
            else if (value.kind == SETTING_TEXT) text << Escape(name, true) << "=S:" << Escape(value.text, false) << '\n';
        }
    }
    const std::string whole = text.str();
    ReplacementFile file;
    if (!BeginReplacement(SettingsFilePath().c_str(), &file)) return false;
    if (std::fwrite(whole.data(), 1, whole.size(), file.stream) != whole.size()) NoteReplacementError(&file, errno);
    return FinishReplacement(&file, true);
}

// A key's name is kept on one line of its own.
bool ValidKey(const char* key)
{
    if (!key || !*key) return false;
    for (const char* c = key; *c; c++)
        if (*c == '\n' || *c == '\r') return false;
    return true;
}

bool SetValue(const char* key, const char* name, SettingValue value)
{
    if (!ValidKey(key) || !name) return false;
    Keys keys = Load();
    auto found = keys.find(key);
    if (found == keys.end()) return false;
    found->second[name] = std::move(value);
    return Save(keys);
}

} // namespace

std::string SettingsFilePath() { return SettingsFolder() + "/settings"; }

bool SettingsKeyExists(const char* key)
{
    if (!ValidKey(key)) return false;
    Keys keys = Load();
    return keys.count(key) != 0;
}

bool CreateSettingsKey(const char* key)
{
    if (!ValidKey(key)) return false;
    Keys keys = Load();
    if (keys.count(key)) return true;
    keys[key];
    return Save(keys);
}

SettingValue QuerySetting(const char* key, const char* name)
{
    if (!ValidKey(key) || !name) return {};
    Keys keys = Load();
    auto found = keys.find(key);
    if (found == keys.end()) return {};
    auto value = found->second.find(name);
    return value == found->second.end() ? SettingValue{} : value->second;
}

bool SetSettingNumber(const char* key, const char* name, uint32_t number)
{
    SettingValue value;
    value.kind = SETTING_NUMBER;
    value.number = number;
    return SetValue(key, name, std::move(value));
}

bool SetSettingText(const char* key, const char* name, const char* text)
{
    SettingValue value;
    value.kind = SETTING_TEXT;
    value.text = text ? text : "";
    return SetValue(key, name, std::move(value));
}

bool DeleteSetting(const char* key, const char* name)
{
    if (!ValidKey(key) || !name) return false;
    Keys keys = Load();
    auto found = keys.find(key);
    if (found == keys.end() || !found->second.count(name)) return true;
    found->second.erase(name);
    return Save(keys);
}

} // namespace plat
