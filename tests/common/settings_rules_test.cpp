// The settings' defaults and the rules by which stored values are taken or refused, over
// values as the registry would hand them over.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "playback/player.h"
#include "base/messages.h"
#include "base/settings.h"

namespace {

const SettingsWindowDefaults kWindow = {10, 20, 800, 600, 1001, 601, 0x123456};

StoreValue Dword(const char* name, uint32_t value) {
    return {name,
            kStoreDword,
            {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)}};
}

StoreValue Bytes(const char* name, uint32_t type, std::vector<uint8_t> data) {
    return {name, type, std::move(data)};
}

StoreValue Text(const char* name, const std::string& text, bool withNul = true) {
    StoreValue value{name, kStoreString, std::vector<uint8_t>(text.begin(), text.end())};
    if (withNul) value.data.push_back(0);
    return value;
}

Settings Defaults() {
    Settings settings;
    SetSettingsDefaults(&settings, kWindow);
    return settings;
}

TEST(SettingsRules, DefaultsOfAFreshStore) {
    const Settings s = Defaults();
    EXPECT_EQ(1u, s.showPath);
    EXPECT_EQ(1u, s.showStatusBar);
    EXPECT_EQ(1u, s.showGrid);
    EXPECT_EQ(1u, s.showPlayDlg);
    EXPECT_EQ(0x808080u, s.colorGrid);
    EXPECT_EQ(0xFF0000u, s.colorSelect);
    EXPECT_EQ(0x000000u, s.colorText);  // readable on the tints and on the white window
    EXPECT_EQ(0x123456u, s.colorTextSel);
    EXPECT_EQ(0u, s.selTextBold);
    EXPECT_EQ(0u, s.selTextItalic);
    EXPECT_EQ(0u, s.openOnKey);
    EXPECT_EQ(0u, s.openOnDblClk);
    EXPECT_EQ(1u, s.firstRun);
    EXPECT_EQ(5u, s.cmdShow);
    EXPECT_EQ(10, s.x);
    EXPECT_EQ(20, s.y);
    EXPECT_EQ(800, s.cx);
    EXPECT_EQ(600, s.cy);
    EXPECT_EQ(333, s.width);  // 1001 / 3, truncated
    EXPECT_EQ(300, s.height);  // 601 / 2
    EXPECT_EQ(kLanguageEnglish, s.language);
    EXPECT_STREQ("fiHAT", s.columnsMask);

    const PlayerSettings p = DefaultPlayerSettings();
    EXPECT_EQ(204u, p.volume);
    EXPECT_EQ(0u, p.pan);
    EXPECT_EQ(0u, p.equalizerOn);
    EXPECT_EQ(255u, p.preamp);
    EXPECT_EQ(0, p.hasBands);
}

struct ReadCase {
    const char* what;
    StoreValue stored;
    std::function<long long(const Settings&, const PlayerSettings&)> field;
    long long expected;
};

TEST(SettingsRules, EachStoredValueIsTakenOrRefused) {
    const auto showGrid = [](const Settings& s, const PlayerSettings&) { return s.showGrid; };
    const auto colorSelect = [](const Settings& s, const PlayerSettings&) { return s.colorSelect; };
    const auto x = [](const Settings& s, const PlayerSettings&) { return s.x; };
    const auto language = [](const Settings& s, const PlayerSettings&) { return s.language; };
    const auto cmdShow = [](const Settings& s, const PlayerSettings&) { return s.cmdShow; };
    const auto volume = [](const Settings&, const PlayerSettings& p) { return p.volume; };
    const auto pan = [](const Settings&, const PlayerSettings& p) { return p.pan; };
    const auto preamp = [](const Settings&, const PlayerSettings& p) { return p.preamp; };
    const auto hasBands = [](const Settings&, const PlayerSettings& p) { return p.hasBands; };
    const auto band9 = [](const Settings&, const PlayerSettings& p) { return p.bands[9]; };

    const ReadCase cases[] = {
        {"a cleared flag", Dword("ShowGrid", 0), showGrid, 0},
        {"names compare without case", Dword("showgrid", 0), showGrid, 0},
        {"a colour", Dword("Color_Select", 0x00FF00), colorSelect, 0x00FF00},
        {"8 bytes do not fit", Bytes("Color_Select", 11, {1, 2, 3, 4, 5, 6, 7, 8}), colorSelect,
         0xFF0000},
        {"2 bytes would mix with the default", Bytes("Color_Select", kStoreBinary, {0, 0}),
         colorSelect, 0xFF0000},
        {"the type is not looked at", Text("CmdShow", "abc"), cmdShow, 0x00636261},
        {"a window left of the screen", Dword("x", uint32_t(-8)), x, -8},
        {"Russian", Dword("Language", 1), language, kLanguageRussian},
        {"an unknown language", Dword("Language", 2), language, kLanguageEnglish},
        {"volume", Dword("Volume", 17), volume, 17},
        {"balance as stored", Dword("Pan", uint32_t(-100)), pan, 0xFFFFFF9C},
        {"preamplifier", Dword("Preamp", 40), preamp, 40},
        {"ten bands", Bytes("EQ", kStoreBinary, {0, 1, 2, 3, 4, 5, 6, 7, 8, 63}), band9, 63},
        {"ten bands are taken", Bytes("EQ", kStoreBinary, {0, 1, 2, 3, 4, 5, 6, 7, 8, 63}),
         hasBands, 1},
        {"nine bands are not", Bytes("EQ", kStoreBinary, {0, 1, 2, 3, 4, 5, 6, 7, 8}), hasBands, 0},
        {"eleven bands are not", Bytes("EQ", kStoreBinary, std::vector<uint8_t>(11, 5)), hasBands,
         0},
    };
    for (const ReadCase& c : cases) {
        Settings settings = Defaults();
        PlayerSettings player = DefaultPlayerSettings();
        ReadSettingsValues({c.stored}, &settings, &player);
        EXPECT_EQ(c.expected, c.field(settings, player)) << c.what;
    }
}

