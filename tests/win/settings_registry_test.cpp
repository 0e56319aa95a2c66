// The settings store through the real registry of the test prefix, with real windows standing
// in for the main window, its path box and its file list.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "playback/player.h"
#include "base/messages.h"
#include "base/settings.h"
#include "shell/settings_store_win.h"
#include "tags/text_convert.h"

namespace {

const char kTestRoot[] = "Software\\VelmoraSettingsTest";
const char kProgramKey[] = "Software\\VelmoraSettingsTest\\Velmora 1.2";
const char kSettingsKey[] = "Software\\VelmoraSettingsTest\\Velmora 1.2\\Settings";
const char kFavouritesKey[] = "Software\\VelmoraSettingsTest\\Velmora 1.2\\Favourites";
// A volatile key cannot hold the non-volatile program key: a root that refuses it, as
// HKEY_LOCAL_MACHINE refuses an unelevated user.
const char kRefusingRoot[] = "Software\\VelmoraSettingsTest\\Refusing";

std::vector<std::string> gCalls;
void RecordVolume(In_Module*, int volume) { gCalls.push_back("volume " + std::to_string(volume)); }
void RecordPan(In_Module*, int pan) { gCalls.push_back("pan " + std::to_string(pan)); }
void RecordEq(In_Module*, int on, const uint8_t bands[kEqualizerBands], int preamp) {
    gCalls.push_back("eq " + std::to_string(on) + " " + std::to_string(bands[0]) + " " +
                     std::to_string(preamp));
}
char gInput, gOutput;

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

const wchar_t kWindowClass[] = L"VelmoraSettingsTestWindow";

// A main window as it stands when the settings are read: at 0, 0 in the default size, with a
// path box and a file list.
struct TestWindows {
    HWND main = nullptr;
    SettingsWindows windows{};

    TestWindows() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = PlainProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kWindowClass;
        RegisterClassW(&windowClass);
        main = CreateWindowExW(0, kWindowClass, L"Velmora 1.2", WS_OVERLAPPEDWINDOW, 0, 0,
                               CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        windows.mainWindow = main;
        windows.pathBox = CreateWindowExW(WS_EX_CLIENTEDGE, WC_COMBOBOXW, L"",
                                          WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 0, 0, 0, 200, main,
                                          nullptr, GetModuleHandleW(nullptr), nullptr);
        windows.fileList =
            CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT,
                            0, 0, 0, 0, main, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~TestWindows() { DestroyWindow(main); }

    // The path box's entries in UTF-8.
    std::vector<std::string> Favourites() const {
        std::vector<std::string> entries;
        const LRESULT count = SendMessageW(windows.pathBox, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            wchar_t text[kFavouriteSize] = {};
            SendMessageW(windows.pathBox, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
            entries.push_back(WideToUtf8(text));
        }
        return entries;
    }
    // Appends a UTF-8 entry to the path box.
    void AddFavourite(const char* text) {
        SendMessageW(windows.pathBox, CB_INSERTSTRING, WPARAM(-1),
                     LPARAM(Utf8ToWide(text).c_str()));
    }
};

uint32_t RawDword(HKEY root, const char* name) {
    DWORD value = 0xDEADBEEF;
    DWORD size = sizeof value;
    RegGetValueA(root, kSettingsKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

// Favourites as stored: each value's name and text, in enumeration order.
std::vector<std::string> RawFavourites(HKEY root) {
    std::vector<StoreValue> values;
    ReadStoreKey(root, kFavouritesKey, &values);
    std::vector<std::string> entries;
    for (const StoreValue& value : values) {
        entries.push_back(value.name + "=" + reinterpret_cast<const char*>(value.data.data()));
    }
    return entries;
}

class SettingsRegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitCommonControls();
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kTestRoot);
        RegDeleteTreeA(HKEY_CURRENT_USER, kTestRoot);
        keys = MakeSettingsKeys(kProgramKey, kSettingsKey, kFavouritesKey);
        SetLanguageIndex(kLanguageEnglish);
        CreatePlayer(&player);
        player.input = reinterpret_cast<In_Module*>(&gInput);
        player.output = reinterpret_cast<Out_Module*>(&gOutput);
        player.calls = {RecordVolume, RecordPan, RecordEq};
        gCalls.clear();
    }
    void TearDown() override {
        if (refusing) RegCloseKey(refusing);
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kTestRoot);
        RegDeleteTreeA(HKEY_CURRENT_USER, kTestRoot);
        SetLanguageIndex(kLanguageEnglish);
    }
    HKEY RefusingRoot() {
        if (!refusing) {
            // Its parent made first and non-volatile: the volatile one would make it volatile too,
            // and then the user's keys beside it could not be created either.
            HKEY parent;
            RegCreateKeyExA(HKEY_CURRENT_USER, kTestRoot, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &parent, nullptr);
            RegCloseKey(parent);
            RegCreateKeyExA(HKEY_CURRENT_USER, kRefusingRoot, 0, nullptr, REG_OPTION_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &refusing, nullptr);
        }
        return refusing;
    }

