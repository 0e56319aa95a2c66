// Installing the plug-in libraries: the embedded payloads written into the program's own
// folder of the user's local application data, checked, and held until they are loaded. The
// user's profile may be named in any script, so every path goes to the system in its wide form.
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
#include "tags/text_convert.h"

namespace {

const char kProgramFolder[] = "Velmora";
const WORD kRcDataType = 10;  // RT_RCDATA, the type of the payload resources
const DWORD kReadChunk = 1 << 16;

char g_folder[kPathSize];
InstalledPlugin g_installed[kPluginCount];

void ForgetPlugin(InstalledPlugin* plugin) {
    plugin->path[0] = 0;
    plugin->guard = INVALID_HANDLE_VALUE;
    plugin->usable = 0;
}

// Opens path for reading in a way that lets no one else write or delete it, and keeps it open
// when its bytes are exactly library's. The Windows loader opens a library sharing read and
// delete only, so this handle does not stand in its way.
HANDLE OpenIfSame(const char* path, const std::vector<uint8_t>& library) {
    HANDLE file = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return file;
    LARGE_INTEGER size = {};
    bool same = GetFileSizeEx(file, &size) && (uint64_t)size.QuadPart == library.size();
    std::vector<uint8_t> chunk(kReadChunk);
    for (size_t at = 0; same && at < library.size();) {
        DWORD want = (DWORD)std::min<size_t>(kReadChunk, library.size() - at), got = 0;
        same = ReadFile(file, chunk.data(), want, &got, nullptr) && got == want &&
               std::memcmp(chunk.data(), library.data() + at, want) == 0;
        at += want;
    }
    if (same) return file;
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
}

enum WriteResult { kWritten, kHeldElsewhere, kWriteFailed };

// Writes library as a new file at path, shared for reading only while it is written.
WriteResult WriteLibrary(const char* path, const std::vector<uint8_t>& library) {
    const std::wstring widePath = Utf8ToWide(path);
    DeleteFileW(widePath.c_str());
    HANDLE file = CreateFileW(widePath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return kHeldElsewhere;
    size_t at = 0;
    while (at < library.size()) {
        DWORD want = (DWORD)std::min<size_t>(kReadChunk, library.size() - at), wrote = 0;
        if (!WriteFile(file, library.data() + at, want, &wrote, nullptr) || wrote == 0) break;
        at += wrote;
    }
    bool whole = at == library.size() && SetEndOfFile(file) && FlushFileBuffers(file);
    CloseHandle(file);
    return whole ? kWritten : kWriteFailed;
}

void DeleteUtf8(const char* path) { DeleteFileW(Utf8ToWide(path).c_str()); }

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

int InstallPayloads(const PluginPayload payloads[kPluginCount], const char* folder,
                    const char* const names[kPluginCount], InstalledPlugin out[kPluginCount]) {
    std::vector<uint8_t> libraries[kPluginCount];
    int checked = 1;
    for (int i = 0; i < kPluginCount; ++i) {
        ForgetPlugin(&out[i]);
        char path[kPathSize];
        if (JoinPath(path, folder, names[i]) && std::strlen(path) < sizeof out[i].path)
            std::strcpy(out[i].path, path);
        if (!UnscramblePayload(payloads[i].stored, payloads[i].size, payloads[i].expectedCrc,
                               &libraries[i]))
            checked = 0;
    }
    int whole = checked;
    for (int i = 0; whole && i < kPluginCount; ++i) {
        if (!out[i].path[0]) continue;  // no room for the path: that side stays unusable
        WriteResult result = WriteLibrary(out[i].path, libraries[i]);
        if (result == kWriteFailed) whole = 0;
        // Written now or held by a running copy: either way, used only as the embedded bytes.
        if (result != kWriteFailed) out[i].guard = OpenIfSame(out[i].path, libraries[i]);
        out[i].usable = out[i].guard != INVALID_HANDLE_VALUE;
    }
    if (whole) return 1;
    ReleaseGuards(out);
    for (int i = kPluginCount - 1; i >= 0; --i) {
        if (out[i].path[0]) DeleteUtf8(out[i].path);
        out[i].usable = 0;
    }
    return 0;
}

int PluginFolder(char* out, size_t size) {
    wchar_t base[MAX_PATH] = L"";
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                                SHGFP_TYPE_CURRENT, base)))
        return 0;
    char folder[kPathSize];
    if (!JoinPath(folder, WideToUtf8(base).c_str(), kProgramFolder) || std::strlen(folder) >= size)
        return 0;
    const std::wstring wideFolder = Utf8ToWide(folder);
    CreateDirectoryW(wideFolder.c_str(), nullptr);
    DWORD attributes = GetFileAttributesW(wideFolder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
    std::strcpy(out, folder);
    return 1;
}

int InstallPlugins() {
    for (InstalledPlugin& plugin : g_installed) ForgetPlugin(&plugin);
    const PluginPayload payloads[kPluginCount] = {
        ResourcePayload(IDR_PLUGIN_INPUT, kInputPayloadCrc),
        ResourcePayload(IDR_PLUGIN_OUTPUT, kOutputPayloadCrc)};
    const char* const names[kPluginCount] = {InputPluginFileName(), OutputPluginFileName()};
    if (PluginFolder(g_folder, sizeof g_folder))
        return InstallPayloads(payloads, g_folder, names, g_installed);
    // Nowhere to write: the program runs without playback, but a modified payload still
    // stops it.
    g_folder[0] = 0;
    std::vector<uint8_t> library;
    for (const PluginPayload& payload : payloads)
        if (!UnscramblePayload(payload.stored, payload.size, payload.expectedCrc, &library))
            return 0;
    return 1;
}

InstalledPlugin* InstalledPlugins() { return g_installed; }

void RemovePluginFiles() {
    ReleaseGuards(g_installed);
    for (InstalledPlugin& plugin : g_installed) {
        if (plugin.path[0]) DeleteUtf8(plugin.path);
        ForgetPlugin(&plugin);
    }
    // Only when empty: another running copy may still hold its libraries there.
    if (g_folder[0]) RemoveDirectoryW(Utf8ToWide(g_folder).c_str());
}
