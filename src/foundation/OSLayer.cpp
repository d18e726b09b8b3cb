/*
 * Turns a system version record into a kind number, a name and a display text, and owns the one
 * container that gives the program its OS services. Choosing a name goes through SetOSName, which
 * rebuilds the text as well. OS() gives null until CreateOSContainer has run and again after
 * DestroyOSContainer.
 */
#include "foundation/OSLayer.h"

#include "foundation/KeyState.h"
#include "foundation/LinuxOS.h"
#include "foundation/Messages.h"
#include "foundation/OSWindowObject.h"

#include <cstdio>

OSWindowObject* theMainWindow = nullptr;
KeyStateFlags theKeyState;

plat::Window* MainWindowHandle() { return theMainWindow ? theMainWindow->GetHwnd() : nullptr; }

// One default record, to match the initial monitorCount of 1.
OSinfo::OSinfo() { monitors.resize(1); }

// Name "Windows 7", service pack "Service Pack 1" and numbers 6, 1, 7601 give "Windows 7 Service
// Pack 1 (6.1) build 7601". An empty name drops the service pack too.
void OSinfo::BuildVersionText()
{
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, " (%d.%d) build %d", majorVersion, minorVersion, buildNumber);
    versionText = osName;
    if (!osName.empty() && !servicePack.empty()) versionText += " " + servicePack;
    versionText += numbers;
}

void OSinfo::SetOSName(const char* name)
{
    osName = name ? name : "";
    BuildVersionText();
}

void OSinfo::ApplyWindowsVersion(const WindowsVersionRecord& r)
{
    // Stored before a name is chosen, because SetOSName builds the text from these fields at once.
    majorVersion = r.major;
    minorVersion = r.minor;
    buildNumber = r.build;
    platformId = r.platformId;
    servicePack = r.servicePack;
    isNT = false;
    switch (r.platformId) {
    case 0:
        osKind = 1;
        SetOSName("Win32s");
        break;
    case 1:
        if (r.major == 4) {
            if (r.minor == 0) {
                osKind = 2;
                SetOSName("Windows 95");
            } else if (r.minor == 10) {
                osKind = 3;
                // The size test keeps index 1 in range; " A" selects the SE name, "A" alone does
                // not.
                SetOSName(r.servicePack.size() >= 2 && r.servicePack[1] == 'A' ? "Windows 98 SE" : "Windows 98");
            } else if (r.minor == 90) {
                osKind = 3;
                SetOSName("Windows ME");
            } else {
                osKind = 3;
                SetOSName("Windows 98 <Unknown>");
            }
        } else if (r.major >= 5) {
            osKind = 3;
            SetOSName("Windows 98");
        }
        break;
    case 2:
        isNT = true;
        if (r.major == 4) {
            osKind = 4;
            SetOSName("Windows NT");
        } else if (r.major == 5) {
            // Kinds are coarser than names here: minor 0 and 2 both give kind 5, so only the name
            // or minorVersion tells them apart.
            switch (r.minor) {
            case 0: osKind = 5; SetOSName("Windows 2000"); break;
            case 1: osKind = 6; SetOSName("Windows XP"); break;
            case 2: osKind = 5; SetOSName("Windows Server 2003"); break;
            default: osKind = 5; SetOSName("Windows 2000 <Unknown>"); break;
            }
        } else if (r.major == 6) {
            switch (r.minor) {
            case 0: osKind = 7; SetOSName("Windows Vista"); break;
            case 1: osKind = 8; SetOSName("Windows 7"); break;
            case 2: osKind = 9; SetOSName("Windows 8"); break;
            case 3: osKind = 10; SetOSName("Windows 8.1"); break;
            default:
                osKind = 1;
                SetOSName("Windows <Unknown>");
                ShowMessagef("Unknown OS: dwMajorVersion=6, dwMinorVersion=%d.", r.minor);
                break;
            }
        } else if (r.major == 10) {
            osKind = 11;
            SetOSName("Windows 10");
        } else {
            osKind = 1;
            SetOSName("Windows NT <Unknown>");
        }
        break;
    default:
        break;
    }
}

OScontainer::OScontainer(std::unique_ptr<OSinfo> i, std::unique_ptr<OSutils> u, std::unique_ptr<OScriticalSection> l)
    : info(std::move(i)), utils(std::move(u)), lock(std::move(l))
{
}

namespace {
std::unique_ptr<OScontainer>& Container()
{
    // Constructed on the first call, so OS() can be used during static initialization too.
    static std::unique_ptr<OScontainer> container;
    return container;
}
} // namespace

OScontainer* OS() { return Container().get(); }

OScontainer* CreateOSContainer()
{
    // The new container is complete before the assignment deletes the old one, which leaves
    // pointers from earlier OS() calls dangling.
    Container() = std::make_unique<OScontainer>(std::make_unique<LinuxInfo>(), std::make_unique<LinuxUtils>(),
                                                std::make_unique<LinuxCriticalSection>());
    return Container().get();
}

void DestroyOSContainer() { Container().reset(); }