    SettingsKeys keys{};
    Player player{};
    Settings settings{};
    HKEY refusing = nullptr;
};

TEST_F(SettingsRegistryTest, FreshStoreGivesTheDefaults) {
    TestWindows test;
    RECT window, client;
    GetWindowRect(test.main, &window);
    GetClientRect(test.main, &client);
    SetLanguageIndex(kLanguageRussian);

    EXPECT_EQ(1, LoadSettings(keys, test.windows, &settings, &player));
    EXPECT_EQ(1u, settings.firstRun);
    EXPECT_EQ(1u, settings.showPath);
    EXPECT_EQ(1u, settings.showGrid);
    EXPECT_EQ(0u, settings.openOnKey);
    EXPECT_EQ(5u, settings.cmdShow);
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHTTEXT), settings.colorTextSel);
    EXPECT_EQ(window.left, settings.x);
    EXPECT_EQ(window.top, settings.y);
    EXPECT_EQ(window.right - window.left, settings.cx);
    EXPECT_EQ(window.bottom - window.top, settings.cy);
    EXPECT_EQ(client.right / 3, settings.width);
    EXPECT_EQ(client.bottom / 2, settings.height);
    EXPECT_STREQ("fiHAT", settings.columnsMask);
    EXPECT_EQ(kLanguageEnglish, LanguageIndex());
    EXPECT_TRUE(test.Favourites().empty());
    // Nothing stored, so the player keeps its own sound.
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(255, PlayerVolume(player));
    EXPECT_TRUE(GetWindowLongPtrA(test.windows.fileList, GWL_STYLE) & LVS_OWNERDRAWFIXED);
    EXPECT_EQ(COLORREF(0x000000),
              COLORREF(SendMessageA(test.windows.fileList, LVM_GETTEXTCOLOR, 0, 0)));
}

TEST_F(SettingsRegistryTest, RoundTripWithFirstRunClearedAndFavouritesRenumbered) {
    {
        TestWindows test;
        LoadSettings(keys, test.windows, &settings, &player);
        settings.firstRun = 0;  // the About box has been shown
        settings.showGrid = 0;
        settings.openOnDblClk = 1;
        settings.colorText = 0x0000FF;
        settings.width = 250;
        std::strcpy(settings.columnsMask, "TAi");
        SetLanguageIndex(kLanguageRussian);
        const uint8_t bands[kEqualizerBands] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        PlayerSetEqualizer(&player, 1, bands, 20);
        PlayerSetVolume(&player, 99);
        PlayerSetBalance(&player, -30);
        test.AddFavourite("C:\\Music");
        test.AddFavourite("D:\\Jazz");
        test.AddFavourite("E:\\Rock");
        EXPECT_EQ(1, SaveSettings(keys, test.windows, &settings, player));
        EXPECT_EQ((std::vector<std::string>{"0=C:\\Music", "1=D:\\Jazz", "2=E:\\Rock"}),
                  RawFavourites(HKEY_CURRENT_USER));

        SendMessageW(test.windows.pathBox, CB_DELETESTRING, 1, 0);
        EXPECT_EQ(1, SaveSettings(keys, test.windows, &settings, player));
        EXPECT_EQ((std::vector<std::string>{"0=C:\\Music", "1=E:\\Rock"}),
                  RawFavourites(HKEY_CURRENT_USER));
        EXPECT_EQ(0u, RawDword(HKEY_CURRENT_USER, "FirstRun"));
        EXPECT_EQ(uint32_t(-30), RawDword(HKEY_CURRENT_USER, "Pan"));
        // The test runs with the machine's keys writable, as an elevated start would: they
        // are still not written, or every other account would start with these settings.
        HKEY machine;
        EXPECT_NE(ERROR_SUCCESS,
                  RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProgramKey, 0, KEY_READ, &machine));
    }

    SetLanguageIndex(kLanguageEnglish);
    Player next;
    CreatePlayer(&next);
    next.input = player.input;
    next.output = player.output;
    next.calls = player.calls;
    gCalls.clear();
    Settings loaded{};
    TestWindows test;
    LoadSettings(keys, test.windows, &loaded, &next);
    EXPECT_EQ(0u, loaded.firstRun);
    EXPECT_EQ(0u, loaded.showGrid);
    EXPECT_EQ(1u, loaded.openOnDblClk);
    EXPECT_EQ(250, loaded.width);
    EXPECT_STREQ("TAi", loaded.columnsMask);
    EXPECT_EQ(kLanguageRussian, LanguageIndex());
    EXPECT_EQ((std::vector<std::string>{"C:\\Music", "E:\\Rock"}), test.Favourites());
    EXPECT_EQ((std::vector<std::string>{"eq 1 1 20", "volume 99", "pan -30"}), gCalls);
    EXPECT_FALSE(GetWindowLongPtrA(test.windows.fileList, GWL_STYLE) & LVS_OWNERDRAWFIXED);
    EXPECT_EQ(COLORREF(0x0000FF),
              COLORREF(SendMessageA(test.windows.fileList, LVM_GETTEXTCOLOR, 0, 0)));
}

