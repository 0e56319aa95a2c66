// The 148 genre names, spelled as the table gives them.
#include "tags/genres.h"

#include <cstdio>
#include <cstring>

namespace {

// The names run on as in the genre numbering, twenty to a block.
// clang-format off
const char* const kGenreNames[kGenreCount] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop",
    "Jazz", "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock",
    "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient",
    "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental",
    "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise",
    "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop",
    "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic",
    "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta",
    "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret",
    "New Wave", "Psychedelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock",
    "Folk", "Folk/Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin",
    "Revival", "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock",
    "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus",
    "Easy Listening", "Acoustic",
    "Humour", "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony",
    "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba",
    "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle",
    "Duet", "Punk Rock", "Drum Solo", "Acapella", "Euro-House", "Dance Hall", "Goa",
    "Drum & Bass", "Club-House", "Hardcore", "Terror", "Indie", "BritPop", "Negerpunk",
    "Polsk Punk", "Beat", "Christian Gangs", "Heavy Metal", "Black Metal", "Crossover",
    "Contemporary Ch?", "Cristian Rock", "Merengue", "Salsa", "Thrash Metal", "Anime",
    "JPop", "Synthpop",
};
// clang-format on

}  // namespace

const char* GenreName(int n) { return n >= 0 && n < kGenreCount ? kGenreNames[n] : nullptr; }

int GenreNumber(const char* text) {
    if (!text) return kGenreNone;
    for (int n = 0; n < kGenreCount; ++n)
        if (strcmp(kGenreNames[n], text) == 0) return n;
    return kGenreNone;
}

void GenreNumberedText(int n, char* out, size_t cap) {
    if (!out || cap == 0) return;
    const char* name = GenreName(n);
    snprintf(out, cap, "(%d)%s", n, name ? name : "");
}

int GenreOfNumberedText(const char* text) {
    // Only "(" + decimal n + ")" + the exact name of n counts; "(17)", "Rock",
    // "(17)rock", "(017)Rock" and "(17)Rock " are free text.
    if (!text || text[0] != '(') return kGenreNone;
    int n = 0;
    const char* p = text + 1;
    if (*p < '0' || *p > '9') return kGenreNone;
    if (*p == '0' && p[1] != ')') return kGenreNone;  // no leading zeros
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p - '0');
        if (n >= kGenreCount) return kGenreNone;
        ++p;
    }
    if (*p != ')') return kGenreNone;
    return strcmp(p + 1, kGenreNames[n]) == 0 ? n : kGenreNone;
}
