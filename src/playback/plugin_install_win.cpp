// Installing the plug-in libraries: the embedded payloads written into the program's own
// folder of the user's local application data, checked, and held until they are loaded. The
// user's profile may be named in any script, so every path goes to the system in its wide form.
// A link (a junction, a symbolic link) standing for the folder or a file would send the
// libraries somewhere else and have another file loaded in their place: neither is followed.
#include "playback/plugin_install.h"

#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/scramble.h"
#include "playback/plugin_payload.h"
#include "playback/plugin_payloads.h"
#include "resources/resource_ids.h"
#include "tags/file_io.h"
#include "tags/text_convert.h"

namespace {

const char kProgramFolder[] = "Velmora";
const WORD kRcDataType = 10;  // RT_RCDATA, the type of the payload resources
const DWORD kChunk = 1 << 16;  // bytes read or written at a time
// A library is written beside its place as "<name>.<process>-<attempt>.new", then renamed.
const char kBesideSuffix[] = ".new";
const int kBesideAttempts = 8;  // names tried when one is taken (left by a killed start)
const wchar_t kGoneSuffix[] = L".gone";  // the empty file renamed over a name to delete it

char g_folder[kPathSize];
std::string g_linkedFolder;  // where InstallPlugins found a link in the folder's place
InstalledPlugin g_installed[kPluginCount];

void ForgetPlugin(InstalledPlugin* plugin) {
    plugin->path[0] = 0;
    plugin->guard = INVALID_HANDLE_VALUE;
    plugin->usable = 0;
}

// A folder or a file in its own right: not a link to one elsewhere.
bool IsOwnEntry(DWORD attributes) { return !(attributes & FILE_ATTRIBUTE_REPARSE_POINT); }

// An entry that is a link (a junction, a symbolic link), not one missing.
bool IsLinked(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool IsOwnFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           IsOwnEntry(attributes);
}

// Opens folder so that no one can delete, rename or replace it while the handle is open, and
// keeps it open when it is a folder of its own, not a link; INVALID_HANDLE_VALUE otherwise.
// Files are still made inside it: the sharing of a folder's handle rules opens of the folder
// itself, not of what it holds. The handle is the link itself when there is one; the path is
// asked too, for a system that opens a link's target whatever the flags say.
HANDLE HoldOwnFolder(const char* folder) {
    const std::wstring wideFolder = Utf8ToWide(folder);
    if (!IsOwnFolder(GetFileAttributesW(wideFolder.c_str()))) return INVALID_HANDLE_VALUE;
    HANDLE handle = CreateFileW(wideFolder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return handle;
    BY_HANDLE_FILE_INFORMATION info = {};
    if (GetFileInformationByHandle(handle, &info) && IsOwnFolder(info.dwFileAttributes))
        return handle;
    CloseHandle(handle);
    return INVALID_HANDLE_VALUE;
}

// Opens path for reading in a way that lets no one else write or delete it, and keeps it open
// when it is a file of its own (a link is opened as itself, never followed) holding exactly
// library's bytes. The Windows loader opens a library sharing read and delete only, so this
// handle does not stand in its way.
HANDLE OpenIfSame(const char* path, const std::vector<uint8_t>& library) {
    HANDLE file = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return file;
    BY_HANDLE_FILE_INFORMATION info = {};
    LARGE_INTEGER size = {};
    bool same = GetFileInformationByHandle(file, &info) && IsOwnEntry(info.dwFileAttributes) &&
                GetFileSizeEx(file, &size) && (uint64_t)size.QuadPart == library.size();
    std::vector<uint8_t> chunk(kChunk);
    for (size_t at = 0; same && at < library.size();) {
        DWORD want = (DWORD)std::min<size_t>(kChunk, library.size() - at), got = 0;
        same = ReadFile(file, chunk.data(), want, &got, nullptr) && got == want &&
               std::memcmp(chunk.data(), library.data() + at, want) == 0;
        at += want;
    }
    if (same) return file;
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
}

enum WriteResult { kWritten, kHeldElsewhere, kWriteFailed };

// Writes library as a new file beside path, under a name of this process's own, and renames
// it over path. The rename replaces the name itself: a link standing there goes, and its
// target is neither written nor deleted (a delete by the name would remove a link's target on
// some systems). A file a running copy holds refuses the rename; so does a folder that takes
// no new file, and the file there is then left to OpenIfSame. Through the engine's file layer,
// whose test hook can fill the disk half way; the new file is deleted when it is not whole.
WriteResult WriteLibrary(const char* path, const std::vector<uint8_t>& library) {
    std::string beside;
    FileHandle file = nullptr;
    for (int attempt = 0; !file && attempt < kBesideAttempts; ++attempt) {
        beside = std::string(path) + "." + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(attempt) + kBesideSuffix;
        file = FileCreateNew(beside.c_str());
    }
    if (!file) return kHeldElsewhere;
    bool whole = true;
    for (size_t at = 0; whole && at < library.size();) {
        const uint32_t want = (uint32_t)std::min<size_t>(kChunk, library.size() - at);
        whole = FileWrite(file, library.data() + at, want) == 1;
        at += want;
    }
    whole = whole && FileFlush(file);
    whole = FileClose(file) && whole;
    const std::wstring wideBeside = Utf8ToWide(beside.c_str());
    if (!whole) {
        DeleteFileW(wideBeside.c_str());
        return kWriteFailed;
    }
    if (MoveFileExW(wideBeside.c_str(), Utf8ToWide(path).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return kWritten;
    DeleteFileW(wideBeside.c_str());
    return kHeldElsewhere;
}

// Deletes the file named path, or the link of that name itself: an empty file of this
// process's own is renamed over the name first, so that no system deletes a link's target in
// its place. Nothing when the folder takes no new file (it would refuse the delete as well).
void DeleteUtf8(const char* path) {
    const std::wstring widePath = Utf8ToWide(path);
    const std::wstring beside =
        widePath + L"." + std::to_wstring(GetCurrentProcessId()) + kGoneSuffix;
    HANDLE empty = CreateFileW(beside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (empty == INVALID_HANDLE_VALUE) return;
    CloseHandle(empty);
    // Refused while a running copy holds the file: the empty file goes, the held one stays.
    if (!MoveFileExW(beside.c_str(), widePath.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(beside.c_str());
        return;
    }
    DeleteFileW(widePath.c_str());
}

// The stored bytes of an embedded library; none when the resource is missing.
PluginPayload ResourcePayload(int id, uint32_t expectedCrc) {
    PluginPayload payload = {nullptr, 0, expectedCrc};
    HMODULE self = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(kRcDataType));
    HGLOBAL loaded = found ? LoadResource(self, found) : nullptr;
    if (loaded) {
        payload.stored = (const uint8_t*)LockResource(loaded);
        payload.size = payload.stored ? SizeofResource(self, found) : 0;
    }
    return payload;
}

}  // namespace

void ReleaseGuards(InstalledPlugin plugins[kPluginCount]) {
    for (int i = 0; i < kPluginCount; ++i) {
        if (plugins[i].guard != INVALID_HANDLE_VALUE) CloseHandle(plugins[i].guard);
        plugins[i].guard = INVALID_HANDLE_VALUE;
    }
}

InstallResult InstallPayloads(const PluginPayload payloads[kPluginCount], const char* folder,
                              const char* const names[kPluginCount],
                              InstalledPlugin out[kPluginCount]) {
    std::vector<uint8_t> libraries[kPluginCount];
    int checked = 1;
    for (int i = 0; i < kPluginCount; ++i) {
        ForgetPlugin(&out[i]);
        if (!UnscramblePayload(payloads[i].stored, payloads[i].size, payloads[i].expectedCrc,
                               &libraries[i]))
            checked = 0;
    }
    // Held until the files are written and held themselves: the folder checked is the folder
    // written into.
    const HANDLE heldFolder = HoldOwnFolder(folder);
    if (heldFolder == INVALID_HANDLE_VALUE) return checked ? kInstallDone : kInstallModified;
    for (int i = 0; i < kPluginCount; ++i) {
        char path[kPathSize];
        if (JoinPath(path, folder, names[i]) && std::strlen(path) < sizeof out[i].path)
            std::strcpy(out[i].path, path);
    }
    InstallResult result = checked ? kInstallDone : kInstallModified;
    for (int i = 0; result == kInstallDone && i < kPluginCount; ++i) {
        if (!out[i].path[0]) continue;  // no room for the path: that side stays unusable
        WriteResult written = WriteLibrary(out[i].path, libraries[i]);
        if (written == kWriteFailed) result = kInstallNotWritten;
        // Written now or held by a running copy: either way, used only as the embedded bytes.
        if (written != kWriteFailed) out[i].guard = OpenIfSame(out[i].path, libraries[i]);
        out[i].usable = out[i].guard != INVALID_HANDLE_VALUE;
    }
    if (result != kInstallDone) {
        ReleaseGuards(out);
        for (int i = kPluginCount - 1; i >= 0; --i) {
            if (out[i].path[0]) DeleteUtf8(out[i].path);
            out[i].usable = 0;
        }
    }
    CloseHandle(heldFolder);
    return result;
}

namespace {

// PluginFolder, and into *linked (when given) the folder's path when a link stands there.
int FolderForPlugins(char* out, size_t size, std::string* linked) {
    wchar_t base[MAX_PATH] = L"";
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                                SHGFP_TYPE_CURRENT, base)))
        return 0;
    char folder[kPathSize];
    if (!JoinPath(folder, WideToUtf8(base).c_str(), kProgramFolder) || std::strlen(folder) >= size)
        return 0;
    const std::wstring wideFolder = Utf8ToWide(folder);
    CreateDirectoryW(wideFolder.c_str(), nullptr);
    // A link's own attributes: a junction or a symbolic link in the folder's place is refused,
    // so nothing is written, loaded or deleted through it.
    if (!IsOwnFolder(GetFileAttributesW(wideFolder.c_str()))) {
        if (linked && IsLinked(GetFileAttributesW(wideFolder.c_str()))) *linked = folder;
        return 0;
    }
    std::strcpy(out, folder);
    return 1;
}

}  // namespace

int PluginFolder(char* out, size_t size) { return FolderForPlugins(out, size, nullptr); }

InstallResult InstallPlugins() {
    for (InstalledPlugin& plugin : g_installed) ForgetPlugin(&plugin);
    const PluginPayload payloads[kPluginCount] = {
        ResourcePayload(IDR_PLUGIN_INPUT, kInputPayloadCrc),
        ResourcePayload(IDR_PLUGIN_OUTPUT, kOutputPayloadCrc)};
    const char* const names[kPluginCount] = {InputPluginFileName(), OutputPluginFileName()};
    g_linkedFolder.clear();
    if (FolderForPlugins(g_folder, sizeof g_folder, &g_linkedFolder))
        return InstallPayloads(payloads, g_folder, names, g_installed);
    // Nowhere to write: the program runs without playback, but a modified payload still
    // stops it.
    g_folder[0] = 0;
    std::vector<uint8_t> library;
    for (const PluginPayload& payload : payloads)
        if (!UnscramblePayload(payload.stored, payload.size, payload.expectedCrc, &library))
            return kInstallModified;
    return kInstallDone;
}

InstalledPlugin* InstalledPlugins() { return g_installed; }

const char* InstalledFolder() { return g_folder; }

const char* LinkedPluginFolder() { return g_linkedFolder.c_str(); }

void RemovePluginFiles() {
    ReleaseGuards(g_installed);
    for (InstalledPlugin& plugin : g_installed) {
        if (plugin.path[0]) DeleteUtf8(plugin.path);
        ForgetPlugin(&plugin);
    }
    // Only when empty: another running copy may still hold its libraries there.
    if (g_folder[0]) RemoveDirectoryW(Utf8ToWide(g_folder).c_str());
}
