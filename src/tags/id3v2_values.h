// A frame's value by its kind (id3v2_frames.h): read from the body and rendered back side by
// side, as the program shows and edits it. Texts are UTF-8 inside the program; the bodies it
// renders follow the program's rule for texts (encoding 0 for plain ASCII, else UTF-16 with a
// byte-order mark), in either version.
#pragma once
#include <cstdint>
#include <string>

#include "tags/audio_file.h"
#include "tags/id3v2_frames.h"

// Several values of one 2.4 text frame as users read and type them; a 2.3 tag, which holds one
// text, stores the joined text.
const char kValueSeparator[] = "; ";
// Languages of a comment: three letters; the program's own comments are in English.
const char kDefaultLanguage[] = "eng";
// POPM: the highest rating, and the ratings players give one to five stars.
const uint32_t kRatingMax = 255;

struct FrameValue {
    uint32_t identifier;
    FrameValueKind kind;
    // 1 when the body has its kind's layout and can be shown and edited; 0 for bytes (and for a
    // compressed, encrypted or malformed body), which are only summarised and kept.
    int readable;
    uint8_t encoding;  // of the texts as read (0 when the kind has none)
    char language[4];  // COMM and USLT: three letters and a terminator
    // TXXX, COMM, USLT, WXXX: the description; POPM: the e-mail; PRIV, UFID: the owner; GEOB:
    // the description.
    std::string description;
    std::string text;  // texts (several joined by kValueSeparator) or the address of a link
    int values;  // how many texts a text or user text frame held
    uint32_t rating;  // POPM, 0 to kRatingMax
    uint64_t counter;  // PCNT, and POPM when hasCounter
    int hasCounter;
};

// An empty value of identifier's kind (readable, English for a comment), ready to be filled.
FrameValue NewFrameValue(uint32_t identifier);
// Reads a frame's body into *value by the kind of its identifier; 1 when readable (else
// value->readable 0, with what the summary needs).
int ParseFrameValue(const Id3v2Frame& frame, FrameValue* value);
// The body of value as a frame of a tag of version major (3 or 4): several values stay
// separate in 2.4 and are joined in 2.3. 0 (body unchanged) for bytes and pictures.
int RenderFrameValue(const FrameValue& value, int major, std::string* body);

// The text a user reads and types for a value: texts and addresses as they are, a rating as
// its number, a counter in decimal, anything else the summary (FrameSummary).
std::string FrameValueText(const FrameValue& value, const Id3v2Frame& frame, int language);
// Takes a typed text into value: 0 (value unchanged) when the kind takes no typing (bytes,
// pictures) or the text is not one (a rating outside 0..255, a counter that is not a number).
int SetFrameValueText(FrameValue* value, const char* text);
// A short summary of a frame's bytes in the language (kFrameNameEnglish or kFrameNameRussian):
// its owner, type or description where it has one, and its size.
std::string FrameSummary(const Id3v2Frame& frame, int language);
// Stars a player shows for a POPM rating: 0 for none, else 1 to 5.
int RatingStars(uint32_t rating);

// "n/total" of TRCK and TPOS: the number and the total (0 when absent); 0 when text does not
// start with a number.
int ParsePosition(const char* text, uint32_t* number, uint32_t* total);
// The text of a position: "n" or "n/total" (total 0: none).
std::string PositionText(uint32_t number, uint32_t total);

// Gives frame index the body of value rendered for the record's tag version (flags that would
// make readers take the new body for something else cleared); 0 when it cannot be rendered or
// memory ran out, the frame then as it was.
int StoreFrameValue(AudioFile* audio, int index, const FrameValue& value);