TEST(SettingsRules, ColumnsMaskFitsIn255Characters) {
    const std::string longest(255, 'A');
    struct MaskCase {
        StoreValue stored;
        std::string expected;
    } cases[] = {
        {Text("ColumnsMask", "iT"), "iT"},
        {Text("ColumnsMask", ""), ""},
        {Text("ColumnsMask", longest), longest},
        {Text("ColumnsMask", std::string(256, 'A')), "fiHAT"},
        {Text("ColumnsMask", std::string(256, 'A'), false), "fiHAT"},
        {Text("ColumnsMask", std::string(300, 'A')), "fiHAT"},
        {Text("ColumnsMask", "Ai", false), "Ai"},
    };
    for (const MaskCase& c : cases) {
        Settings settings = Defaults();
        PlayerSettings player = DefaultPlayerSettings();
        ReadSettingsValues({c.stored}, &settings, &player);
        EXPECT_EQ(c.expected, settings.columnsMask) << c.stored.data.size() << " bytes";
    }
}

TEST(SettingsRules, WrittenValuesReadBackUnchanged) {
    Settings written = Defaults();
    written.showPath = 0;
    written.colorTextSel = 0xABCDEF;
    written.selTextItalic = 1;
    written.cmdShow = 3;
    written.x = -4;
    written.cy = 777;
    written.height = 123;
    written.language = kLanguageRussian;
    std::strcpy(written.columnsMask, "TAy");
    PlayerSettings sound = DefaultPlayerSettings();
    sound.volume = 90;
    sound.pan = uint32_t(-127);
    sound.equalizerOn = 1;
    sound.preamp = 12;
    sound.hasBands = 1;
    for (int i = 0; i < kEqualizerBands; ++i) sound.bands[i] = uint8_t(i * 6);

    Settings read = Defaults();
    PlayerSettings readSound = DefaultPlayerSettings();
    ReadSettingsValues(SettingsToStore(written, sound), &read, &readSound);
    EXPECT_EQ(0, std::memcmp(&written, &read, sizeof read));
    EXPECT_EQ(90u, readSound.volume);
    EXPECT_EQ(uint32_t(-127), readSound.pan);
    EXPECT_EQ(1u, readSound.equalizerOn);
    EXPECT_EQ(12u, readSound.preamp);
    EXPECT_EQ(1, readSound.hasBands);
    EXPECT_EQ(0, std::memcmp(sound.bands, readSound.bands, kEqualizerBands));
}

// Users' registries hold these names and types; the order is the one they are written in.
TEST(SettingsRules, StoredNamesTypesAndOrder) {
    const char* const names[] = {"ShowPath",
                                 "ShowStatusBar",
                                 "ShowGrid",
                                 "ShowPlayDlg",
                                 "Color_Grid",
                                 "Color_Select",
                                 "Color_Text",
                                 "Color_TextSel",
                                 "SelText_Bold",
                                 "SelText_Italic",
                                 "OpenOnKey",
                                 "OpenOnDblClk",
                                 "FirstRun",
                                 "CmdShow",
                                 "x",
                                 "y",
                                 "cx",
                                 "cy",
                                 "Width",
                                 "Height",
                                 "Language",
                                 "Volume",
                                 "Pan",
                                 "EQ_ON",
                                 "Preamp",
                                 "EQ",
                                 "ColumnsMask"};
    PlayerSettings sound = DefaultPlayerSettings();
    sound.pan = uint32_t(-5);
    const std::vector<StoreValue> values = SettingsToStore(Defaults(), sound);
    ASSERT_EQ(std::size(names), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(names[i], values[i].name);
        const uint32_t type = i < 25 ? kStoreDword : i == 25 ? kStoreBinary : kStoreString;
        EXPECT_EQ(type, values[i].type) << names[i];
    }
    EXPECT_EQ((std::vector<uint8_t>{0xFB, 0xFF, 0xFF, 0xFF}), FindStoreValue(values, "Pan")->data);
    EXPECT_EQ(10u, FindStoreValue(values, "EQ")->data.size());
    EXPECT_EQ((std::vector<uint8_t>{'f', 'i', 'H', 'A', 'T', 0}),
              FindStoreValue(values, "ColumnsMask")->data);
}

