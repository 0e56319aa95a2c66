// The Windows release as a user meets it, in a Wine prefix of its own (tests/release/
// run_release_test makes it fresh): the x86-64 setup program run silently, the installed
// program started on a folder and closed, the uninstaller, and the program from the zip.
// Everything the test starts runs as a separate process, found and closed from outside.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/scramble.h"
#include "resources/resource_ids.h"
#include "resources/version.h"
#include "test_support.h"

namespace {

const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Velmora";
const DWORD kSetupTimeout = 60000;
const DWORD kWindowTimeout = 30000;
const DWORD kCloseTimeout = 20000;
const DWORD kExitCodeTimedOut = 0xDEAD;
const int kStartAttempts = 5;  // a start refused while a fresh prefix settles
const DWORD kStartRetryMs = 1000;

std::string ProgramFiles() {
    char path[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, path);
    return path;
}

std::string InstallDir() { return ProgramFiles() + "\\Velmora"; }

std::string ShortcutPath() {
    char path[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, 0, path);
    return std::string(path) + "\\Velmora.lnk";
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Starts a command line; the caller closes both handles. In a prefix made moments ago Wine now
// and then refuses a start with an internal error while it is still setting the prefix up;
// such a start is tried again after a pause.
bool Start(const std::string& commandLine, PROCESS_INFORMATION* process) {
    STARTUPINFOA startup = {sizeof(startup)};
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    for (int attempt = 1;; attempt++) {
        if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           &startup, process))
            return true;
        if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == kStartAttempts) return false;
        Sleep(kStartRetryMs);
    }
}

// Waits for the process to end (it is ended when it takes too long); its exit code.
DWORD Finish(PROCESS_INFORMATION* process, DWORD timeout) {
    DWORD code = kExitCodeTimedOut;
    if (WaitForSingleObject(process->hProcess, timeout) == WAIT_OBJECT_0)
        GetExitCodeProcess(process->hProcess, &code);
    else TerminateProcess(process->hProcess, kExitCodeTimedOut);
    CloseHandle(process->hThread);
    CloseHandle(process->hProcess);
    return code;
}

DWORD RunToEnd(const std::string& commandLine, DWORD timeout) {
    PROCESS_INFORMATION process = {};
    if (!Start(commandLine, &process)) return GetLastError();
    return Finish(&process, timeout);
}

// The NSIS uninstaller copies itself into the temporary folder, starts the copy and ends at once;
// the copy does the work. Waits for every child the ended process left running.
void WaitForChildrenOf(DWORD parent, DWORD timeout) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    PROCESSENTRY32 entry = {sizeof(entry)};
    std::vector<HANDLE> children;
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
        if (entry.th32ParentProcessID != parent) continue;
        HANDLE child = OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID);
        if (child) children.push_back(child);
    }
    CloseHandle(snapshot);
    for (HANDLE child : children) {
        EXPECT_EQ(WaitForSingleObject(child, timeout), WAIT_OBJECT_0) << "the uninstaller hangs";
        CloseHandle(child);
    }
}

struct WindowSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK MatchMainWindow(HWND hwnd, LPARAM lParam) {
    WindowSearch* search = (WindowSearch*)lParam;
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    char cls[256] = "";
    GetClassNameA(hwnd, cls, sizeof cls);
    if (owner != search->processId || strcmp(cls, MainClassName()) || !IsWindowVisible(hwnd))
        return TRUE;
    search->found = hwnd;
    return FALSE;
}

// The visible main window of the process (found by the program's own class), or nullptr.
HWND WaitForMainWindow(const PROCESS_INFORMATION& process) {
    for (DWORD waited = 0; waited < kWindowTimeout; waited += 100) {
        WindowSearch search = {process.dwProcessId, nullptr};
        EnumWindows(MatchMainWindow, (LPARAM)&search);
        if (search.found) return search.found;
        if (WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0) return nullptr;
    }
    return nullptr;
}

std::string WindowText(HWND hwnd) {
    char text[kPathSize] = "";
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof text, (LPARAM)text, SMTO_ABORTIFHUNG, 5000,
                        &ignored);
    return text;
}

// What the started program shows: the path box's text and the number of list rows.
struct Shown {
    std::string path;
    int rows;
};

