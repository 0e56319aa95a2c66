// The Sound setup dialog. It works on the Player directly: while "Real time" is ticked every
// change reaches the Player at once; otherwise only OK applies, and Cancel (or turning real time
// off) puts back what the Player held when the dialog opened.
#include "playback/sound_setup.h"

#include <commctrl.h>

#include "base/messages.h"
#include "playback/plugin_host.h"
#include "playback/sound_values.h"
#include "resources/resource_ids.h"
#include "tags/text_convert.h"

namespace {

struct SoundSetup {
    HWND dialog;
    HWND volume, balance, preamp, value, presets;
    int realTime;
    // The Player's sound when the dialog opened.
    uint8_t volumeAtOpen;
    int8_t balanceAtOpen;
    int onAtOpen;
    uint8_t bandsAtOpen[kEqualizerBands];
    uint8_t preampAtOpen;
};
SoundSetup g_sound;

HWND Band(int k) { return GetDlgItem(g_sound.dialog, IDC_SND_BAND_FIRST + k); }
int Position(HWND slider) { return (int)SendMessageW(slider, TBM_GETPOS, 0, 0); }
int EqualizerBox() { return IsDlgButtonChecked(g_sound.dialog, IDC_SND_EQ_ON) == BST_CHECKED; }

void SetSlider(HWND slider, int minimum, int maximum, int position) {
    SendMessageW(slider, TBM_SETRANGEMIN, FALSE, minimum);
    SendMessageW(slider, TBM_SETRANGEMAX, FALSE, maximum);
    SendMessageW(slider, TBM_SETPOS, TRUE, position);
}

void BandPositions(uint8_t bands[kEqualizerBands]) {
    for (int k = 0; k < kEqualizerBands; ++k) bands[k] = (uint8_t)Position(Band(k));
}

// Every slider and the "On" box to the Player.
void ApplyAll() {
    PlayerSetVolume(&g_player, (uint8_t)(kVolumeTop - Position(g_sound.volume)));
    PlayerSetBalance(&g_player, (int8_t)Position(g_sound.balance));
    uint8_t bands[kEqualizerBands];
    BandPositions(bands);
    PlayerSetEqualizer(&g_player, EqualizerBox(), bands, (uint8_t)Position(g_sound.preamp));
}

// The Player's sound back as it was when the dialog opened.
void Restore() {
    PlayerSetVolume(&g_player, g_sound.volumeAtOpen);
    PlayerSetBalance(&g_player, g_sound.balanceAtOpen);
    PlayerSetEqualizer(&g_player, g_sound.onAtOpen, g_sound.bandsAtOpen, g_sound.preampAtOpen);
}

void ShowValue(SoundSlider slider, int position) {
    char text[kSoundValueTextSize];
    SoundValueText(slider, position, text, sizeof text);
    SetWindowTextW(g_sound.value, Utf8ToWide(text).c_str());
}

BOOL OnInitDialog(HWND dialog) {
    g_sound = SoundSetup{};
    g_sound.dialog = dialog;
    g_sound.volume = GetDlgItem(dialog, IDC_SND_VOLUME);
    g_sound.balance = GetDlgItem(dialog, IDC_SND_BALANCE);
    g_sound.preamp = GetDlgItem(dialog, IDC_SND_PREAMP);
    g_sound.value = GetDlgItem(dialog, IDC_SND_VALUE);
    g_sound.presets = GetDlgItem(dialog, IDC_SND_PRESETS);

    g_sound.volumeAtOpen = PlayerVolume(g_player);
    g_sound.balanceAtOpen = PlayerBalance(g_player);
    PlayerEqualizer(g_player, &g_sound.onAtOpen, g_sound.bandsAtOpen, &g_sound.preampAtOpen);

    SetSlider(g_sound.volume, 0, kVolumeTop, kVolumeTop - g_sound.volumeAtOpen);
    SetSlider(g_sound.balance, -kBalanceSide, kBalanceSide, g_sound.balanceAtOpen);
    SetSlider(g_sound.preamp, 0, kEqualizerMax, g_sound.preampAtOpen);
    for (int k = 0; k < kEqualizerBands; ++k)
        SetSlider(Band(k), 0, kEqualizerMax, g_sound.bandsAtOpen[k]);
    CheckDlgButton(dialog, IDC_SND_EQ_ON, g_sound.onAtOpen ? BST_CHECKED : BST_UNCHECKED);

    EnableWindow(g_sound.presets, TRUE);
    for (int i = 0; i < kEqualizerPresetCount; ++i) {
        LRESULT item = SendMessageW(g_sound.presets, CB_ADDSTRING, 0,
                                    (LPARAM)Utf8ToWide(kEqualizerPresets[i].name).c_str());
        if (item >= 0) SendMessageW(g_sound.presets, CB_SETITEMDATA, (WPARAM)item, i);
    }
    SendMessageW(g_sound.presets, CB_SETCURSEL, 0, 0);
    return TRUE;
}

// The chosen preset's bands onto the band sliders (found through the item's table index).
void OnPresetChosen() {
    LRESULT item = SendMessageW(g_sound.presets, CB_GETCURSEL, 0, 0);
    if (item < 0) return;
    LRESULT index = SendMessageW(g_sound.presets, CB_GETITEMDATA, (WPARAM)item, 0);
    if (index < 0 || index >= kEqualizerPresetCount) return;
    for (int k = 0; k < kEqualizerBands; ++k)
        SendMessageW(Band(k), TBM_SETPOS, TRUE, kEqualizerPresets[index].bands[k]);
    if (g_sound.realTime) ApplyAll();
}

void OnCommand(HWND dialog, int id, UINT code) {
    switch (id) {
        case IDOK:
            ApplyAll();
            DestroyWindow(dialog);
            return;
        case IDCANCEL:
            Restore();
            DestroyWindow(dialog);
            return;
        case IDC_SND_EQ_ON:
            if (code == BN_CLICKED && g_sound.realTime)
                PlayerSetEqualizer(&g_player, EqualizerBox(), nullptr, kPreampKeep);
            return;
        case IDC_SND_PRESETS:
            if (code == CBN_SELCHANGE) OnPresetChosen();
            return;
        case IDC_SND_REAL_TIME:
            if (code != BN_CLICKED) return;
            g_sound.realTime = IsDlgButtonChecked(dialog, IDC_SND_REAL_TIME) == BST_CHECKED;
            if (g_sound.realTime) ApplyAll();
            else Restore();
            return;
    }
}

// A slider moved: its value into the value text and, in real time, into the Player.
void OnScroll(HWND slider, UINT code) {
    if (code != TB_THUMBTRACK && code != TB_ENDTRACK) return;
    const int p = Position(slider);
    const int id = GetDlgCtrlID(slider);
    if (id == IDC_SND_VOLUME) {
        ShowValue(kVolumeSlider, p);
        if (g_sound.realTime) PlayerSetVolume(&g_player, (uint8_t)(kVolumeTop - p));
    } else if (id == IDC_SND_BALANCE) {
        ShowValue(kBalanceSlider, p);
        if (g_sound.realTime) PlayerSetBalance(&g_player, (int8_t)p);
    } else if (id == IDC_SND_PREAMP) {
        ShowValue(kLevelSlider, p);
        if (g_sound.realTime) PlayerSetEqualizer(&g_player, EqualizerBox(), nullptr, (uint8_t)p);
    } else if (id >= IDC_SND_BAND_FIRST && id <= IDC_SND_BAND_LAST) {
        ShowValue(kLevelSlider, p);
        if (!g_sound.realTime) return;
        uint8_t bands[kEqualizerBands];
        PlayerEqualizer(g_player, nullptr, bands, nullptr);
        bands[id - IDC_SND_BAND_FIRST] = (uint8_t)p;
        PlayerSetEqualizer(&g_player, EqualizerBox(), bands, kPreampKeep);
    }
}

INT_PTR CALLBACK SoundSetupProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: return OnInitDialog(dialog);
        case WM_COMMAND: OnCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
        case WM_HSCROLL:
        case WM_VSCROLL: OnScroll((HWND)lParam, LOWORD(wParam)); return TRUE;
        case WM_DESTROY: g_sound = SoundSetup{}; return FALSE;
    }
    return FALSE;
}

}  // namespace

HWND ShowSoundSetup(HWND owner) {
    if (g_sound.dialog) {
        SetForegroundWindow(g_sound.dialog);
        BringWindowToTop(g_sound.dialog);
        return g_sound.dialog;
    }
    const HINSTANCE instance = (HINSTANCE)GetWindowLongPtrW(owner, GWLP_HINSTANCE);
    return CreateDialogParamW(instance, MAKEINTRESOURCEW(ResourceNumber(IDD_SOUND_SETUP)), owner,
                              SoundSetupProc, 0);
}

HWND SoundSetupWindow() { return g_sound.dialog; }
