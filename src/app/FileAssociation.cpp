/*
 * Registers project files with the desktop by writing small files into the user's data folder and
 * running the tools that rebuild its databases. Those files are the only record: OpenClassKey
 * answers by looking for one, and DeleteClassKey removes one. The class has to be written first,
 * since the open command and the extensions are refused without its package. RegisterProjectFiles
 * runs the whole sequence in that order and holds the rebuilds back until its end. DesktopExecLine
 * and OpenCommandProgram are a pair, one escaping the program's path and the other undoing it, and
 * must change together.
 */
#include "app/FileAssociation.h"

#include "foundation/Messages.h"
#include "platform/FileAccess.h"
#include "platform/Process.h"
#include "platform/System.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

const char* const kClassName = "vqmfile";
const char* const kTypePrefix = "application/x-kestrix-";

std::string MimeFolder() { return AssociationDataFolder() + "/mime"; }
std::string PackageFolder() { return MimeFolder() + "/packages"; }
std::string ApplicationsFolder() { return AssociationDataFolder() + "/applications"; }

std::string ClassPackagePath(const std::string& className) { return PackageFolder() + "/kestrix-" + className + ".xml"; }
std::string DesktopEntryPath(const std::string& className) { return ApplicationsFolder() + "/kestrix-" + className + ".desktop"; }
std::string LauncherLinkPath() { return AssociationDataFolder() + "/kestrix/kestrix"; }

// ".vqm" gives "vqm"; empty for anything but a dot and letters or digits.
std::string ExtensionWord(const char* extension)
{
    if (!extension || extension[0] != '.' || !extension[1]) return {};
    std::string word;
    for (const char* c = extension + 1; *c; c++) {
        const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
        // The word goes into a file name and into XML, so nothing with a meaning in either gets
        // through: ".tar.gz", "./x" and "." all give an empty text.
        if (!plain) return {};
        word += *c;
    }
    return word;
}

std::string ExtensionPackagePath(const char* extension)
{
    const std::string word = ExtensionWord(extension);
    return word.empty() ? std::string() : PackageFolder() + "/kestrix-ext-" + word + ".xml";
}

// A class name as it may appear in a file name and a MIME type.
bool PlainClassName(const char* name)
{
    if (!name || !*name) return false;
    for (const char* c = name; *c; c++)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9'))) return false;
    return true;
}

bool IsFile(const std::string& path) { return plat::GetFileKind(path.c_str()) == plat::FILE_REGULAR; }

bool MakeFolders(const std::string& folder)
{
    // Starting at 1 skips the leading slash. For "/a/b/c" this makes "/a" and "/a/b"; their
    // results are ignored, and the last folder's alone decides.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        plat::MakeFolder(folder.substr(0, slash).c_str(), 0755);
    return plat::MakeFolder(folder.c_str(), 0755);
}

// Replaces the file whole, never leaving half of one.
bool WriteWholeFile(const std::string& path, const std::string& text)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || !MakeFolders(path.substr(0, slash))) return false;
    plat::ReplacementFile file;
    if (!plat::BeginReplacement(path.c_str(), &file)) return false;
    if (std::fwrite(text.data(), 1, text.size(), file.stream) != text.size()) plat::NoteReplacementError(&file, errno);
    return plat::FinishReplacement(&file, true);
}

std::string ReadSmallFile(const std::string& path)
{
    int error = 0;
    FILE* in = plat::OpenRegularFileForReading(path.c_str(), &error);
    if (!in) return {};
    std::string text;
    char buffer[4096];
    size_t got;
    while (text.size() < 65536 && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, got);
    std::fclose(in);
    return text;
}

// While several files are written together the databases are rebuilt once,
// after the last.
bool deferRebuild = false;
// Set by a change whose rebuild was held back; RegisterProjectFiles looks at them to run only the
// tools that are needed.
bool mimeChanged = false, desktopChanged = false;

void RebuildMimeDatabase()
{
    mimeChanged = true;
    if (deferRebuild) return;
    mimeChanged = false;
    plat::RunProgram("update-mime-database", {MimeFolder()});
}

void RebuildDesktopDatabase()
{
    desktopChanged = true;
    if (deferRebuild) return;
    desktopChanged = false;
    plat::RunProgram("update-desktop-database", {ApplicationsFolder()});
}

