#include "base/settings.h"

#include <cstring>
#include <strings.h>

#include "base/messages.h"

Settings g_settings;

namespace {

const int kEqSize = kEqualizerBands;
const int kDwordCount = 25;

struct DwordSlot {
    const char* name;
    uint32_t* slot;
};

// The DWORD values in table order, each with the field it is read into and written from.
// Signed fields are read as the same 32 bits (the store keeps them as DWORDs).
void DwordSlots(Settings* s, PlayerSettings* p, DwordSlot (&out)[kDwordCount]) {
    const DwordSlot slots[kDwordCount] = {
        {kValueShowPath, &s->showPath},
        {kValueShowStatusBar, &s->showStatusBar},
        {kValueShowGrid, &s->showGrid},
        {kValueShowPlayDlg, &s->showPlayDlg},
        {kValueColorGrid, &s->colorGrid},
        {kValueColorSelect, &s->colorSelect},
        {kValueColorText, &s->colorText},
        {kValueColorTextSel, &s->colorTextSel},
        {kValueSelTextBold, &s->selTextBold},
        {kValueSelTextItalic, &s->selTextItalic},
        {kValueOpenOnKey, &s->openOnKey},
        {kValueOpenOnDblClk, &s->openOnDblClk},
        {kValueFirstRun, &s->firstRun},
        {kValueCmdShow, &s->cmdShow},
        {kValueX, reinterpret_cast<uint32_t*>(&s->x)},
        {kValueY, reinterpret_cast<uint32_t*>(&s->y)},
        {kValueCx, reinterpret_cast<uint32_t*>(&s->cx)},
        {kValueCy, reinterpret_cast<uint32_t*>(&s->cy)},
        {kValueWidth, reinterpret_cast<uint32_t*>(&s->width)},
        {kValueHeight, reinterpret_cast<uint32_t*>(&s->height)},
        {kValueLanguage, reinterpret_cast<uint32_t*>(&s->language)},
        {kValueVolume, &p->volume},
        {kValuePan, &p->pan},
        {kValueEqOn, &p->equalizerOn},
        {kValuePreamp, &p->preamp},
    };
    for (int i = 0; i < kDwordCount; ++i) out[i] = slots[i];
}

uint32_t DwordOf(const std::vector<uint8_t>& data) {
    return uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
           uint32_t(data[3]) << 24;
}

StoreValue DwordValue(const char* name, uint32_t value) {
    return {name,
            kStoreDword,
            {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)}};
}

// The text of a string value: its bytes up to the first NUL (a value written without its NUL
// still ends where its data ends).
std::string TextOf(const std::vector<uint8_t>& data) {
    size_t length = 0;
    while (length < data.size() && data[length] != 0) ++length;
    return std::string(data.begin(), data.begin() + length);
}

StoreValue StringValue(const std::string& name, const char* text) {
    StoreValue value{name, kStoreString, {}};
    value.data.assign(text, text + std::strlen(text) + 1);
    return value;
}

}  // namespace

void SetSettingsDefaults(Settings* settings, const SettingsWindowDefaults& window) {
    std::memset(settings, 0, sizeof *settings);
    settings->showPath = 1;
    settings->showStatusBar = 1;
    settings->showGrid = 1;
    settings->showPlayDlg = 1;
    settings->colorGrid = kDefaultColorGrid;
    settings->colorSelect = kDefaultColorSelect;
    settings->colorText = kDefaultColorText;
    settings->colorTextSel = window.selectedTextColor;
    settings->firstRun = 1;
    settings->cmdShow = kShowWindowNormal;
    settings->x = window.windowLeft;
    settings->y = window.windowTop;
    settings->cx = window.windowWidth;
    settings->cy = window.windowHeight;
    settings->width = window.clientWidth / 3;
    settings->height = window.clientHeight / 2;
    settings->language = kLanguageEnglish;
    std::strcpy(settings->columnsMask, kDefaultColumnsMask);
}

PlayerSettings DefaultPlayerSettings() {
    PlayerSettings player{};
    player.volume = kDefaultVolume;
    player.pan = 0;
    player.equalizerOn = 0;
    player.preamp = kPreampKeep;
    player.hasBands = 0;
    return player;
}

const StoreValue* FindStoreValue(const std::vector<StoreValue>& values, const char* name) {
    for (const StoreValue& value : values) {
        if (strcasecmp(value.name.c_str(), name) == 0) return &value;
    }
    return nullptr;
}

void ReadSettingsValues(const std::vector<StoreValue>& values, Settings* settings,
                        PlayerSettings* player) {
    const int32_t language = settings->language;
    DwordSlot slots[kDwordCount];
    DwordSlots(settings, player, slots);
    for (const DwordSlot& slot : slots) {
        const StoreValue* value = FindStoreValue(values, slot.name);
        // A shorter value would leave part of the default mixed into the setting.
        if (value && value->data.size() == size_t(kDwordSize)) *slot.slot = DwordOf(value->data);
    }
    // The message tables know two languages only.
    if (settings->language != kLanguageEnglish && settings->language != kLanguageRussian) {
        settings->language = language;
    }

    const StoreValue* eq = FindStoreValue(values, kValueEq);
    if (eq && eq->data.size() == size_t(kEqSize)) {
        std::memcpy(player->bands, eq->data.data(), kEqSize);
        player->hasBands = 1;
    }

    const StoreValue* mask = FindStoreValue(values, kValueColumnsMask);
    if (mask && mask->data.size() <= size_t(kColumnsMaskSize)) {
        const std::string text = TextOf(mask->data);
        if (text.size() < size_t(kColumnsMaskSize))
            std::strcpy(settings->columnsMask, text.c_str());
    }
}

std::vector<std::string> ReadFavourites(const std::vector<StoreValue>& values) {
    std::vector<std::string> favourites;
    for (const StoreValue& value : values) {
        // Skipped rather than ending the list: the key is rewritten from this list at exit, so
        // stopping here would throw away every entry after it.
        if (value.data.size() > size_t(kFavouriteSize)) continue;
        const std::string text = TextOf(value.data);
        if (text.size() < size_t(kFavouriteSize)) favourites.push_back(text);
    }
    return favourites;
}

std::vector<StoreValue> SettingsToStore(const Settings& settings, const PlayerSettings& player) {
    Settings s = settings;
    PlayerSettings p = player;
    DwordSlot slots[kDwordCount];
    DwordSlots(&s, &p, slots);
    std::vector<StoreValue> values;
    for (const DwordSlot& slot : slots) values.push_back(DwordValue(slot.name, *slot.slot));
    values.push_back({kValueEq, kStoreBinary, std::vector<uint8_t>(p.bands, p.bands + kEqSize)});
    char mask[kColumnsMaskSize];
    std::memcpy(mask, s.columnsMask, sizeof mask);
    mask[kColumnsMaskSize - 1] = 0;
    values.push_back(StringValue(kValueColumnsMask, mask));
    return values;
}

std::vector<StoreValue> FavouritesToStore(const std::vector<std::string>& favourites) {
    std::vector<StoreValue> values;
    for (size_t i = 0; i < favourites.size(); ++i) {
        values.push_back(StringValue(std::to_string(i), favourites[i].c_str()));
    }
    return values;
}
