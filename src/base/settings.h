// The program's persistent options and the rules by which they are read from and written to
// the store. The store itself is reached in settings_win.cpp; everything here works on the
// values as the store holds them (StoreValue), so the rules are the same wherever they run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tags/audio_file.h"

// Value names of the settings key, in the order they are read and written. Users' registries
// hold these exact names, so they never change.
inline constexpr char kValueShowPath[] = "ShowPath";
inline constexpr char kValueShowStatusBar[] = "ShowStatusBar";
inline constexpr char kValueShowGrid[] = "ShowGrid";
inline constexpr char kValueShowPlayDlg[] = "ShowPlayDlg";
inline constexpr char kValueColorGrid[] = "Color_Grid";
inline constexpr char kValueColorSelect[] = "Color_Select";
inline constexpr char kValueColorText[] = "Color_Text";
inline constexpr char kValueColorTextSel[] = "Color_TextSel";
inline constexpr char kValueSelTextBold[] = "SelText_Bold";
inline constexpr char kValueSelTextItalic[] = "SelText_Italic";
inline constexpr char kValueOpenOnKey[] = "OpenOnKey";
inline constexpr char kValueOpenOnDblClk[] = "OpenOnDblClk";
inline constexpr char kValueFirstRun[] = "FirstRun";
inline constexpr char kValueCmdShow[] = "CmdShow";
inline constexpr char kValueX[] = "x";
inline constexpr char kValueY[] = "y";
inline constexpr char kValueCx[] = "cx";
inline constexpr char kValueCy[] = "cy";
inline constexpr char kValueWidth[] = "Width";
inline constexpr char kValueHeight[] = "Height";
inline constexpr char kValueLanguage[] = "Language";
inline constexpr char kValueVolume[] = "Volume";
inline constexpr char kValuePan[] = "Pan";
inline constexpr char kValueEqOn[] = "EQ_ON";
inline constexpr char kValuePreamp[] = "Preamp";
inline constexpr char kValueEq[] = "EQ";
inline constexpr char kValueColumnsMask[] = "ColumnsMask";

// Value types, numbered as the registry numbers them (REG_SZ, REG_BINARY, REG_DWORD).
const uint32_t kStoreString = 1;
const uint32_t kStoreBinary = 3;
const uint32_t kStoreDword = 4;

const int kDwordSize = 4;
// The column mask buffer: 255 field codes and a terminator.
const int kColumnsMaskSize = 256;
inline constexpr char kDefaultColumnsMask[] = "fiHAT";
// A Favourites entry is a path typed into the path box, in UTF-8 with its terminator.
const int kFavouriteSize = kPathSize;

const uint32_t kShowWindowNormal = 5;  // SW_SHOW
const uint32_t kDefaultColorGrid = 0x808080;
const uint32_t kDefaultColorSelect = 0xFF0000;  // 0x00BBGGRR: blue
// Black: the text of unselected rows sits on pale tints (or on the white window with the
// grid off), where white text could not be read.
const uint32_t kDefaultColorText = 0x000000;
const uint32_t kDefaultVolume = 204;
// Background colours of unselected rows of the owner-drawn list, by row index modulo 10.
const int kRowTintCount = 10;
inline constexpr uint32_t kRowTints[kRowTintCount] = {0xD5D5FF, 0xFFFFD5, 0xFFD5DD, 0xE6FFD5,
                                                      0xEED5FF, 0xD5FFF7, 0xFFE6D5, 0xD5EEFF,
                                                      0xFFD5F7, 0xD5FFDD};

// The sound settings' scale, shared with the player: ten equalizer bands and a
// preamplifier on the equalizer scale (0 the highest boost, 31 neutral, 63 the deepest cut).
const int kEqualizerBands = 10;
// As a stored preamplifier or a preamplifier argument: keep the preamplifier the player has.
const uint8_t kPreampKeep = 255;

// One value as the store holds it: its name, type and every byte of its data.
struct StoreValue {
    std::string name;
    uint32_t type;
    std::vector<uint8_t> data;
};

// The sound settings as stored, before they reach the Player.
struct PlayerSettings {
    uint32_t volume;
    uint32_t pan;  // signed byte, stored sign-extended
    uint32_t equalizerOn;
    uint32_t preamp;  // kPreampKeep: the player keeps its preamplifier
    int hasBands;  // 0: the player keeps its bands
    uint8_t bands[kEqualizerBands];
};

// The persistent options the program reads everywhere (flags count as set when nonzero).
struct Settings {
    uint32_t showPath;  // path row shown
    uint32_t showStatusBar;
    uint32_t showGrid;  // owner-drawn list with tinted rows
    uint32_t showPlayDlg;  // playback panel shown
    uint32_t colorGrid;  // 0x00BBGGRR
    uint32_t colorSelect;
    uint32_t colorText;
    uint32_t colorTextSel;
    uint32_t selTextBold;
    uint32_t selTextItalic;
    uint32_t openOnKey;  // Enter: 0 plays, nonzero opens with the shell
    uint32_t openOnDblClk;  // double click: the same choice
    uint32_t firstRun;  // the About box opens once at the next start
    uint32_t cmdShow;  // show command of the main window at start
    int32_t x, y, cx, cy;  // normal (restored) window rectangle, screen pixels
    int32_t width;  // folder tree width (vertical splitter)
    int32_t height;  // lower band height (horizontal splitter)
    int32_t language;  // kLanguageEnglish or kLanguageRussian
    char columnsMask[kColumnsMaskSize];
    // The sound settings as they stood after loading: what the store held, else the player's
    // own. A run whose plug-ins never loaded stores these back, as its player's setters did
    // nothing.
    PlayerSettings soundAtStart;
};


// What the defaults depend on: the main window in its first, default-sized form.
struct SettingsWindowDefaults {
    int32_t windowLeft, windowTop, windowWidth, windowHeight;
    int32_t clientWidth, clientHeight;
    uint32_t selectedTextColor;  // system colour COLOR_HIGHLIGHTTEXT
};

// Fills settings with the defaults for a store that holds nothing.
void SetSettingsDefaults(Settings* settings, const SettingsWindowDefaults& window);
// The sound settings for a store that holds nothing: volume 204, centre, off, keep, no bands.
PlayerSettings DefaultPlayerSettings();

// The value named name (case-insensitive, as the registry compares), or null.
const StoreValue* FindStoreValue(const std::vector<StoreValue>& values, const char* name);

// Overwrites from the settings key's values each setting the key holds in a usable form; a
// missing or misshaped value leaves what was there (a DWORD of other than 4 bytes, EQ of other
// than 10 bytes, a ColumnsMask of 256 bytes or more, a Language other than 0 or 1).
void ReadSettingsValues(const std::vector<StoreValue>& values, Settings* settings,
                        PlayerSettings* player);
// The Favourites entries in the order the key holds them; an entry too long for the path box
// is left out.
std::vector<std::string> ReadFavourites(const std::vector<StoreValue>& values);

// The settings key's values to write, in table order.
std::vector<StoreValue> SettingsToStore(const Settings& settings, const PlayerSettings& player);
// The Favourites key's values to write: "0", "1", ... in list order, each text with its NUL.
std::vector<StoreValue> FavouritesToStore(const std::vector<std::string>& favourites);

// The program's settings while it runs: loaded once when the main window is created and
// stored once when it closes.
extern Settings g_settings;