std::string MimePackage(const std::string& type, const std::string& inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"" + type + "\">\n" + inner + "  </mime-type>\n</mime-info>\n";
}

} // namespace

std::string AssociationDataFolder()
{
    std::string folder = plat::GetEnv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME counts as unset, as the base directory specification asks.
    if (folder.empty() || folder[0] != '/') folder = plat::GetHomeFolder() + "/.local/share";
    return folder;
}

bool OpenClassKey(const char* name)
{
    if (!name) return false;
    if (name[0] == '.') {
        const std::string path = ExtensionPackagePath(name);
        return !path.empty() && IsFile(path);
    }
    return PlainClassName(name) && IsFile(ClassPackagePath(name));
}

bool DeleteClassKey(const char* name)
{
    // A class name has no leading dot and so gives an empty path: only extensions can be removed
    // here.
    const std::string path = ExtensionPackagePath(name);
    if (path.empty() || std::remove(path.c_str()) != 0) return false;
    RebuildMimeDatabase();
    return true;
}

bool RegisterFileClass()
{
    const bool written = WriteWholeFile(ClassPackagePath(kClassName),
                                        MimePackage(kTypePrefix + std::string(kClassName),
                                                    "    <comment>Kestrix file</comment>\n"));
    if (written) RebuildMimeDatabase();
    return written;
}