TEST_F(SettingsRegistryTest, OversizedColumnsMaskIsIgnored) {
    TestWindows test;
    LoadSettings(keys, test.windows, &settings, &player);
    settings.showStatusBar = 0;
    std::strcpy(settings.columnsMask, "TA");
    ASSERT_EQ(1, SaveSettings(keys, test.windows, &settings, player));
    const std::string tooLong(256, 'A');
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_CURRENT_USER, kSettingsKey, "ColumnsMask",
                                             REG_SZ, tooLong.c_str(), DWORD(tooLong.size() + 1)));

    Settings loaded{};
    LoadSettings(keys, test.windows, &loaded, &player);
    EXPECT_STREQ("fiHAT", loaded.columnsMask);
    EXPECT_EQ(0u, loaded.showStatusBar);
}

TEST_F(SettingsRegistryTest, MaximisedWindowIsStoredWithItsRestoredRectangle) {
    TestWindows test;
    LoadSettings(keys, test.windows, &settings, &player);
    MoveWindow(test.main, 30, 40, 500, 400, FALSE);
    ShowWindow(test.main, SW_MAXIMIZE);
    ASSERT_TRUE(IsZoomed(test.main));
    ASSERT_EQ(1, SaveSettings(keys, test.windows, &settings, player));

    Settings loaded{};
    LoadSettings(keys, test.windows, &loaded, &player);
    EXPECT_EQ(uint32_t(SW_SHOWMAXIMIZED), loaded.cmdShow);
    EXPECT_EQ(30, loaded.x);
    EXPECT_EQ(40, loaded.y);
    EXPECT_EQ(500, loaded.cx);
    EXPECT_EQ(400, loaded.cy);
}

// Settings and Favourites an administrator put under the machine's keys: the defaults of a user
// who has none, never written; once the user has saved, the user's own are read.
TEST_F(SettingsRegistryTest, TheMachineKeysAreOnlyDefaultsForAUserWithoutSettings) {
    HKEY machineKey;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0,
                                             KEY_SET_VALUE, nullptr, &machineKey, nullptr));
    const DWORD hidden = 0;
    RegSetValueExA(machineKey, "ShowPath", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&hidden),
                   sizeof hidden);
    RegCloseKey(machineKey);
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_LOCAL_MACHINE, kFavouritesKey, "0", REG_SZ,
                                             "C:\\Shared", 10));
    {
        TestWindows test;
        LoadSettings(keys, test.windows, &settings, &player);
        EXPECT_EQ(0u, settings.showPath);
        EXPECT_EQ((std::vector<std::string>{"C:\\Shared"}), test.Favourites());
        settings.showGrid = 0;
        test.AddFavourite("C:\\Mine");
        EXPECT_EQ(1, SaveSettings(keys, test.windows, &settings, player));
    }
    EXPECT_EQ((std::vector<std::string>{"0=C:\\Shared", "1=C:\\Mine"}),
              RawFavourites(HKEY_CURRENT_USER));
    EXPECT_EQ(0u, RawDword(HKEY_CURRENT_USER, "ShowGrid"));
    EXPECT_EQ((std::vector<std::string>{"0=C:\\Shared"}), RawFavourites(HKEY_LOCAL_MACHINE));
    EXPECT_EQ(0xDEADBEEF, RawDword(HKEY_LOCAL_MACHINE, "ShowGrid")) << "the machine's key written";

    // The user's own now, whatever the machine's keys say.
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_CURRENT_USER, kSettingsKey, "ShowPath",
                                             REG_DWORD, "\1\0\0\0", 4));
    Settings loaded{};
    TestWindows fresh;
    LoadSettings(keys, fresh.windows, &loaded, &player);
    EXPECT_EQ(1u, loaded.showPath);
    EXPECT_EQ(0u, loaded.showGrid);
    EXPECT_EQ((std::vector<std::string>{"C:\\Shared", "C:\\Mine"}), fresh.Favourites());
}

