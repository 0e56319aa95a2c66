// The frames of ID3v2.3 and ID3v2.4 the program knows: for each its identifier, how its value is
// held (its kind), its friendly name in both languages, the versions that have it and what
// becomes of it when a tag moves to the other version. The tag page, the field codes and the
// version converter all read this one table; a frame missing from it is still read and kept
// (a T*** frame as a text, a W*** frame as a link, anything else as bytes).
//
// Nothing here is consulted by the listing read: the scan keeps frames by identifier only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "tags/audio_file.h"

// How a frame's body holds its value.
enum FrameValueKind {
    kValueText,  // encoding, one text (2.4: several, each ended by a terminator but the last)
    kValueUserText,  // TXXX: encoding, description, value(s)
    kValueComment,  // COMM, USLT: encoding, language, description, text
    kValueLink,  // W***: an address in Latin-1
    kValueUserLink,  // WXXX: encoding, description, address in Latin-1
    kValueCounter,  // PCNT: a big-endian count of at least four bytes
    kValueRating,  // POPM: e-mail in Latin-1, rating 0-255, optional count as PCNT's
    kValueBinary,  // anything else: kept byte for byte, shown as a summary
    kValuePicture,  // APIC: the picture code's (id3v2_picture.h)
};

// The versions that define a frame.
const uint8_t kInV23 = 1, kInV24 = 2, kInBoth = kInV23 | kInV24;

// What a version change does to a frame that the other version lacks.
enum VersionMove {
    kMoveKeep,  // the frame goes across as it is (the same in both, or kept by custom)
    kMoveRename,  // it goes across under another identifier with the same layout
    kMoveDate,  // a date frame merged or split (TYER, TDAT, TIME <-> TDRC; TORY <-> TDOR)
    kMoveDrop,  // the other version has no place for it
};

// Languages of the friendly names; the same numbers as the interface's language index.
const int kFrameNameEnglish = 0;
const int kFrameNameRussian = 1;

struct FrameInfo {
    char id[5];
    FrameValueKind kind;
    uint8_t versions;  // kInV23, kInV24 or both
    VersionMove move;  // when going to the version that lacks it
    char other[5];  // kMoveRename: the identifier in the other version
    const char* english;
    const char* russian;
};

// The table entry of identifier, or nullptr for a frame the table does not list.
const FrameInfo* FrameInfoOf(uint32_t identifier);
// Entries of the table in order (for a list of frames to add); nullptr past the end.
const FrameInfo* FrameInfoAt(int index);
int FrameInfoCount();
// The kind of any identifier: the table's, else T*** text, W*** link, anything else bytes.
FrameValueKind ValueKindOf(uint32_t identifier);
// 1 when the tag version major (3 or 4) defines identifier; frames the table does not list
// count as defined (they are someone's own and kept).
int FrameInVersion(uint32_t identifier, int major);

// The four characters of identifier as a string.
std::string FrameIdText(uint32_t identifier);
// The identifier of four capital letters or digits in text; 0 when it is not one.
uint32_t ParseFrameId(const char* text);

// The friendly name of a frame in the language (kFrameNameEnglish or kFrameNameRussian), with
// its description where that tells fields apart ("User field: REPLAYGAIN_TRACK_GAIN"); the
// identifier itself for a frame the table does not list.
std::string FriendlyFrameName(uint32_t identifier, const std::string& description, int language);
