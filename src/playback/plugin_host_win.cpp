// The plug-in host: the Player's calls into the published records of the two libraries that
// plugin_install.h wrote. Paths are handed to the input library in UTF-8 (plugin_records.h), and
// the libraries are loaded by their full paths, their own imports from the system folder.
#include "playback/plugin_host.h"

#include "base/library_search.h"
#include "plugin_api/plugin_records.h"
#include "resources/resource_ids.h"
#include "tags/text_convert.h"

// The Player's bands go to the input record's EQSet as they are, and each has its slider in the
// Sound setup dialog.
static_assert(kPluginEqualizerBands == kEqualizerBands, "EQSet takes the Player's bands");
static_assert(IDC_SND_BAND_COUNT == kEqualizerBands, "one slider for every band");
static_assert(IDC_SND_BAND_LAST - IDC_SND_BAND_FIRST + 1 == IDC_SND_BAND_COUNT,
              "the band sliders are numbered in one run");

Player g_player;

namespace {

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

}  // namespace

void StartPlayer(HWND mainWindow) {
    CreatePlayer(&g_player);
    g_player.calls = {CallSetVolume, CallSetPan, CallEqSet};
    PlayerSetMainWindow(&g_player, mainWindow);
    InstalledPlugin* installed = InstalledPlugins();
    if (installed[0].usable) PlayerLoadInput(&g_player, installed[0].path);
    if (installed[1].usable) PlayerLoadOutput(&g_player, installed[1].path);
    ReleaseGuards(installed);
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
    HMODULE library = LoadLibraryAt(path);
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
    CallEqSet(input, player->equalizerOn, player->bands, player->preamp);
    if (player->output) {
        input->SetVolume(player->volume);
        input->SetPan(player->balance);
    }
    return 1;
}

int PlayerLoadOutput(Player* player, const char* path) {
    PlayerUnloadOutput(player);
    HMODULE library = LoadLibraryAt(path);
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

int PlayerPlay(Player* player, const char* path, int* inputResult) {
    if (!PlayerBothLoaded(*player)) return 0;
    char file[kPathSize];
    CopyUtf8(file, sizeof file, path);
    const int result = Input(*player)->Play(file);
    if (inputResult) *inputResult = result;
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
    Input(*player)->Stop();
    Output(*player)->Close();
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
    CopyUtf8(file, sizeof file, path);
    Input(player)->GetFileInfo(file, nullptr, lengthMs);
    return 1;
}

int TakeFileLengthCall(const Player& player, FileLengthCall* call) {
    *call = FileLengthCall{};
    if (!PlayerBothLoaded(player) || !Input(player)->GetFileInfo) return 0;
    HMODULE library = nullptr;
    // A reference of the call's own to the library the routine lives in.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            (LPCWSTR)(void*)Input(player)->GetFileInfo, &library))
        return 0;
    call->getFileInfo = Input(player)->GetFileInfo;
    call->library = library;
    return 1;
}

int CallFileLength(const FileLengthCall& call, const char* path) {
    if (!call.getFileInfo || !path) return 0;
    char file[kPathSize];
    CopyUtf8(file, sizeof file, path);
    int lengthMs = 0;
    call.getFileInfo(file, nullptr, &lengthMs);
    return lengthMs;
}

void ReleaseFileLengthCall(FileLengthCall* call) {
    if (call->library) FreeLibrary(call->library);
    *call = FileLengthCall{};
}
