// Strings kept scrambled in the program image and made plain once at start-up: a byte-wise
// XOR with the program's one-byte key, which also scrambles the embedded plug-in payloads.
#pragma once
#include <cstddef>

const unsigned char kScrambleKey = 0x5A;

// A text scrambled at compile time; its storage is unscrambled in place at start-up.
template <size_t N>
struct ScrambledText {
    char bytes[N];
    constexpr ScrambledText(const char (&plain)[N]) : bytes() {
        for (size_t i = 0; i < N; i++) bytes[i] = (char)(plain[i] ^ kScrambleKey);
    }
};

// XORs each byte with the key, going forward until the byte just produced is 0.
void UnscrambleString(char* text);
// XORs size bytes in place (the plug-in payloads, which may hold zero bytes).
void UnscrambleBytes(unsigned char* data, size_t size);

// The seven hidden strings, plain after UnscrambleHiddenStrings.
const char* MainClassName();
const char* ProgramKeyPath();
const char* SettingsKeyPath();
const char* FavouritesKeyPath();
const char* HiddenPhrase();
const char* InputPluginFileName();
const char* OutputPluginFileName();
// Makes the seven strings plain, in their fixed order; later calls do nothing.
void UnscrambleHiddenStrings();
