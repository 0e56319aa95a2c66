// Filling tags from file names by a mask such as ">R. >A - >T (>N)": the mask grammar, the
// matcher, which tags a run writes, and storing one matched value into an AudioFile.
// The window code (the Make Tags page) drives these per file and shows the prompts.
#pragma once
#include <cstddef>
#include <string>
#include "tags/audio_file.h"

// Compares two UTF-8 texts (aLength and bLength bytes, which may differ: a letter and its other
// case need not take as many bytes) without regard to letter case; 1 when they are equal. The
// program passes SystemEqualsNoCase (batch/text_compare.h), Windows' comparison in the
// system's default locale.
typedef int (*TextEqualsNoCase)(const char* a, size_t aLength, const char* b, size_t bLength);
// The portable comparison: the letters of ASCII, the Latin-1 supplement, Latin Extended-A, Greek
// and Cyrillic fold to one case (final sigma to sigma); every other character must be equal.
int FoldedEqualsNoCase(const char* a, size_t aLength, const char* b, size_t bLength);
// The portable composition (the native stand-in for NFC): a letter of Latin-1, Latin Extended-A,
// Greek or Cyrillic written as its base letter and combining marks becomes the one character that
// stands for them; everything else, and a text that is not UTF-8, stays as it is.
std::string ComposedLetters(const char* text, size_t length);

// Receives one matched value: its code (0 for the text before the first marker, which is
// stored nowhere) and the value's bytes, not terminated, never cut inside a character.
typedef void (*MatchedValue)(void* context, char code, const char* value, size_t length);

// Matches mask against stem (both UTF-8) character by character, giving each value to deliver
// as soon as it is known: a literal of n characters is looked for at each character of the stem
// against the n characters there. 1 when the whole mask matched; 0 when a literal was not found
// (the values before it were delivered).
int MatchMask(const char* mask, const char* stem, TextEqualsNoCase equals, MatchedValue deliver,
              void* context);

// Which tags a run with one mask writes.
struct MakeTagsTargets {
    int id3v1;
    int id3v2;
};
// Decided once per run from the markers the matcher will see: digits and upper-case codes
// write ID3v1, upper- and lower-case letters write ID3v2, N writes nothing.
MakeTagsTargets TargetsOfMask(const char* mask);

// Stores value under code: the ID3v1 field, the frame (created when missing) or both.
// Codes without a field (0, N, any non-code) store nothing. 0 when a frame could not be made.
int SetField(AudioFile* audio, char code, const char* value);

// One file's part of a run on a record that has read both tags: the twelve known frames when
// the run writes ID3v2, then every matched value. The mask's literals and the stem are matched
// in the composed form (SystemComposed), and the values stored are the composed stem's. Returns MatchMask's result; on a mismatch the
// record holds what was matched before it, ready to be saved if the user wants it.
int MakeTagsFromStem(AudioFile* audio, const char* mask, const char* stem, MakeTagsTargets targets,
                     TextEqualsNoCase equals);

// The name without its last '.' and what follows, into out (cap bytes); its length.
// 0 and the empty text when it does not fit.
int StemOfName(const char* name, char* out, size_t cap);

// 1 when mask is exactly the hidden phrase (HiddenPhrase, plain once start-up has unscrambled
// it), letter case included; the page then shows the system About box and touches no file.
int IsHiddenPhrase(const char* mask);