Shown WhatItShows(HWND main) {
    HWND pathBox = FindWindowExA(main, nullptr, "ComboBox", nullptr);
    HWND pathEdit = pathBox ? FindWindowExA(pathBox, nullptr, "Edit", nullptr) : nullptr;
    DWORD_PTR rows = 0;
    SendMessageTimeoutA(GetDlgItem(main, IDC_FILE_LIST), LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG,
                        5000, &rows);
    return {pathEdit ? WindowText(pathEdit) : "(no path box)", (int)rows};
}

// Starts the program, waits for its main window, reads what it shows, closes it as the close
// box does and checks that it ended by itself with exit code 0.
Shown StartAndClose(const std::string& commandLine) {
    Shown shown = {"(no window)", -1};
    PROCESS_INFORMATION process = {};
    if (!Start(commandLine, &process)) {
        ADD_FAILURE() << "cannot start " << commandLine;
        return shown;
    }
    HWND main = WaitForMainWindow(process);
    if (main) {
        shown = WhatItShows(main);
        PostMessageA(main, WM_CLOSE, 0, 0);
    }
    EXPECT_NE(main, nullptr) << "no main window from " << commandLine;
    EXPECT_EQ(Finish(&process, main ? kCloseTimeout : 0), 0u) << commandLine;
    return shown;
}

// Keys as the 64-bit program and setup see them.
bool KeyExists(HKEY root, const char* path) {
    HKEY key;
    if (RegOpenKeyExA(root, path, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// A value of a key under HKEY_LOCAL_MACHINE into out; false when it is missing.
bool RegValue(const char* path, const char* name, DWORD type, void* out, DWORD size) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
        ERROR_SUCCESS)
        return false;
    DWORD found = 0;
    LONG result = RegQueryValueExA(key, name, nullptr, &found, (BYTE*)out, &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && found == type;
}

std::string RegText(const char* path, const char* name) {
    char text[kPathSize] = "";
    if (!RegValue(path, name, REG_SZ, text, sizeof text - 1)) return "(missing)";
    return text;
}

DWORD RegNumber(const char* path, const char* name) {
    DWORD value = 0;
    return RegValue(path, name, REG_DWORD, &value, sizeof value) ? value : 0;
}

long long FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return ((long long)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

std::string ShortcutTarget(const std::string& link) {
    char target[MAX_PATH] = "";
    IShellLinkA* shell = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                (void**)&shell)))
        return "(no shell link object)";
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shell->QueryInterface(IID_IPersistFile, (void**)&file))) {
        std::wstring wide(link.begin(), link.end());
        if (SUCCEEDED(file->Load(wide.c_str(), STGM_READ)))
            shell->GetPath(target, MAX_PATH, nullptr, 0);
        file->Release();
    }
    shell->Release();
    return target;
}

std::string VersionText(const std::vector<char>& info, const char* name) {
    char* value = nullptr;
    UINT length = 0;
    std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(info.data(), query.c_str(), (void**)&value, &length) || !value)
        return "(missing)";
    return value;
}

class ReleaseTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        UnscrambleHiddenStrings();
        CoInitialize(nullptr);
    }
    // Runs the uninstaller as the list of installed programs does, and waits until it is done.
    static void Uninstall(const std::string& options) {
        std::string quiet = RegText(kUninstallKey, "QuietUninstallString");
        PROCESS_INFORMATION process = {};
        ASSERT_TRUE(Start(quiet + options, &process)) << quiet;
        DWORD id = process.dwProcessId;
        EXPECT_EQ(Finish(&process, kSetupTimeout), 0u);
        WaitForChildrenOf(id, kSetupTimeout);
    }
};

