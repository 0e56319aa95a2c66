// The plug-in host: the embedded libraries written into the program's own folder of the user's
// local application data, checked and held until they are loaded, and the Player's calls into
// the published records.
#include "playback/plugin_host.h"

#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/scramble.h"
#include "base/paths.h"
#include "playback/plugin_payloads.h"
#include "playback/plugin_payload.h"
#include "plugin_api/plugin_records.h"
#include "resources/resource_ids.h"

// The Player's bands go to the input record's EQSet as they are, and each has its slider in the
// Sound setup dialog.
static_assert(kPluginEqualizerBands == kEqualizerBands, "EQSet takes the Player's bands");
static_assert(IDC_SND_BAND_COUNT == kEqualizerBands, "one slider for every band");
static_assert(IDC_SND_BAND_LAST - IDC_SND_BAND_FIRST + 1 == IDC_SND_BAND_COUNT,
              "the band sliders are numbered in one run");

Player g_player;

namespace {

const char kProgramFolder[] = "Velmora";
const DWORD kReadChunk = 1 << 16;

char g_folder[MAX_PATH];
InstalledPlugin g_installed[kPluginCount];

// --- installing --------------------------------------------------------------------------

void ForgetPlugin(InstalledPlugin* plugin) {
    plugin->path[0] = 0;
    plugin->guard = INVALID_HANDLE_VALUE;
    plugin->usable = 0;
}

// Opens path for reading in a way that lets no one else write or delete it, and keeps it open
// when its bytes are exactly library's. The Windows loader opens a library sharing read and
// delete only, so this handle does not stand in its way.
HANDLE OpenIfSame(const char* path, const std::vector<uint8_t>& library) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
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
    DeleteFileA(path);
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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

// The stored bytes of an embedded library; none when the resource is missing.
PluginPayload ResourcePayload(int id, uint32_t expectedCrc) {
    PluginPayload payload = {nullptr, 0, expectedCrc};
    HMODULE self = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(self, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(10));  // RT_RCDATA
    HGLOBAL loaded = found ? LoadResource(self, found) : nullptr;
    if (loaded) {
        payload.stored = (const uint8_t*)LockResource(loaded);
        payload.size = payload.stored ? SizeofResource(self, found) : 0;
    }
    return payload;
}

// --- calls into the records ------------------------------------------------------------------

In_Module* Input(const Player& player) { return player.input; }
Out_Module* Output(const Player& player) { return player.output; }

void CallSetVolume(In_Module* input, int volume) { input->SetVolume(volume); }
void CallSetPan(In_Module* input, int pan) { input->SetPan(pan); }
void CallEqSet(In_Module* input, int on, const uint8_t bands[kEqualizerBands], int preamp) {
    char values[kPluginEqualizerBands];
    for (int i = 0; i < kPluginEqualizerBands; ++i) values[i] = (char)bands[i];
    input->EQSet(on, values, preamp);
}

// What the host offers the input record in place of visualisation, sound processing and the
// info display: nothing.
void NoSaVsaInit(int, int) {}
void NoSaVsaDeInit() {}
void NoPcmData(void*, int, int, int) {}
int NoMode() { return 0; }
void NoSaAdd(void*, int, int) {}
int NoVsaMode(int*, int*) { return 0; }
void NoVsaAdd(void*, int) {}
void NoVsaInfo(int, int) {}
int NoDsp() { return 0; }
int NoDspSamples(short*, int, int, int, int) { return 0; }
void NoInfo(int, int, int, int) {}

void FillHostRoutines(In_Module* input) {
    input->SAVSAInit = NoSaVsaInit;
    input->SAVSADeInit = NoSaVsaDeInit;
    input->SAAddPCMData = NoPcmData;
    input->SAGetMode = NoMode;
    input->SAAdd = NoSaAdd;
    input->VSAAddPCMData = NoPcmData;
    input->VSAGetMode = NoVsaMode;
    input->VSAAdd = NoVsaAdd;
    input->VSASetInfo = NoVsaInfo;
    input->dsp_isactive = NoDsp;
    input->dsp_dosamples = NoDspSamples;
    input->SetInfo = NoInfo;
}

void EqualizerToInput(const Player& player) {
    char values[kPluginEqualizerBands];
    for (int i = 0; i < kPluginEqualizerBands; ++i) values[i] = (char)player.bands[i];
    player.input->EQSet(player.equalizerOn, values, player.preamp);
}

}  // namespace

// --- installing ----------------------------------------------------------------------------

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
        if (out[i].path[0]) DeleteFileA(out[i].path);
        out[i].usable = 0;
    }
    return 0;
}

int PluginFolder(char* out, size_t size) {
    char base[MAX_PATH] = "";
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                                SHGFP_TYPE_CURRENT, base)))
        return 0;
    char folder[kPathSize];
    if (!JoinPath(folder, base, kProgramFolder) || std::strlen(folder) >= size) return 0;
    CreateDirectoryA(folder, nullptr);
    DWORD attributes = GetFileAttributesA(folder);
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

void RemovePluginFiles() {
    ReleaseGuards(g_installed);
    for (InstalledPlugin& plugin : g_installed) {
        if (plugin.path[0]) DeleteFileA(plugin.path);
        ForgetPlugin(&plugin);
    }
    // Only when empty: another running copy may still hold its libraries there.
    if (g_folder[0]) RemoveDirectoryA(g_folder);
}

