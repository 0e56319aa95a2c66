// The hidden strings: scrambled in the image so they do not show in a plain dump.
#include "base/scramble.h"

namespace {

ScrambledText<sizeof("VelmoraMainWindow")> g_mainClass("VelmoraMainWindow");
ScrambledText<sizeof("Software\\Velmora")> g_programKey("Software\\Velmora");
ScrambledText<sizeof("Software\\Velmora\\Settings")> g_settingsKey("Software\\Velmora\\Settings");
ScrambledText<sizeof("Software\\Velmora\\Favourites")> g_favouritesKey(
    "Software\\Velmora\\Favourites");
ScrambledText<sizeof("velmora magic phrase!")> g_hiddenPhrase("velmora magic phrase!");
ScrambledText<sizeof("in_velmora.dll")> g_inputPlugin("in_velmora.dll");
ScrambledText<sizeof("out_velmora.dll")> g_outputPlugin("out_velmora.dll");
bool g_plain = false;

}  // namespace

void UnscrambleString(char* text) {
    for (;; text++) {
        *text = (char)(*text ^ kScrambleKey);
        if (*text == 0) break;
    }
}

void UnscrambleBytes(unsigned char* data, size_t size) {
    for (size_t i = 0; i < size; i++) data[i] ^= kScrambleKey;
}

void UnscrambleHiddenStrings() {
    if (g_plain) return;
    UnscrambleString(g_mainClass.bytes);
    UnscrambleString(g_programKey.bytes);
    UnscrambleString(g_settingsKey.bytes);
    UnscrambleString(g_favouritesKey.bytes);
    UnscrambleString(g_hiddenPhrase.bytes);
    UnscrambleString(g_inputPlugin.bytes);
    UnscrambleString(g_outputPlugin.bytes);
    g_plain = true;
}

const char* MainClassName() { return g_mainClass.bytes; }
const char* ProgramKeyPath() { return g_programKey.bytes; }
const char* SettingsKeyPath() { return g_settingsKey.bytes; }
const char* FavouritesKeyPath() { return g_favouritesKey.bytes; }
const char* HiddenPhrase() { return g_hiddenPhrase.bytes; }
const char* InputPluginFileName() { return g_inputPlugin.bytes; }
const char* OutputPluginFileName() { return g_outputPlugin.bytes; }