// For /opt/a$b the first step gives "/opt/a\$b" in quotes and the second doubles the backslash, so
// the entry holds "/opt/a\\$b" %f. A backslash in the path itself ends up as four. The two steps
// cannot be swapped, since the second also has to double the backslashes the first one adds.
std::string DesktopExecLine(const std::string& programPath)
{
    // The path as one quoted argument: inside the quotes '"', '`', '$' and
    // '\' take a backslash, and '%' is doubled so it is no field code ...
    std::string quoted = "\"";
    for (char c : programPath) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    // Added after the loop, or its '%' would be doubled and no longer be the field code that
    // stands for the file.
    quoted += "\" %f";
    // ... and then the whole value, as every string value of the entry,
    // writes a backslash as two.
    std::string value;
    for (char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

bool RegisterOpenCommand(const char* programPath)
{
    if (!OpenClassKey(kClassName) || !programPath || programPath[0] != '/') return false;
    // A line break in the path would start a new line of the entry. The cast keeps bytes from 0x80
    // up, as in UTF-8 names, from counting as negative and being refused.
    for (const char* c = programPath; *c; c++)
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) return false;
    if (!IsFile(programPath)) return false;
    // A '%' is written "%%" as the format asks, but desktops look for the
    // program under the path as written and refuse the entry: it names a
    // link without one instead, when the link's own path has none.
    std::string program = programPath;
    const std::string link = LauncherLinkPath();
    // The tests run left to right, and the link is made last. If one fails, program stays the path
    // itself, and DesktopExecLine doubles its '%'.
    if (program.find('%') != std::string::npos && link.find('%') == std::string::npos &&
        MakeFolders(link.substr(0, link.rfind('/'))) && plat::ReplaceSymbolicLink(program, link))
        program = link;
    std::string types = kTypePrefix + std::string(kClassName) + ";";
    std::ostringstream entry;
    entry << "[Desktop Entry]\n"
          << "Type=Application\n"
          << "Name=Kestrix\n"
          << "Comment=Kestrix file\n"
          << "Exec=" << DesktopExecLine(program) << "\n"
          << "MimeType=" << types << "\n"
          << "Categories=Graphics;3DGraphics;\n"
          << "Terminal=false\n"
          << "NoDisplay=true\n";
    const bool written = WriteWholeFile(DesktopEntryPath(kClassName), entry.str());
    if (written) RebuildDesktopDatabase();
    return written;
}

std::string OpenCommandProgram()
{
    const std::string entry = ReadSmallFile(DesktopEntryPath(kClassName));
    // The leading line break keeps a key that merely ends in "Exec=", such as TryExec, from
    // matching; the 6 characters are skipped below.
    const size_t line = entry.rfind("\nExec=");
    if (line == std::string::npos) return {};
    const size_t start = line + 6;
    const std::string written = entry.substr(start, entry.find('\n', start) - start);
    // Undo the string value's escapes, then the quoting of the argument.
    std::string value;
    for (size_t i = 0; i < written.size(); i++) {
        if (written[i] != '\\' || i + 1 >= written.size()) {
            value += written[i];
            continue;
        }
        const char next = written[++i];
        // Any other character stands for itself, so two backslashes give one. "/opt/a\\$b" becomes
        // "/opt/a\$b" here, and the loop below drops the remaining backslash.
        value += next == 's' ? ' ' : next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    std::string program;
    if (!value.empty() && value[0] == '"') {
        size_t i = 1;
        for (; i < value.size() && value[i] != '"'; i++) {
            if (value[i] == '\\' && i + 1 < value.size()) i++;
            program += value[i];
        }
        if (i >= value.size()) return {};
    } else {
        program = value.substr(0, value.find(' '));
    }
    std::string unescaped;
    for (size_t i = 0; i < program.size(); i++) {
        unescaped += program[i];
        // Undoes the doubling: the second '%' of a pair is skipped, a single one stays.
        if (program[i] == '%' && i + 1 < program.size() && program[i + 1] == '%') i++;
    }
    return unescaped;
}

bool UpdateOpenCommand()
{
    // Without an entry nothing is written, so this only renews a registration and never creates
    // one.
    if (!IsFile(DesktopEntryPath(kClassName))) return false;
    const std::string running = plat::GetProgramPath();
    if (running.empty() || !IsFile(running)) return false;
    const std::string named = OpenCommandProgram();
    // Both sides go through CanonicalPath, so an entry that merely spells the running program's
    // path differently is left alone.
    if (!named.empty() && IsFile(named) && plat::CanonicalPath(named) == plat::CanonicalPath(running)) return false;
    return RegisterOpenCommand(running.c_str());
}

bool RegisterExtension(const char* className, const char* extension)
{
    // OpenClassKey alone would also accept a registered extension such as ".3ds" as the class.
    if (!PlainClassName(className) || !OpenClassKey(className)) return false;
    const std::string path = ExtensionPackagePath(extension);
    if (path.empty()) return false;
    // A glob's weight is 50 when not given; 60 lets this type win over another that claims the
    // same pattern at the default.
    const std::string glob = "    <glob pattern=\"*." + ExtensionWord(extension) + "\" weight=\"60\"/>\n";
    const bool written = WriteWholeFile(path, MimePackage(kTypePrefix + std::string(className), glob));
    if (written) RebuildMimeDatabase();
    return written;
}

bool SetFileAssociation(const char* className, const char* extension)
{
    if (className) {
        if (!OpenClassKey(className)) {
            ShowMessage2("No such filekind registered:", className);
            return false;
        }
        if (!RegisterExtension(className, extension)) {
            ShowMessage("Can't register file extension");
            return false;
        }
        return true;
    }
    if (OpenClassKey(extension) && DeleteClassKey(extension)) return true;
    ShowMessage("Unregister failed");
    return false;
}

std::string Get3dsFileClass()
{
    if (!OpenClassKey(".3ds")) return {};
    const std::string text = ReadSmallFile(ExtensionPackagePath(".3ds"));
    const std::string marker = std::string("type=\"") + kTypePrefix;
    // From type="application/x-kestrix-vqmfile" this takes what follows the prefix up to the
    // quote, vqmfile; a type without the prefix gives an empty text.
    const size_t start = text.find(marker);
    if (start == std::string::npos) return {};
    const size_t from = start + marker.size();
    const size_t end = text.find('"', from);
    if (end == std::string::npos) return {};
    return text.substr(from, end - from);
}

void RegisterProjectFiles()
{
    // Two packages are written, but update-mime-database runs once. The results are not looked at:
    // the later steps check for the class themselves, and a failed extension has already been
    // reported.
    deferRebuild = true;
    RegisterFileClass();
    RegisterOpenCommand(plat::GetProgramPath().c_str());
    SetFileAssociation(kClassName, ".vqm");
    // Must be cleared first, or the two calls below would only set their flags again.
    deferRebuild = false;
    if (mimeChanged) RebuildMimeDatabase();
    if (desktopChanged) RebuildDesktopDatabase();
}