void StartPlayer(HWND mainWindow) {
    CreatePlayer(&g_player);
    g_player.calls = {CallSetVolume, CallSetPan, CallEqSet};
    PlayerSetMainWindow(&g_player, mainWindow);
    if (g_installed[0].usable) PlayerLoadInput(&g_player, g_installed[0].path);
    if (g_installed[1].usable) PlayerLoadOutput(&g_player, g_installed[1].path);
    ReleaseGuards(g_installed);
}

void ShutDownPlayer() { PlayerShutDown(&g_player); }

// --- the Player's operations ---------------------------------------------------------------

int PlayerSetMainWindow(Player* player, HWND window) {
    player->mainWindow = window;
    if (player->input) player->input->hMainWindow = window;
    if (player->output) player->output->hMainWindow = window;
    return 1;
}

int PlayerLoadInput(Player* player, const char* path) {
    PlayerUnloadInput(player);
    HMODULE library = LoadLibraryA(path);
    if (!library) return 0;
    player->inputLibrary = library;
    auto getter = (InModuleGetter)(void*)GetProcAddress(library, kInModuleExport);
    In_Module* input = getter ? getter() : nullptr;
    if (!input) {
        PlayerUnloadInput(player);
        return 0;
    }
    player->input = input;
    input->hDllInstance = library;
    input->hMainWindow = (HWND)player->mainWindow;
    input->outMod = player->output;
    FillHostRoutines(input);
    input->Init();
    EqualizerToInput(*player);
    if (player->output) {
        input->SetVolume(player->volume);
        input->SetPan(player->balance);
    }
    return 1;
}

int PlayerLoadOutput(Player* player, const char* path) {
    PlayerUnloadOutput(player);
    HMODULE library = LoadLibraryA(path);
    if (!library) return 0;
    player->outputLibrary = library;
    auto getter = (OutModuleGetter)(void*)GetProcAddress(library, kOutModuleExport);
    Out_Module* output = getter ? getter() : nullptr;
    if (!output) {
        PlayerUnloadOutput(player);
        return 0;
    }
    player->output = output;
    output->hMainWindow = (HWND)player->mainWindow;
    output->hDllInstance = library;
    output->Init();
    output->SetPan(player->balance);
    output->SetVolume(player->volume);
    if (player->input) player->input->outMod = output;
    return 1;
}

int PlayerUnloadInput(Player* player) {
    if (player->input) {
        PlayerStop(player);
        player->input->Quit();
        player->input = nullptr;
    }
    if (player->inputLibrary) FreeLibrary((HMODULE)player->inputLibrary);
    player->inputLibrary = nullptr;
    return 1;
}

int PlayerUnloadOutput(Player* player) {
    if (player->output) {
        PlayerStop(player);
        player->output->Quit();
        player->output = nullptr;
        // The decoder must not reach a record whose library is gone.
        if (player->input) player->input->outMod = nullptr;
    }
    if (player->outputLibrary) FreeLibrary((HMODULE)player->outputLibrary);
    player->outputLibrary = nullptr;
    return 1;
}

int PlayerShutDown(Player* player) {
    PlayerStop(player);
    PlayerUnloadInput(player);
    PlayerUnloadOutput(player);
    return 1;
}

int PlayerPlay(Player* player, const char* path) {
    if (!PlayerBothLoaded(*player)) return 0;
    char file[kPathSize];
    lstrcpynA(file, path, sizeof file);
    Input(*player)->Play(file);
    return 1;
}

int PlayerPause(Player* player) {
    if (!PlayerBothLoaded(*player)) return 0;
    Input(*player)->Pause();
    return 1;
}

int PlayerResume(Player* player) {
    if (!PlayerBothLoaded(*player)) return 0;
    Input(*player)->UnPause();
    return 1;
}

int PlayerIsPaused(const Player& player) {
    return PlayerBothLoaded(player) ? Input(player)->IsPaused() : 0;
}

int PlayerStop(Player* player) {
    if (!PlayerBothLoaded(*player)) return 0;
    if (Output(*player)->IsPlaying()) {
        Input(*player)->Stop();
        Output(*player)->Close();
    }
    return 1;
}

int PlayerIsPlaying(const Player& player) {
    return PlayerBothLoaded(player) ? Output(player)->IsPlaying() : 0;
}

int PlayerLength(const Player& player) {
    return PlayerBothLoaded(player) ? Input(player)->GetLength() : 0;
}

int PlayerPosition(const Player& player) {
    return PlayerBothLoaded(player) ? Input(player)->GetOutputTime() : 0;
}

int PlayerSeek(Player* player, int ms) {
    if (!PlayerBothLoaded(*player)) return 0;
    Input(*player)->SetOutputTime(ms);
    return 1;
}

int PlayerFileLength(const Player& player, const char* path, int* lengthMs) {
    if (!PlayerBothLoaded(player) || !path) return 0;
    char file[kPathSize];
    lstrcpynA(file, path, sizeof file);
    Input(player)->GetFileInfo(file, nullptr, lengthMs);
    return 1;
}