// A user key that refuses the program key: nothing is stored, under neither root, even where
// the machine's could be written.
TEST_F(SettingsRegistryTest, NothingIsStoredWhenTheUserKeyRefusesTheProgramKey) {
    TestWindows test;
    SettingsKeys refused = keys;
    refused.userRoot = RefusingRoot();
    ASSERT_NE(nullptr, refused.userRoot);
    LoadSettings(refused, test.windows, &settings, &player);
    test.AddFavourite("C:\\Music");
    EXPECT_EQ(0, SaveSettings(refused, test.windows, &settings, player));
    HKEY key;
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProgramKey, 0, KEY_READ, &key));
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(refused.userRoot, kProgramKey, 0, KEY_READ, &key));
}

// --- texts in any script ---------------------------------------------------------------------
// Runs on a Western (1252) and on a Russian (1251) system.

class UnicodeSettingsStore : public SettingsRegistryTest {};

// A REG_SZ value as the registry holds it, in UTF-16.
std::wstring RawText(HKEY root, const char* path, const wchar_t* name) {
    wchar_t text[kFavouriteSize] = {};
    DWORD size = sizeof text;
    if (RegGetValueW(root, Utf8ToWide(path).c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS)
        return L"(missing)";
    return text;
}

TEST_F(UnicodeSettingsStore, FavouritesInEveryScriptAreStoredAsUtf16AndReadBack) {
    const std::vector<std::string> favourites = {"D:\\Музыка\\Кино", "E:\\音楽\\坂本龍一",
                                                 "F:\\Sigur Rós 🎵", "C:\\Music"};
    {
        TestWindows test;
        LoadSettings(keys, test.windows, &settings, &player);
        for (const std::string& entry : favourites) test.AddFavourite(entry.c_str());
        ASSERT_EQ(1, SaveSettings(keys, test.windows, &settings, player));
    }
    EXPECT_EQ(L"D:\\Музыка\\Кино", RawText(HKEY_CURRENT_USER, kFavouritesKey, L"0"));
    EXPECT_EQ(L"E:\\音楽\\坂本龍一", RawText(HKEY_CURRENT_USER, kFavouritesKey, L"1"));
    EXPECT_EQ(L"F:\\Sigur Rós 🎵", RawText(HKEY_CURRENT_USER, kFavouritesKey, L"2"));
    EXPECT_EQ(L"fiHAT", RawText(HKEY_CURRENT_USER, kSettingsKey, L"ColumnsMask"));

    TestWindows test;
    Settings loaded{};
    LoadSettings(keys, test.windows, &loaded, &player);
    EXPECT_EQ(favourites, test.Favourites());
}

// An older version wrote its Favourites through the ANSI functions, in the system's code page;
// the registry turned them into UTF-16 then, so they read right now.
TEST_F(UnicodeSettingsStore, AFavouriteStoredInTheCodePageReadsRight) {
    const std::wstring folder = GetACP() == 1251 ? L"C:\\Музыка\\Кино" : L"C:\\Musique\\Café";
    char ansi[kFavouriteSize] = {};
    BOOL lost = FALSE;
    ASSERT_GT(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, folder.c_str(), -1, ansi,
                                  sizeof ansi, nullptr, &lost),
              0);
    ASSERT_FALSE(lost) << "the code page holds the folder's name";
    for (const char* path : {kSettingsKey, kFavouritesKey}) {
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0,
                                                 KEY_SET_VALUE, nullptr, &key, nullptr));
        if (path == kFavouritesKey)
            RegSetValueExA(key, "0", 0, REG_SZ, reinterpret_cast<const BYTE*>(ansi),
                           DWORD(strlen(ansi) + 1));
        RegCloseKey(key);
    }
    TestWindows test;
    LoadSettings(keys, test.windows, &settings, &player);
    EXPECT_EQ(std::vector<std::string>{WideToUtf8(folder.c_str())}, test.Favourites());
}

}  // namespace