TEST(SettingsRules, FavouritesNumberedFromZeroInListOrder) {
    const std::vector<StoreValue> values = FavouritesToStore({"C:\\Music", "D:\\", "E:\\Rock"});
    ASSERT_EQ(3u, values.size());
    EXPECT_EQ("0", values[0].name);
    EXPECT_EQ("1", values[1].name);
    EXPECT_EQ("2", values[2].name);
    EXPECT_EQ(kStoreString, values[2].type);
    EXPECT_EQ((std::vector<uint8_t>{'D', ':', '\\', 0}), values[1].data);
}

// An entry is a path of up to kFavouriteSize - 1 bytes. One that does not fit is left out, and
// those after it still load: the key is rewritten from the loaded list at exit.
TEST(SettingsRules, FavouritesReadInStoredOrderSkippingWhatDoesNotFit) {
    const std::string longest(kFavouriteSize - 1, 'p');
    const std::vector<StoreValue> stored = {Text("0", "C:\\Music"), Text("1", longest),
                                            Text("2", std::string(kFavouriteSize, 'q')),
                                            Text("3", "D:\\Jazz", false), Text("4", "E:\\")};
    EXPECT_EQ((std::vector<std::string>{"C:\\Music", longest, "D:\\Jazz", "E:\\"}),
              ReadFavourites(stored));
}

// Records the order and arguments of the calls the player makes into the input plug-in.
std::vector<std::string> gCalls;

void RecordVolume(In_Module*, int volume) { gCalls.push_back("volume " + std::to_string(volume)); }
void RecordPan(In_Module*, int pan) { gCalls.push_back("pan " + std::to_string(pan)); }
void RecordEq(In_Module*, int on, const uint8_t bands[kEqualizerBands], int preamp) {
    gCalls.push_back("eq " + std::to_string(on) + " " + std::to_string(bands[0]) + " " +
                     std::to_string(preamp));
}

void LoadedPlayer(Player* player) {
    static char input, output;
    CreatePlayer(player);
    player->input = reinterpret_cast<In_Module*>(&input);
    player->output = reinterpret_cast<Out_Module*>(&output);
    player->calls = {RecordVolume, RecordPan, RecordEq};
    gCalls.clear();
}

TEST(SettingsRules, StoredSoundReachesTheLoadedPlayerEqualizerFirst) {
    Player player;
    LoadedPlayer(&player);
    PlayerSettings sound = DefaultPlayerSettings();
    sound.volume = 100;
    sound.pan = uint32_t(-20);
    sound.equalizerOn = 1;
    ApplyPlayerSettings(&player, sound);
    // Preamplifier 255 and no bands: the player's own stay.
    EXPECT_EQ((std::vector<std::string>{"eq 1 31 31", "volume 100", "pan -20"}), gCalls);

    const PlayerSettings back = PlayerSettingsOf(player);
    EXPECT_EQ(100u, back.volume);
    EXPECT_EQ(uint32_t(-20), back.pan);
    EXPECT_EQ(1u, back.equalizerOn);
    EXPECT_EQ(31u, back.preamp);
    EXPECT_EQ(1, back.hasBands);
    EXPECT_EQ(31, back.bands[4]);
}

TEST(SettingsRules, PlayerWithoutPluginsKeepsItsInitialSound) {
    Player player;
    CreatePlayer(&player);
    PlayerSettings sound = DefaultPlayerSettings();
    sound.volume = 3;
    sound.pan = 50;
    sound.equalizerOn = 1;
    sound.preamp = 0;
    ApplyPlayerSettings(&player, sound);
    const PlayerSettings back = PlayerSettingsOf(player);
    EXPECT_EQ(255u, back.volume);
    EXPECT_EQ(0u, back.pan);
    EXPECT_EQ(0u, back.equalizerOn);
    EXPECT_EQ(31u, back.preamp);
}

}  // namespace
