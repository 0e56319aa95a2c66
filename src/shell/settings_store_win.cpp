#include "shell/settings_store_win.h"

#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/messages.h"
#include "tags/text_convert.h"

static_assert(kStoreString == REG_SZ && kStoreBinary == REG_BINARY && kStoreDword == REG_DWORD,
              "store types are the registry's");

namespace {

int KeyExists(HKEY root, const char* path) {
    HKEY key;
    if (RegOpenKeyExW(root, Utf8ToWide(path).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    RegCloseKey(key);
    return 1;
}

// Creates (or opens) path under root for writing; null when the root refuses.
HKEY CreateKeyForWriting(HKEY root, const char* path) {
    HKEY key;
    if (RegCreateKeyExW(root, Utf8ToWide(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return nullptr;
    }
    return key;
}

// The store's texts are UTF-8 with their NUL; the registry holds them as UTF-16 strings, so a
// text in any script is kept whatever the system's code page. An entry an ANSI writer stored
// reads right too: the registry turned it into UTF-16 when it was written.
std::vector<uint8_t> StoredText(const std::vector<uint8_t>& utf8) {
    size_t length = 0;
    while (length < utf8.size() && utf8[length] != 0) ++length;
    const std::wstring wide = Utf8ToWide(std::string(utf8.begin(), utf8.begin() + length));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(wide.c_str());
    return std::vector<uint8_t>(bytes, bytes + (wide.size() + 1) * sizeof(wchar_t));
}

std::vector<uint8_t> TextOfStored(const uint8_t* data, DWORD size) {
    std::vector<wchar_t> units(size / sizeof(wchar_t) + 1, 0);
    memcpy(units.data(), data, (size / sizeof(wchar_t)) * sizeof(wchar_t));
    const std::string text = WideToUtf8(units.data());
    return std::vector<uint8_t>(text.c_str(), text.c_str() + text.size() + 1);
}

void WriteValues(HKEY key, const std::vector<StoreValue>& values) {
    for (const StoreValue& value : values) {
        const std::vector<uint8_t> data =
            value.type == kStoreString ? StoredText(value.data) : value.data;
        RegSetValueExW(key, Utf8ToWide(value.name).c_str(), 0, value.type, data.data(),
                       DWORD(data.size()));
    }
}

SettingsWindowDefaults WindowDefaults(HWND window) {
    SettingsWindowDefaults defaults{};
    // The highlight text colour rather than the tooltip text colour: selected rows sit on a
    // strong blue, where black text can hardly be read.
    defaults.selectedTextColor = GetSysColor(COLOR_HIGHLIGHTTEXT);
    RECT rect;
    if (window && GetWindowRect(window, &rect)) {
        defaults.windowLeft = rect.left;
        defaults.windowTop = rect.top;
        defaults.windowWidth = rect.right - rect.left;
        defaults.windowHeight = rect.bottom - rect.top;
    }
    if (window && GetClientRect(window, &rect)) {
        defaults.clientWidth = rect.right;
        defaults.clientHeight = rect.bottom;
    }
    return defaults;
}

// The normal (restored) rectangle in screen pixels. The placement gives it in workspace
// coordinates, which are offset by a taskbar at the left or top; the window is put back with
// screen coordinates, and without this it would creep by the taskbar's size at every start.
RECT NormalRectOnScreen(HWND window, const WINDOWPLACEMENT& placement) {
    RECT rect = placement.rcNormalPosition;
    if (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) return rect;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
        OffsetRect(&rect, monitor.rcWork.left - monitor.rcMonitor.left,
                   monitor.rcWork.top - monitor.rcMonitor.top);
    }
    return rect;
}

std::vector<std::string> FavouritesOf(HWND pathBox) {
    std::vector<std::string> favourites;
    const LRESULT count = SendMessageW(pathBox, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(pathBox, CB_GETLBTEXTLEN, WPARAM(i), 0);
        if (length < 0) continue;
        std::vector<wchar_t> text(size_t(length) + 1, 0);
        SendMessageW(pathBox, CB_GETLBTEXT, WPARAM(i), LPARAM(text.data()));
        favourites.push_back(WideToUtf8(text.data()));
    }
    return favourites;
}

}  // namespace

SettingsKeys MakeSettingsKeys(const char* programKey, const char* settingsKey,
                              const char* favouritesKey) {
    return {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, programKey, settingsKey, favouritesKey};
}

HKEY SettingsLoadRoot(const SettingsKeys& keys) {
    return KeyExists(keys.userRoot, keys.settingsKey) ? keys.userRoot : keys.machineRoot;
}

int StoredLanguage(const SettingsKeys& keys) {
    std::vector<StoreValue> values;
    Settings stored{};
    PlayerSettings sound = DefaultPlayerSettings();
    if (ReadStoreKey(SettingsLoadRoot(keys), keys.settingsKey, &values))
        ReadSettingsValues(values, &stored, &sound);
    return (int)stored.language;
}

int ReadStoreKey(HKEY root, const char* path, std::vector<StoreValue>* values) {
    values->clear();
    HKEY key;
    if (RegOpenKeyExW(root, Utf8ToWide(path).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    DWORD maxName = 0, maxData = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName,
                     &maxData, nullptr, nullptr);
    std::vector<wchar_t> name(maxName + 1);
    std::vector<uint8_t> data(maxData + sizeof(wchar_t));
    for (DWORD index = 0;; ++index) {
        DWORD nameSize = DWORD(name.size());
        DWORD dataSize = DWORD(data.size());
        DWORD type = 0;
        if (RegEnumValueW(key, index, name.data(), &nameSize, nullptr, &type, data.data(),
                          &dataSize) != ERROR_SUCCESS) {
            break;
        }
        values->push_back({WideToUtf8(name.data(), nameSize), type,
                           type == kStoreString
                               ? TextOfStored(data.data(), dataSize)
                               : std::vector<uint8_t>(data.begin(), data.begin() + dataSize)});
    }
    RegCloseKey(key);
    return 1;
}

int LoadSettings(const SettingsKeys& keys, const SettingsWindows& windows, Settings* settings,
                 Player* player) {
    SetSettingsDefaults(settings, WindowDefaults(windows.mainWindow));
    settings->soundAtStart = PlayerSettingsOf(*player);
    const HKEY root = SettingsLoadRoot(keys);
    std::vector<StoreValue> values;
    // Without the settings key (a first start) the player keeps its own sound and the
    // Favourites stay empty.
    if (ReadStoreKey(root, keys.settingsKey, &values)) {
        PlayerSettings sound = DefaultPlayerSettings();
        ReadSettingsValues(values, settings, &sound);
        ApplyPlayerSettings(player, sound);
        // Bands the store did not hold are the player's, which applying them kept.
        if (!sound.hasBands) PlayerEqualizer(*player, nullptr, sound.bands, nullptr);
        sound.hasBands = 1;
        settings->soundAtStart = sound;
        std::vector<StoreValue> favouriteValues;
        ReadStoreKey(root, keys.favouritesKey, &favouriteValues);
        if (windows.pathBox) {
            for (const std::string& entry : ReadFavourites(favouriteValues)) {
                // Appended whatever the box's style, so the list keeps the stored order.
                SendMessageW(windows.pathBox, CB_INSERTSTRING, WPARAM(-1),
                             LPARAM(Utf8ToWide(entry).c_str()));
            }
        }
    }
    if (windows.fileList) {
        LONG_PTR style = GetWindowLongPtrW(windows.fileList, GWL_STYLE);
        style = settings->showGrid ? (style | LVS_OWNERDRAWFIXED)
                                   : (style & ~LONG_PTR(LVS_OWNERDRAWFIXED));
        SetWindowLongPtrW(windows.fileList, GWL_STYLE, style);
        SendMessageW(windows.fileList, LVM_SETTEXTCOLOR, 0, LPARAM(COLORREF(settings->colorText)));
    }
    SetLanguageIndex(settings->language);
    return 1;
}

int SaveSettings(const SettingsKeys& keys, const SettingsWindows& windows, Settings* settings,
                 const Player& player) {
    if (windows.mainWindow) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        if (GetWindowPlacement(windows.mainWindow, &placement)) {
            const RECT rect = NormalRectOnScreen(windows.mainWindow, placement);
            settings->x = rect.left;
            settings->y = rect.top;
            settings->cx = rect.right - rect.left;
            settings->cy = rect.bottom - rect.top;
            settings->cmdShow = placement.showCmd;
        }
    }
    settings->language = LanguageIndex();

    // The machine's keys, defaults for a user without settings, are never written.
    const HKEY root = keys.userRoot;
    HKEY program = CreateKeyForWriting(root, keys.programKey);
    if (!program) return 0;
    RegCloseKey(program);

    // A settings key that refuses writing still leaves the Favourites to be stored.
    if (HKEY key = CreateKeyForWriting(root, keys.settingsKey)) {
        // Without both plug-ins the player's setters did nothing: its values are not the user's.
        const PlayerSettings sound =
            PlayerBothLoaded(player) ? PlayerSettingsOf(player) : settings->soundAtStart;
        WriteValues(key, SettingsToStore(*settings, sound));
        RegCloseKey(key);
    }

    // Rewritten from scratch, so the stored entries are numbered from "0" without gaps.
    RegDeleteKeyW(root, Utf8ToWide(keys.favouritesKey).c_str());
    HKEY favourites = CreateKeyForWriting(root, keys.favouritesKey);
    if (!favourites) return 1;
    if (windows.pathBox) WriteValues(favourites, FavouritesToStore(FavouritesOf(windows.pathBox)));
    RegCloseKey(favourites);
    return 1;
}