TEST_F(ReleaseTest, SilentSetupInstallsAProgramThatStartsOnAFolderAndUninstallsCleanly) {
    const std::string dir = InstallDir();
    const std::string exe = dir + "\\velmora.exe";
    ASSERT_FALSE(Exists(dir)) << "the prefix is not fresh";
    ASSERT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));

    ASSERT_EQ(RunToEnd("\"" VELMORA_SETUP_FILE "\" /S", kSetupTimeout), 0u);
    for (const char* name : {"velmora.exe", "README.txt", "uninstall.exe"})
        EXPECT_TRUE(Exists(dir + "\\" + name)) << name;
    EXPECT_EQ(_stricmp(ShortcutTarget(ShortcutPath()).c_str(), exe.c_str()), 0)
        << ShortcutTarget(ShortcutPath());

    // The entry in the list of installed programs.
    EXPECT_EQ(RegText(kUninstallKey, "DisplayName"), VELMORA_PRODUCT_NAME);
    EXPECT_EQ(RegText(kUninstallKey, "DisplayVersion"), VELMORA_VERSION);
    EXPECT_EQ(RegText(kUninstallKey, "Publisher"), VELMORA_PUBLISHER);
    EXPECT_EQ(RegText(kUninstallKey, "DisplayIcon"), exe + ",0");
    EXPECT_EQ(RegText(kUninstallKey, "UninstallString"), "\"" + dir + "\\uninstall.exe\"");
    EXPECT_EQ(RegText(kUninstallKey, "QuietUninstallString"), "\"" + dir + "\\uninstall.exe\" /S");
    long long bytes =
        FileSize(exe) + FileSize(dir + "\\README.txt") + FileSize(dir + "\\uninstall.exe");
    EXPECT_NEAR((double)RegNumber(kUninstallKey, "EstimatedSize"), (double)(bytes / 1024), 4.0);

    // The installed program's version resource.
    DWORD handle = 0;
    std::vector<char> info(GetFileVersionInfoSizeA(exe.c_str(), &handle));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoA(exe.c_str(), 0, (DWORD)info.size(), info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", (void**)&fixed, &length));
    EXPECT_EQ(fixed->dwProductVersionMS,
              (DWORD)MAKELONG(VELMORA_VERSION_MINOR, VELMORA_VERSION_MAJOR));
    EXPECT_EQ(fixed->dwFileVersionMS,
              (DWORD)MAKELONG(VELMORA_VERSION_MINOR, VELMORA_VERSION_MAJOR));
    EXPECT_EQ(VersionText(info, "ProductName"), VELMORA_PRODUCT_NAME);
    EXPECT_EQ(VersionText(info, "ProductVersion"), VELMORA_VERSION);
    EXPECT_EQ(VersionText(info, "FileDescription"), VELMORA_DESCRIPTION);
    EXPECT_EQ(VersionText(info, "CompanyName"), VELMORA_PUBLISHER);

    // The installed program, given a folder as a shortcut passes it (quoted, here with a
    // trailing backslash), shows that folder's files.
    vt::TempDir music;
    CreateDirectoryA(music.Path("Album One").c_str(), nullptr);
    for (const char* name : {"01.mp3", "02.mp3", "03.mp2"})
        vt::WriteBytes(music.Path("Album One\\") + name, vt::MpegFrames(vt::kMp3Header128, 2));
    Shown shown = StartAndClose("\"" + exe + "\" \"" + music.Path("Album One") + "\\\"");
    EXPECT_EQ(shown.path, music.Path("Album One"));
    EXPECT_EQ(shown.rows, 3);
    // Closing stored its settings, the user's own, which the uninstaller keeps unless asked.
    // The installer runs elevated, and the machine's key stays untouched all the same.
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, ProgramKeyPath()));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, ProgramKeyPath()));

    Uninstall("");
    EXPECT_FALSE(Exists(dir));
    EXPECT_FALSE(Exists(ShortcutPath()));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, ProgramKeyPath()));
}

TEST_F(ReleaseTest, UninstallerRemovesTheSettingsOnlyWhenAsked) {
    ASSERT_EQ(RunToEnd("\"" VELMORA_SETUP_FILE "\" /S", kSetupTimeout), 0u);
    // Settings under both roots: the user's, and machine-wide defaults an administrator put.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(root, SettingsKeyPath(), 0, nullptr, 0,
                                  KEY_WRITE | KEY_WOW64_64KEY, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    Uninstall(" /REMOVESETTINGS");
    EXPECT_FALSE(Exists(InstallDir()));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, ProgramKeyPath()));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, ProgramKeyPath()));
}

TEST_F(ReleaseTest, ProgramFromTheZipStartsOnTheFirstFixedDisk) {
    Shown shown = StartAndClose("\"" VELMORA_PORTABLE_DIR "\\velmora.exe\"");
    EXPECT_EQ(shown.path.size(), 3u) << shown.path;  // a drive root such as C:\ .
    EXPECT_EQ(GetDriveTypeA(shown.path.c_str()), (UINT)DRIVE_FIXED) << shown.path;
}

}  // namespace
