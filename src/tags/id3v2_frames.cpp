// The table of known frames and the names built from it.
#include "tags/id3v2_frames.h"

#include <cstring>

#include "tags/id3v2_format.h"

namespace {

// Sort frames and the compilation flag are iTunes' own: not in 2.3, yet written there by every
// tagger users meet, so they cross to 2.3 as they are. The 2.4 frames with no 2.3 meaning are
// dropped on the way down; the 2.3 frames that 2.4 replaced by frames of another layout (RVAD,
// EQUA) or by TDRC (TRDA) or that it withdrew (TSIZ) are dropped on the way up.
const FrameInfo kFrames[] = {
    // Texts the tag pages have always shown, then the ones users ask for most.
    {"TIT2", kValueText, kInBoth, kMoveKeep, "", "Title", "Название"},
    {"TPE1", kValueText, kInBoth, kMoveKeep, "", "Artist", "Исполнитель"},
    {"TALB", kValueText, kInBoth, kMoveKeep, "", "Album", "Альбом"},
    {"TPE2", kValueText, kInBoth, kMoveKeep, "", "Album artist", "Исполнитель альбома"},
    {"TRCK", kValueText, kInBoth, kMoveKeep, "", "Track number", "Номер дорожки"},
    {"TPOS", kValueText, kInBoth, kMoveKeep, "", "Disc number", "Номер диска"},
    {"TYER", kValueText, kInV23, kMoveDate, "TDRC", "Year", "Год"},
    {"TDAT", kValueText, kInV23, kMoveDate, "TDRC", "Date (day and month)", "Дата (день и месяц)"},
    {"TIME", kValueText, kInV23, kMoveDate, "TDRC", "Time", "Время"},
    {"TDRC", kValueText, kInV24, kMoveDate, "TYER", "Recording time", "Время записи"},
    {"TORY", kValueText, kInV23, kMoveDate, "TDOR", "Original release year", "Год первого выпуска"},
    {"TDOR", kValueText, kInV24, kMoveDate, "TORY", "Original release time",
     "Время первого выпуска"},
    {"TCON", kValueText, kInBoth, kMoveKeep, "", "Genre", "Жанр"},
    {"COMM", kValueComment, kInBoth, kMoveKeep, "", "Comment", "Комментарий"},
    {"USLT", kValueComment, kInBoth, kMoveKeep, "", "Lyrics", "Текст песни"},
    {"TCOM", kValueText, kInBoth, kMoveKeep, "", "Composer", "Композитор"},
    {"TEXT", kValueText, kInBoth, kMoveKeep, "", "Lyricist", "Автор слов"},
    {"TPE3", kValueText, kInBoth, kMoveKeep, "", "Conductor", "Дирижёр"},
    {"TPE4", kValueText, kInBoth, kMoveKeep, "", "Remixed by", "Ремикс"},
    {"TOPE", kValueText, kInBoth, kMoveKeep, "", "Original artist", "Исходный исполнитель"},
    {"TOAL", kValueText, kInBoth, kMoveKeep, "", "Original album", "Исходный альбом"},
    {"TOLY", kValueText, kInBoth, kMoveKeep, "", "Original lyricist", "Исходный автор слов"},
    {"TOFN", kValueText, kInBoth, kMoveKeep, "", "Original file name", "Исходное имя файла"},
    {"TIT1", kValueText, kInBoth, kMoveKeep, "", "Grouping", "Группа"},
    {"TIT3", kValueText, kInBoth, kMoveKeep, "", "Subtitle", "Подзаголовок"},
    {"TBPM", kValueText, kInBoth, kMoveKeep, "", "BPM", "Темп (BPM)"},
    {"TKEY", kValueText, kInBoth, kMoveKeep, "", "Initial key", "Тональность"},
    {"TLAN", kValueText, kInBoth, kMoveKeep, "", "Language", "Язык"},
    {"TLEN", kValueText, kInBoth, kMoveKeep, "", "Length (ms)", "Длительность (мс)"},
    {"TMED", kValueText, kInBoth, kMoveKeep, "", "Media type", "Носитель"},
    {"TCOP", kValueText, kInBoth, kMoveKeep, "", "Copyright", "Авторские права"},
    {"TPUB", kValueText, kInBoth, kMoveKeep, "", "Publisher", "Издатель"},
    {"TENC", kValueText, kInBoth, kMoveKeep, "", "Encoded by", "Кодировщик"},
    {"TSSE", kValueText, kInBoth, kMoveKeep, "", "Encoder settings", "Настройки кодировщика"},
    {"TSRC", kValueText, kInBoth, kMoveKeep, "", "ISRC", "ISRC"},
    {"TOWN", kValueText, kInBoth, kMoveKeep, "", "File owner", "Владелец файла"},
    {"TRSN", kValueText, kInBoth, kMoveKeep, "", "Internet radio station", "Интернет-радиостанция"},
    {"TRSO", kValueText, kInBoth, kMoveKeep, "", "Radio station owner", "Владелец радиостанции"},
    {"TFLT", kValueText, kInBoth, kMoveKeep, "", "File type", "Тип файла"},
    {"TDLY", kValueText, kInBoth, kMoveKeep, "", "Playlist delay (ms)", "Задержка в списке (мс)"},
    {"TSOP", kValueText, kInBoth, kMoveKeep, "", "Artist sort order", "Сортировка исполнителя"},
    {"TSOA", kValueText, kInBoth, kMoveKeep, "", "Album sort order", "Сортировка альбома"},
    {"TSOT", kValueText, kInBoth, kMoveKeep, "", "Title sort order", "Сортировка названия"},
    {"TSO2", kValueText, kInBoth, kMoveKeep, "", "Album artist sort order",
     "Сортировка исполнителя альбома"},
    {"TSOC", kValueText, kInBoth, kMoveKeep, "", "Composer sort order", "Сортировка композитора"},
    {"TCMP", kValueText, kInBoth, kMoveKeep, "", "Compilation", "Сборник"},
    {"IPLS", kValueText, kInV23, kMoveRename, "TIPL", "Involved people", "Участники"},
    {"TIPL", kValueText, kInV24, kMoveRename, "IPLS", "Involved people", "Участники"},
    {"TMCL", kValueText, kInV24, kMoveDrop, "", "Musician credits", "Музыканты"},
    {"TMOO", kValueText, kInV24, kMoveDrop, "", "Mood", "Настроение"},
    {"TPRO", kValueText, kInV24, kMoveDrop, "", "Produced notice", "Сведения о продюсере"},
    {"TSST", kValueText, kInV24, kMoveDrop, "", "Set subtitle", "Подзаголовок диска"},
    {"TDEN", kValueText, kInV24, kMoveDrop, "", "Encoding time", "Время кодирования"},
    {"TDRL", kValueText, kInV24, kMoveDrop, "", "Release time", "Время выпуска"},
    {"TDTG", kValueText, kInV24, kMoveDrop, "", "Tagging time", "Время создания тега"},
    {"TRDA", kValueText, kInV23, kMoveDrop, "", "Recording dates", "Даты записи"},
    {"TSIZ", kValueText, kInV23, kMoveDrop, "", "Size", "Размер"},
    {"TXXX", kValueUserText, kInBoth, kMoveKeep, "", "User field", "Поле пользователя"},
    // Links.
    {"WXXX", kValueUserLink, kInBoth, kMoveKeep, "", "Link", "Ссылка"},
    {"WCOM", kValueLink, kInBoth, kMoveKeep, "", "Commercial information",
     "Коммерческая информация"},
    {"WCOP", kValueLink, kInBoth, kMoveKeep, "", "Copyright information",
     "Сведения об авторских правах"},
    {"WOAF", kValueLink, kInBoth, kMoveKeep, "", "Audio file webpage", "Страница файла"},
    {"WOAR", kValueLink, kInBoth, kMoveKeep, "", "Artist webpage", "Страница исполнителя"},
    {"WOAS", kValueLink, kInBoth, kMoveKeep, "", "Audio source webpage", "Страница источника"},
    {"WORS", kValueLink, kInBoth, kMoveKeep, "", "Radio station webpage", "Страница радиостанции"},
    {"WPAY", kValueLink, kInBoth, kMoveKeep, "", "Payment", "Оплата"},
    {"WPUB", kValueLink, kInBoth, kMoveKeep, "", "Publisher webpage", "Страница издателя"},
    // Counts and ratings.
    {"PCNT", kValueCounter, kInBoth, kMoveKeep, "", "Play counter", "Счётчик воспроизведений"},
    {"POPM", kValueRating, kInBoth, kMoveKeep, "", "Rating", "Рейтинг"},
    // Bytes: shown as a summary, kept as they are.
    {"APIC", kValuePicture, kInBoth, kMoveKeep, "", "Picture", "Изображение"},
    {"PRIV", kValueBinary, kInBoth, kMoveKeep, "", "Private data", "Частные данные"},
    {"UFID", kValueBinary, kInBoth, kMoveKeep, "", "Unique file identifier",
     "Уникальный идентификатор файла"},
    {"GEOB", kValueBinary, kInBoth, kMoveKeep, "", "Embedded object", "Вложенный объект"},
    {"MCDI", kValueBinary, kInBoth, kMoveKeep, "", "Music CD identifier",
     "Идентификатор компакт-диска"},
    {"SYLT", kValueBinary, kInBoth, kMoveKeep, "", "Synchronised lyrics",
     "Синхронизированный текст"},
    {"ETCO", kValueBinary, kInBoth, kMoveKeep, "", "Event timing codes", "Временные метки событий"},
    {"MLLT", kValueBinary, kInBoth, kMoveKeep, "", "Location lookup table",
     "Таблица поиска позиций"},
    {"SYTC", kValueBinary, kInBoth, kMoveKeep, "", "Synchronised tempo codes",
     "Синхронизированный темп"},
    {"RVRB", kValueBinary, kInBoth, kMoveKeep, "", "Reverb", "Реверберация"},
    {"RBUF", kValueBinary, kInBoth, kMoveKeep, "", "Recommended buffer size",
     "Рекомендуемый размер буфера"},
    {"AENC", kValueBinary, kInBoth, kMoveKeep, "", "Audio encryption", "Шифрование звука"},
    {"LINK", kValueBinary, kInBoth, kMoveKeep, "", "Linked information", "Связанные данные"},
    {"POSS", kValueBinary, kInBoth, kMoveKeep, "", "Position synchronisation",
     "Синхронизация позиции"},
    {"USER", kValueBinary, kInBoth, kMoveKeep, "", "Terms of use", "Условия использования"},
    {"OWNE", kValueBinary, kInBoth, kMoveKeep, "", "Ownership", "Владение"},
    {"COMR", kValueBinary, kInBoth, kMoveKeep, "", "Commercial frame", "Коммерческие сведения"},
    {"ENCR", kValueBinary, kInBoth, kMoveKeep, "", "Encryption method", "Метод шифрования"},
    {"GRID", kValueBinary, kInBoth, kMoveKeep, "", "Group identification", "Идентификация группы"},
    {"RVAD", kValueBinary, kInV23, kMoveDrop, "", "Relative volume adjustment",
     "Поправка громкости"},
    {"EQUA", kValueBinary, kInV23, kMoveDrop, "", "Equalisation", "Эквалайзер"},
    {"RVA2", kValueBinary, kInV24, kMoveDrop, "", "Relative volume adjustment (2)",
     "Поправка громкости (2)"},
    {"EQU2", kValueBinary, kInV24, kMoveDrop, "", "Equalisation (2)", "Эквалайзер (2)"},
    {"ASPI", kValueBinary, kInV24, kMoveDrop, "", "Audio seek point index",
     "Указатель точек поиска"},
    {"SEEK", kValueBinary, kInV24, kMoveDrop, "", "Seek", "Переход"},
    {"SIGN", kValueBinary, kInV24, kMoveDrop, "", "Signature", "Подпись"},
};
// Counted from the array itself, so adding or removing a row changes what FrameInfoAt accepts and
// what FrameInfoCount reports with no other edit.
const int kFrameCount = (int)(sizeof kFrames / sizeof kFrames[0]);

// How the name of a frame with a description reads in each language, "%s" the description.
struct DescribedName {
    // Matched against the kind of the frame's table entry in FriendlyFrameName; only
    // kValueUserText and kValueUserLink have rows, so every other kind with a description takes
    // the bracketed form instead.
    FrameValueKind kind;
    // Each prefix already ends in ": ", and the description is appended to it directly with
    // nothing else in between.
    const char* english;
    const char* russian;
};
// Searched in order and the first row of a matching kind wins. For example, TXXX with the
// description "REPLAYGAIN_TRACK_GAIN" in English reads "User field: REPLAYGAIN_TRACK_GAIN".
const DescribedName kDescribedNames[] = {
    {kValueUserText, "User field: ", "Поле пользователя: "},
    {kValueUserLink, "Link: ", "Ссылка: "},
};

// Only capital ASCII letters and digits pass. A lowercase letter, space, punctuation or NUL makes
// ParseFrameId give 0, so 0 never comes back as a parsed identifier.
bool IdChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

// A linear scan that compares each row's text id, packed by FrameId, with identifier and returns
// the first row that matches; the row's position in kFrames plays no part in the result.
const FrameInfo* FrameInfoOf(uint32_t identifier) {
    for (const FrameInfo& info : kFrames)
        if (FrameId(info.id) == identifier) return &info;
    // Unlisted identifiers end here; ValueKindOf, FrameInVersion and FriendlyFrameName each supply
    // their own fallback for this case.
    return nullptr;
}

const FrameInfo* FrameInfoAt(int index) {
    // A negative index or one at or past kFrameCount gives nullptr, so a caller may walk from 0
    // until nullptr as well as up to FrameInfoCount.
    return index >= 0 && index < kFrameCount ? &kFrames[index] : nullptr;
}

// The same bound that FrameInfoAt checks against.
int FrameInfoCount() { return kFrameCount; }

// The table's kind wins; only unlisted identifiers reach the guess by their first character.
FrameValueKind ValueKindOf(uint32_t identifier) {
    if (const FrameInfo* info = FrameInfoOf(identifier)) return info->kind;
    // The low byte holds the first character, the packing FrameIdText and ParseFrameId use
    // (character i at bits 8*i). An unlisted "TXYZ" has 'T' there and so reads as text.
    const char first = (char)(identifier & 0xFF);
    if (first == 'T') return kValueText;
    if (first == 'W') return kValueLink;
    // Every other first character, including an identifier of 0, gives bytes kept as they are.
    return kValueBinary;
}

int FrameInVersion(uint32_t identifier, int major) {
    const FrameInfo* info = FrameInfoOf(identifier);
    // An unlisted frame counts as defined in every version, so a version change never drops it for
    // being unknown.
    if (!info) return 1;
    // Only 4 selects kInV24; 3 or any other number tests kInV23. For example, TDRC has versions
    // kInV24, so with major 3 the test is 2 & 1, which is 0, and the result is 0; TIT2 (kInBoth)
    // gives 1 for either version.
    return (info->versions & (major == 4 ? kInV24 : kInV23)) != 0;
}

std::string FrameIdText(uint32_t identifier) {
    // The string is sized to kFrameIdSize up front, so a zero byte in identifier stays as an
    // embedded NUL character instead of shortening the result.
    std::string out(kFrameIdSize, '\0');
    // The reverse of ParseFrameId: shifting by 0, 8, 16 and 24 takes the bytes out low first.
    // "TIT2" packed with 'T' in the low byte comes back as "TIT2".
    for (uint32_t i = 0; i < kFrameIdSize; ++i) out[i] = (char)(identifier >> (8 * i));
    return out;
}

uint32_t ParseFrameId(const char* text) {
    // strlen stops at the first NUL, so text that is shorter or longer than kFrameIdSize is
    // rejected before any character is read, and a null pointer is never passed to strlen.
    if (!text || strlen(text) != kFrameIdSize) return 0;
    uint32_t identifier = 0;
    for (uint32_t i = 0; i < kFrameIdSize; ++i) {
        // One bad character rejects the whole text: nothing partly built is returned.
        if (!IdChar(text[i])) return 0;
        // Going through uint8_t keeps each character to eight bits before the shift, so a char
        // with its sign bit set cannot spill ones into the higher bytes.
        identifier |= (uint32_t)(uint8_t)text[i] << (8 * i);
    }
    // Always non-zero here, because IdChar has rejected NUL in each of the four places.
    return identifier;
}

// The identifier is looked up once; the description only shapes the name of a listed frame.
std::string FriendlyFrameName(uint32_t identifier, const std::string& description, int language) {
    const FrameInfo* info = FrameInfoOf(identifier);
    // Any language number other than kFrameNameRussian gives the English name.
    const bool russian = language == kFrameNameRussian;
    // An unlisted frame shows its four characters, and any description it has is left out.
    if (!info) return FrameIdText(identifier);
    // An empty description skips the prefixed form, so TXXX with no description reads simply "User
    // field".
    if (!description.empty()) {
        // The prefixed form applies only when the frame's kind has a kDescribedNames row; other
        // kinds fall through to the bracketed form below.
        for (const DescribedName& name : kDescribedNames)
            if (name.kind == info->kind)
                return (russian ? name.russian : name.english) + description;
    }
    // The plain name from the table. Described frames of other kinds get the description in
    // brackets below, so COMM with the description "notes" reads "Comment (notes)" in English.
    std::string name = russian ? info->russian : info->english;
    // A comment, lyrics or link of another program says whose it is.
    if (!description.empty()) name += " (" + description + ")";
    // Returned by value, built from the table's constant strings, so the caller owns the result.
    return name;
}
