// Every frame of the tag: the table of known frames, each kind's value read and rendered in
// both versions and every encoding, the tag's version kept on a write, the 2.3 <-> 2.4
// converter, and the merged rows of a selection.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "base/messages.h"
#include "pages/frame_rows.h"
#include "tags/audio_file.h"
#include "tags/code_page.h"
#include "tags/id3v2_convert.h"
#include "tags/id3v2_frames.h"
#include "tags/id3v2_values.h"
#include "tags/tag_internal.h"
#include "test_support.h"

using namespace vt;

namespace {

const unsigned kWesternCodePage = 1252;

Bytes Body(const Id3v2Frame& f) { return f.data ? Bytes(f.data, f.data + f.size) : Bytes(); }

Id3v2Frame FrameOf(const char* id, const Bytes& body) {
    Id3v2Frame frame;
    frame.identifier = FrameId(*(const char(*)[5])id);
    frame.size = (uint32_t)body.size();
    frame.flags = 0;
    frame.data = const_cast<uint8_t*>(body.data());
    return frame;
}

Bytes Rendered(const FrameValue& value, int major) {
    std::string body;
    EXPECT_EQ(1, RenderFrameValue(value, major, &body));
    return Bytes(body.begin(), body.end());
}

// UTF-16 bytes: little-endian with a byte-order mark, or big-endian without.
Bytes Utf16(const std::u16string& text, bool bigEndian, bool mark) {
    Bytes out;
    if (mark) out = bigEndian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
    for (char16_t unit : text) {
        uint8_t high = (uint8_t)(unit >> 8), low = (uint8_t)(unit & 0xFF);
        out.push_back(bigEndian ? high : low);
        out.push_back(bigEndian ? low : high);
    }
    return out;
}

struct CodePage {
    unsigned saved = TagCodePage();
    CodePage() { SetTagCodePage(kWesternCodePage); }
    ~CodePage() { SetTagCodePage(saved); }
};

// The frames of the tag at the head of a file as they are on disk: id, flags and body in the
// tag's own layout, and the tag's major version.
struct DiskFrame {
    std::string id;
    uint16_t flags;
    Bytes body;
    bool operator==(const DiskFrame& o) const {
        return id == o.id && flags == o.flags && body == o.body;
    }
};
std::vector<DiskFrame> DiskFrames(const Bytes& file, int* major) {
    std::vector<DiskFrame> out;
    *major = file.size() >= 10 ? file[3] : 0;
    if (file.size() < 10) return out;
    uint32_t end = 10 + ((uint32_t)file[6] << 21 | file[7] << 14 | file[8] << 7 | file[9]);
    for (uint32_t at = 10; at + 10 <= end && at + 10 <= file.size() && file[at] != 0;) {
        const uint8_t* p = &file[at + 4];
        uint32_t size = *major == 4 ? (uint32_t)p[0] << 21 | p[1] << 14 | p[2] << 7 | p[3]
                                    : (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
        if (at + 10 + size > file.size()) break;
        out.push_back({std::string(file.begin() + at, file.begin() + at + 4),
                       (uint16_t)(file[at + 8] << 8 | file[at + 9]),
                       Bytes(file.begin() + at + 10, file.begin() + at + 10 + size)});
        at += 10 + size;
    }
    return out;
}

struct File {
    TempDir dir;
    std::string path;
    Audio f;
    explicit File(const Bytes& content) : path(dir.Path("f.mp3")) {
        WriteBytes(path, content);
        EXPECT_EQ(1, Open(f.get(), path.c_str(), 1));
        ReadId3v2(f.get());
    }
};

std::string Text(const AudioFile* audio, uint32_t identifier) {
    char text[kPathSize];
    return FindFrameText(audio, identifier, text, sizeof text) < 0 ? "<absent>" : text;
}

// ---- the table -------------------------------------------------------------------------------

TEST(FrameTable, NamesKindsAndVersions) {
    struct {
        uint32_t id;
        const char* description;
        const char* english;
        const char* russian;
    } names[] = {
        {FrameId("TPE2"), "", "Album artist", "Исполнитель альбома"},
        {FrameId("TPOS"), "", "Disc number", "Номер диска"},
        {FrameId("USLT"), "", "Lyrics", "Текст песни"},
        {FrameId("TXXX"), "REPLAYGAIN_TRACK_GAIN", "User field: REPLAYGAIN_TRACK_GAIN",
         "Поле пользователя: REPLAYGAIN_TRACK_GAIN"},
        {FrameId("COMM"), "iTunNORM", "Comment (iTunNORM)", "Комментарий (iTunNORM)"},
        {FrameId("XYZ1"), "", "XYZ1", "XYZ1"},
    };
    for (const auto& n : names) {
        EXPECT_EQ(n.english, FriendlyFrameName(n.id, n.description, kFrameNameEnglish));
        EXPECT_EQ(n.russian, FriendlyFrameName(n.id, n.description, kFrameNameRussian));
    }
    EXPECT_EQ(kValueText, ValueKindOf(FrameId("TZZZ")));  // not listed: by its first letter
    EXPECT_EQ(kValueLink, ValueKindOf(FrameId("WZZZ")));
    EXPECT_EQ(kValueBinary, ValueKindOf(FrameId("ZZZZ")));
    EXPECT_EQ(kValueRating, ValueKindOf(FrameId("POPM")));
    EXPECT_EQ(0, FrameInVersion(FrameId("TDRC"), 3));
    EXPECT_EQ(1, FrameInVersion(FrameId("TDRC"), 4));
    EXPECT_EQ(0, FrameInVersion(FrameId("TYER"), 4));
    EXPECT_EQ(FrameId("TPE2"), ParseFrameId("TPE2"));
    EXPECT_EQ(0u, ParseFrameId("tpe2"));
    EXPECT_EQ(0u, ParseFrameId("TPE"));
    // Every entry is a frame identifier and listed once.
    for (int i = 0; i < FrameInfoCount(); ++i) {
        const FrameInfo* info = FrameInfoAt(i);
        EXPECT_EQ(info, FrameInfoOf(ParseFrameId(info->id))) << info->id;
        if (info->move == kMoveRename || info->move == kMoveDate)
            EXPECT_NE(nullptr, FrameInfoOf(ParseFrameId(info->other))) << info->id;
    }
}

// ---- values by kind ------------------------------------------------------------------------

struct ValueCase {
    const char* name;
    const char* id;
    Bytes body;  // as the program writes it in both versions
    const char* text;  // what a user reads
    const char* description;
    const char* language;
};

TEST(FrameValues, EachKindReadsAndRendersBackInBothVersions) {
    CodePage western;
    const ValueCase cases[] = {
        {"album artist", "TPE2", Cat({Bytes{0}, Str("Various Artists")}), "Various Artists", "",
         ""},
        {"disc number", "TPOS", Cat({Bytes{0}, Str("2/3")}), "2/3", "", ""},
        {"Cyrillic text", "TIT2", Cat({Bytes{1}, Utf16(u"Кино", false, true)}), "Кино", "", ""},
        {"user text", "TXXX",
         Cat({Bytes{0}, Str("REPLAYGAIN_TRACK_GAIN"), Bytes{0}, Str("-6.48 dB")}), "-6.48 dB",
         "REPLAYGAIN_TRACK_GAIN", ""},
        {"lyrics in Russian", "USLT",
         Cat({Bytes{1}, Str("rus"), Utf16(u"куплет", false, true), Bytes{0, 0},
              Utf16(u"Строка один\nСтрока два", false, true)}),
         "Строка один\nСтрока два", "куплет", "rus"},
        {"comment", "COMM", Cat({Bytes{0}, Str("eng"), Bytes{0}, Str("line 1\r\nline 2")}),
         "line 1\r\nline 2", "", "eng"},
        {"user link", "WXXX", Cat({Bytes{0}, Str("shop"), Bytes{0}, Str("http://a.example/")}),
         "http://a.example/", "shop", ""},
        {"link", "WOAR", Str("http://artist.example/"), "http://artist.example/", "", ""},
        {"counter", "PCNT", Bytes{0, 0, 1, 0}, "256", "", ""},
        {"large counter", "PCNT", Bytes{1, 0, 0, 0, 0}, "4294967296", "", ""},
        {"rating with a count", "POPM", Cat({Str("a@b.example"), Bytes{0, 196, 0, 0, 0, 5}}), "196",
         "a@b.example", ""},
        {"rating alone", "POPM", Cat({Str("x"), Bytes{0, 255}}), "255", "x", ""},
    };
    for (const ValueCase& c : cases) {
        Id3v2Frame frame = FrameOf(c.id, c.body);
        FrameValue value;
        ASSERT_EQ(1, ParseFrameValue(frame, &value)) << c.name;
        EXPECT_EQ(c.text, FrameValueText(value, frame, kFrameNameEnglish)) << c.name;
        EXPECT_EQ(c.description, value.description) << c.name;
        if (*c.language) EXPECT_STREQ(c.language, value.language) << c.name;
        for (int major : {3, 4})
            EXPECT_EQ(c.body, Rendered(value, major)) << c.name << " " << major;
    }
}

// Texts in every encoding read the same; what the program writes back follows its rule
// (encoding 0 for ASCII, else UTF-16 with a byte-order mark) and reads the same again.
TEST(FrameValues, EveryEncodingReadsTheSameText) {
    CodePage western;
    const std::u16string wide = u"Caf\u00E9 \u0416";
    const char* utf8 = "Caf\xC3\xA9 \xD0\x96";
    const Bytes bodies[] = {
        Cat({Bytes{1}, Utf16(wide, false, true)}), Cat({Bytes{1}, Utf16(wide, true, true)}),
        Cat({Bytes{2}, Utf16(wide, true, false)}), Cat({Bytes{3}, Str(utf8)}),
        Cat({Bytes{3}, Str(utf8), Bytes{0}}),  // a terminator some writers add
    };
    for (const Bytes& body : bodies) {
        Id3v2Frame frame = FrameOf("TIT2", body);
        FrameValue value;
        ASSERT_EQ(1, ParseFrameValue(frame, &value));
        EXPECT_EQ(utf8, value.text) << "encoding " << (int)body[0];
        Bytes written = Rendered(value, 4);
        EXPECT_EQ(Cat({Bytes{1}, Utf16(wide, false, true)}), written);
    }
    // Encoding 0 through the code page: 0xE9 is e-acute in 1252.
    const Bytes latinBody = {0, 'C', 'a', 'f', 0xE9};
    Id3v2Frame latin = FrameOf("TIT2", latinBody);
    FrameValue value;
    ASSERT_EQ(1, ParseFrameValue(latin, &value));
    EXPECT_EQ("Caf\xC3\xA9", value.text);
    // A description and a text of a comment share one encoding: UTF-16 when either needs it.
    FrameValue comment = NewFrameValue(FrameId("COMM"));
    comment.text = utf8;
    Bytes both = Rendered(comment, 3);
    EXPECT_EQ(Cat({Bytes{1}, Str("eng"), Bytes{0xFF, 0xFE, 0, 0}, Utf16(wide, false, true)}), both);
}

// 2.4 keeps several values apart; 2.3 holds their joined text; TXXX's values after its
// description likewise.
TEST(FrameValues, SeveralValues) {
    Bytes two = Cat({Bytes{0}, Str("Ann"), Bytes{0}, Str("Bob")});
    Id3v2Frame frame = FrameOf("TPE1", two);
    FrameValue value;
    ASSERT_EQ(1, ParseFrameValue(frame, &value));
    EXPECT_EQ("Ann; Bob", value.text);
    EXPECT_EQ(2, value.values);
    EXPECT_EQ(two, Rendered(value, 4));
    EXPECT_EQ(Cat({Bytes{0}, Str("Ann; Bob")}), Rendered(value, 3));
    // UTF-16 values each carry their byte-order mark.
    value.text = "Ж; Bob";
    EXPECT_EQ(Cat({Bytes{1}, Utf16(u"Ж", false, true), Bytes{0, 0}, Utf16(u"Bob", false, true)}),
              Rendered(value, 4));
    Bytes user = Cat({Bytes{0}, Str("ARTISTS"), Bytes{0}, Str("Ann"), Bytes{0}, Str("Bob")});
    Id3v2Frame txxx = FrameOf("TXXX", user);
    ASSERT_EQ(1, ParseFrameValue(txxx, &value));
    EXPECT_EQ("ARTISTS", value.description);
    EXPECT_EQ("Ann; Bob", value.text);
    EXPECT_EQ(user, Rendered(value, 4));
}

TEST(FrameValues, BytesAreSummarisedAndTakeNoTyping) {
    Bytes priv = Cat({Str("WM/MediaClassPrimaryID"), Bytes{0}, Noise(16, 3)});
    Id3v2Frame frame = FrameOf("PRIV", priv);
    FrameValue value;
    EXPECT_EQ(0, ParseFrameValue(frame, &value));
    EXPECT_EQ("WM/MediaClassPrimaryID", value.description);
    EXPECT_EQ("WM/MediaClassPrimaryID, 39 bytes", FrameValueText(value, frame, kFrameNameEnglish));
    EXPECT_EQ("WM/MediaClassPrimaryID, 39 байт", FrameSummary(frame, kFrameNameRussian));
    EXPECT_EQ(0, SetFrameValueText(&value, "x"));
    std::string body;
    EXPECT_EQ(0, RenderFrameValue(value, 4, &body));
    // Texts that do not fit their kind are refused; the value stays.
    FrameValue rating = NewFrameValue(FrameId("POPM"));
    EXPECT_EQ(0, SetFrameValueText(&rating, "256"));
    EXPECT_EQ(0, SetFrameValueText(&rating, "4 stars"));
    EXPECT_EQ(1, SetFrameValueText(&rating, "128"));
    EXPECT_EQ(128u, rating.rating);
    EXPECT_EQ(3, RatingStars(rating.rating));
    FrameValue counter = NewFrameValue(FrameId("PCNT"));
    EXPECT_EQ(0, SetFrameValueText(&counter, "-1"));
    // A malformed body is kept, not read: a rating without its byte, an unknown encoding.
    Bytes cut = Cat({Str("a@b"), Bytes{0}});
    EXPECT_EQ(0, ParseFrameValue(FrameOf("POPM", cut), &value));
    Bytes unknown = {7, 'x'};
    EXPECT_EQ(0, ParseFrameValue(FrameOf("TIT2", unknown), &value));
}

TEST(FrameValues, Positions) {
    uint32_t number = 0, total = 0;
    EXPECT_EQ(1, ParsePosition("2/3", &number, &total));
    EXPECT_EQ(2u, number);
    EXPECT_EQ(3u, total);
    EXPECT_EQ(1, ParsePosition("7", &number, &total));
    EXPECT_EQ(0u, total);
    EXPECT_EQ(0, ParsePosition("/3", &number, &total));
    EXPECT_EQ("1/2", PositionText(1, 2));
    EXPECT_EQ("4", PositionText(4, 0));
}

// ---- the tag's version kept -----------------------------------------------------------------

// A 2.4 tag edited and written stays 2.4: its frames keep their 2.4 ids, encodings and values,
// the untouched ones byte for byte (flags in their 2.4 places included); the edit is a 2.4
// frame.
TEST(TagVersion, A24TagIsWrittenBackAs24) {
    const Bytes priv = Cat({Str("owner"), Bytes{0, 1, 2, 0xFF, 0}});
    const Bytes grouped = Cat({Bytes{9}, Bytes{0}, Str("grouped")});  // group 9, then a text
    const Bytes frames = Cat({
        Frame24("TDRC", Cat({Bytes{3}, Str("2004-05-06")})),
        Frame24("TPE1", Cat({Bytes{3}, Str("Ann"), Bytes{0}, Str("Bob")})),
        Frame24("TSOP", Cat({Bytes{3}, Str("Ann, The")})),
        Frame24("TIT1", grouped, 0x0040),
        Frame24("PRIV", priv),
        Frame24("TALB", Cat({Bytes{0}, Str("Old")})),
    });
    File x(Cat({Tag(4, 0, frames, 400), MpegFrames(kMp3Header128, 2)}));
    EXPECT_EQ("2004", Text(x.f.get(), kFrameTYER));
    EXPECT_EQ("Ann; Bob", Text(x.f.get(), kFrameTPE1));
    int album = FindFrame(x.f.get(), kFrameTALB, 1);
    SetFrameText(x.f.get(), album, kFrameTALB, "New");
    ASSERT_EQ(1, WriteId3v2(x.f.get()));
    EXPECT_EQ(4, x.f->id3v2.version[0]);

    int major = 0;
    std::vector<DiskFrame> disk = DiskFrames(ReadBytes(x.path), &major);
    EXPECT_EQ(4, major);
    int unused = 0;
    std::vector<DiskFrame> before = DiskFrames(Tag(4, 0, frames, 400), &unused);
    ASSERT_EQ(before.size(), disk.size());
    for (size_t i = 0; i + 1 < disk.size(); ++i) EXPECT_TRUE(before[i] == disk[i]) << disk[i].id;
    EXPECT_EQ("TALB", disk.back().id);
    EXPECT_EQ(Cat({Bytes{0}, Str("New")}), disk.back().body);
}

// A 2.3 frame's flags and the bytes they put before its data go into their 2.4 places and come
// back the same; a decompressed size that 28 bits cannot hold, or a body too short for its
// flags, is written as it is and read back as it is.
TEST(TagVersion, FlaggedFramesCrossToTheir24Places) {
    const struct {
        const char* name;
        Bytes body;  // 2.3 layout
        uint16_t flags;  // 2.3
        Bytes v24Body;
        uint16_t v24Flags;
    } cases[] = {
        {"compressed", Cat({Bytes{0, 0, 0, 200}, Str("zz")}), 0x0080,
         Cat({Bytes{0, 0, 1, 0x48}, Str("zz")}), 0x0009},
        {"encrypted and grouped", Cat({Bytes{3, 7}, Str("zz")}), 0x0060,
         Cat({Bytes{7, 3}, Str("zz")}), 0x0044},
        {"size beyond 28 bits", Cat({Bytes{0xFF, 0, 0, 1}, Str("zz")}), 0x0080,
         Cat({Bytes{0xFF, 0, 0, 1}, Str("zz")}), 0x0008},
        {"too short", Bytes{3}, 0x0060, Bytes{3}, 0x0044},
    };
    for (const auto& c : cases) {
        File x(
            Cat({Tag(3, 0, Frame23("PRIV", c.body, c.flags), 100), MpegFrames(kMp3Header128, 2)}));
        ASSERT_EQ(1, ConvertId3v2(x.f.get(), 4));
        ASSERT_EQ(1, WriteId3v2(x.f.get()));
        int major = 0;
        std::vector<DiskFrame> disk = DiskFrames(ReadBytes(x.path), &major);
        ASSERT_EQ(1u, disk.size()) << c.name;
        EXPECT_EQ(c.v24Body, disk[0].body) << c.name;
        EXPECT_EQ(c.v24Flags, disk[0].flags) << c.name;
        Audio back;
        ASSERT_EQ(1, Open(back.get(), x.path.c_str(), 0));
        ASSERT_EQ(1, ReadId3v2(back.get()));
        EXPECT_EQ(c.body, Body(back->frames[0])) << c.name;
        EXPECT_EQ(c.flags, back->frames[0].flags) << c.name;
    }
}

// The year of a 2.4 tag is its recording time's: setting it keeps the rest of the time, and no
// TYER (which 2.4 lacks) is made; several values typed go back as separate values.
TEST(TagVersion, YearAndValuesOfA24Tag) {
    File x(Cat({Tag(4, 0, Frame24("TDRC", Cat({Bytes{0}, Str("2004-05-06T07:08")})), 200),
                MpegFrames(kMp3Header128, 2)}));
    int index = FindFrame(x.f.get(), kFrameTYER, 1);
    ASSERT_GE(index, 0);
    SetFrameText(x.f.get(), index, kFrameTYER, "1999");
    int artist = FindFrame(x.f.get(), kFrameTPE1, 1);
    SetFrameText(x.f.get(), artist, kFrameTPE1, "Ann; Bob");
    ASSERT_EQ(1, WriteId3v2(x.f.get()));
    int major = 0;
    std::vector<DiskFrame> disk = DiskFrames(ReadBytes(x.path), &major);
    EXPECT_EQ(4, major);
    ASSERT_EQ(2u, disk.size());
    EXPECT_EQ("TDRC", disk[0].id);
    EXPECT_EQ(Cat({Bytes{0}, Str("1999-05-06T07:08")}), disk[0].body);
    EXPECT_EQ(Cat({Bytes{0}, Str("Ann"), Bytes{0}, Str("Bob")}), disk[1].body);

    // A 2.4 tag without a recording time gets one for its year.
    File y(Cat({Tag(4, 0, Frame24("TIT2", Cat({Bytes{0}, Str("T")})), 200),
                MpegFrames(kMp3Header128, 2)}));
    index = FindFrame(y.f.get(), kFrameTYER, 1);
    SetFrameText(y.f.get(), index, kFrameTYER, "2010");
    EXPECT_EQ(FrameId("TDRC"), y.f->frames[index].identifier);
    EXPECT_EQ("2010", Text(y.f.get(), kFrameTYER));
}

// A 2.3 tag stays 2.3; a file without a tag gets the version of the setting (2.3 unless set).
TEST(TagVersion, A23TagStaysAndNewTagsTakeTheSetting) {
    File v23(Cat({Tag(3, 0, Frame23("TIT2", TextBody("T")), 100), MpegFrames(kMp3Header128, 2)}));
    EXPECT_EQ(0, SetNewTagVersion(v23.f.get(), 4));  // a tag of the file keeps its version
    ASSERT_EQ(1, WriteId3v2(v23.f.get()));
    EXPECT_EQ(3, ReadBytes(v23.path)[3]);
    for (int setting : {3, 4}) {
        File none(MpegFrames(kMp3Header128, 2));
        EXPECT_EQ(1, SetNewTagVersion(none.f.get(), setting));
        int index = FindFrame(none.f.get(), kFrameTYER, 1);
        SetFrameText(none.f.get(), index, kFrameTYER, "2001");
        ASSERT_EQ(1, WriteId3v2(none.f.get()));
        int major = 0;
        std::vector<DiskFrame> disk = DiskFrames(ReadBytes(none.path), &major);
        EXPECT_EQ(setting, major);
        ASSERT_EQ(1u, disk.size());
        EXPECT_EQ(setting == 4 ? "TDRC" : "TYER", disk[0].id);
    }
    File plain(MpegFrames(kMp3Header128, 2));
    int index = FindFrame(plain.f.get(), kFrameTIT2, 1);
    SetFrameText(plain.f.get(), index, kFrameTIT2, "T");
    ASSERT_EQ(1, WriteId3v2(plain.f.get()));
    EXPECT_EQ(3, ReadBytes(plain.path)[3]);
}

// ---- the converter ------------------------------------------------------------------------

struct ConvertCase {
    const char* name;
    Bytes v23;  // 2.3 frames
    Bytes v24;  // their 2.4 form
};

// Each way by the frame table: dates merged or split, frames renamed or dropped, several values
// joined for 2.3 and split again for 2.4, UTF-8 into UTF-16.
TEST(TagConvert, Between23And24) {
    const Bytes utf16 = Cat({Bytes{1}, Utf16(u"Ж", false, true)});
    const struct {
        const char* name;
        Bytes from;
        int fromMajor;
        Bytes to;  // frames of the other version, in the 2.3 frame layout
    } cases[] = {
        {"year, day and time",
         Cat({Frame23("TYER", TextBody("2004")), Frame23("TDAT", TextBody("0605")),
              Frame23("TIME", TextBody("0708"))}),
         3, Frame23("TDRC", TextBody("2004-05-06T07:08"))},
        {"year alone", Frame23("TYER", TextBody("1987")), 3, Frame23("TDRC", TextBody("1987"))},
        {"original year", Frame23("TORY", TextBody("1971")), 3, Frame23("TDOR", TextBody("1971"))},
        {"2.3-only frames dropped",
         Cat({Frame23("TRDA", TextBody("x")), Frame23("TSIZ", TextBody("9")),
              Frame23("RVAD", Bytes{1, 2}), Frame23("TIT2", TextBody("t"))}),
         3, Frame23("TIT2", TextBody("t"))},
        {"involved people up", Frame23("IPLS", TextBody("mix")), 3,
         Frame23("TIPL", TextBody("mix"))},
        {"joined text split", Frame23("TPE1", TextBody("Ann; Bob")), 3,
         Frame23("TPE1", Cat({TextBody("Ann"), Bytes{0}, Str("Bob")}))},
        {"recording time split", Frame23("TDRC", Cat({Bytes{3}, Str("2004-05-06T07:08:09")})), 4,
         Cat({Frame23("TYER", TextBody("2004")), Frame23("TDAT", TextBody("0605")),
              Frame23("TIME", TextBody("0708"))})},
        {"original release", Frame23("TDOR", TextBody("1971-03")), 4,
         Frame23("TORY", TextBody("1971"))},
        {"2.4-only frames dropped, sort names kept",
         Cat({Frame23("TMOO", TextBody("calm")), Frame23("TDEN", TextBody("2001")),
              Frame23("RVA2", Bytes{0, 1}), Frame23("TSOP", TextBody("Ann"))}),
         4, Frame23("TSOP", TextBody("Ann"))},
        {"involved people down", Frame23("TIPL", TextBody("mix")), 4,
         Frame23("IPLS", TextBody("mix"))},
        {"values joined", Frame23("TPE1", Cat({TextBody("Ann"), Bytes{0}, Str("Bob")})), 4,
         Frame23("TPE1", TextBody("Ann; Bob"))},
        {"UTF-8 into UTF-16", Frame23("TIT2", Cat({Bytes{3}, Str("Ж")})), 4,
         Frame23("TIT2", utf16)},
        {"unknown frames go across", Frame23("XYZ1", Bytes{3, 1, 2}), 4,
         Frame23("XYZ1", Bytes{3, 1, 2})},
    };
    for (const auto& c : cases) {
        // The frames held with 2.3 flags either way; Frame24 and Frame23 differ only in the
        // size bytes, which for these small bodies are the same.
        File x(Cat({Tag((uint8_t)c.fromMajor, 0, c.from, 300), MpegFrames(kMp3Header128, 2)}));
        const int to = c.fromMajor == 3 ? 4 : 3;
        ASSERT_EQ(1, ConvertId3v2(x.f.get(), to)) << c.name;
        ASSERT_EQ(1, WriteId3v2(x.f.get())) << c.name;
        int major = 0;
        std::vector<DiskFrame> disk = DiskFrames(ReadBytes(x.path), &major);
        EXPECT_EQ(to, major) << c.name;
        int unused = 0;
        std::vector<DiskFrame> expected = DiskFrames(Tag(3, 0, c.to, 300), &unused);
        EXPECT_TRUE(expected == disk) << c.name;
    }
}

// Going there and back gives the values and the date back.
TEST(TagConvert, RoundTripKeepsValuesAndDates) {
    const Bytes frames =
        Cat({Frame24("TDRC", Cat({Bytes{0}, Str("2004-05-06T07:08")})),
             Frame24("TPE1", Cat({Bytes{0}, Str("Ann"), Bytes{0}, Str("Bob")})),
             Frame24("TXXX", Cat({Bytes{0}, Str("CATALOG"), Bytes{0}, Str("X1")}))});
    File x(Cat({Tag(4, 0, frames, 300), MpegFrames(kMp3Header128, 2)}));
    ASSERT_EQ(1, ConvertId3v2(x.f.get(), 3));
    EXPECT_EQ(3, TagMajorOf(x.f.get()));
    EXPECT_EQ("2004", Text(x.f.get(), kFrameTYER));
    ASSERT_EQ(1, ConvertId3v2(x.f.get(), 4));
    ASSERT_EQ(1, WriteId3v2(x.f.get()));
    int major = 0, unused = 0;
    EXPECT_TRUE(DiskFrames(ReadBytes(x.path), &major) == DiskFrames(Tag(4, 0, frames), &unused));
    EXPECT_EQ(0, ConvertId3v2(x.f.get(), 2));
}

// Memory that runs out at any point of a conversion: 0, and every frame still a whole frame of
// the list (no half-made date, no frame lost but the ones the move drops).
TEST(TagConvert, MemoryRunningOutLeavesWholeFrames) {
    const Bytes frames = Cat({Frame24("TDRC", Cat({Bytes{3}, Str("2004-05-06T07:08")})),
                              Frame24("TPE1", Cat({Bytes{3}, Str("Ann"), Bytes{0}, Str("Bob")})),
                              Frame24("TIT2", Cat({Bytes{3}, Str("Ж")})),
                              Frame24("TDOR", Cat({Bytes{0}, Str("1971")}))});
    for (int to : {3, 4}) {
        for (int fault = 1;; ++fault) {
            File x(Cat({Tag(4, 0, frames, 300), MpegFrames(kMp3Header128, 2)}));
            if (to == 4) ASSERT_EQ(1, ConvertId3v2(x.f.get(), 3));
            TagAllocFaultArm(fault);
            int done = ConvertId3v2(x.f.get(), to);
            const int calls = TagAllocCalls();
            TagAllocFaultArm(0);
            EXPECT_EQ(to, TagMajorOf(x.f.get()));
            for (uint32_t i = 0; i < x.f->frameCount; ++i) {
                FrameValue value;
                EXPECT_EQ(1, ParseFrameValue(x.f->frames[i], &value)) << fault << " frame " << i;
            }
            EXPECT_EQ("Ж", Text(x.f.get(), kFrameTIT2)) << fault;
            if (done) {
                EXPECT_EQ("2004", Text(x.f.get(), kFrameTYER));
                break;
            }
            ASSERT_LT(fault, calls + 1) << "a conversion failed with no fault left to arm";
        }
    }
}

// ---- merged rows -----------------------------------------------------------------------------

struct Selection {
    std::vector<std::unique_ptr<File>> files;
    std::vector<const AudioFile*> list() const {
        std::vector<const AudioFile*> out;
        for (const auto& f : files) out.push_back(f->f.get());
        return out;
    }
};

const FrameRow* RowOf(const std::vector<FrameRow>& rows, const char* id, const char* desc = "") {
    for (const FrameRow& row : rows)
        if (row.identifier == ParseFrameId(id) && row.description == desc) return &row;
    return nullptr;
}

// One row per field any file has; a shared value shows, a value that differs or that some files
// lack shows the keep mark; setting a row reaches every file and leaves the other rows alone.
TEST(FrameRows, MergedRowsAndTheKeepMark) {
    SetLanguageIndex(kLanguageEnglish);
    Selection s;
    const Bytes gain = Cat({Bytes{0}, Str("REPLAYGAIN_TRACK_GAIN"), Bytes{0}, Str("-6.48 dB")});
    const Bytes priv = Cat({Str("owner"), Bytes{0, 1, 2, 3}});
    const Bytes frames[3] = {
        Cat({Frame23("TALB", TextBody("Album")), Frame23("TPE2", TextBody("VA")),
             Frame23("TPOS", TextBody("1/2")), Frame23("TXXX", gain), Frame23("PRIV", priv)}),
        Cat({Frame23("TALB", TextBody("Album")), Frame23("TPE2", TextBody("VA")),
             Frame23("TPOS", TextBody("2/2")), Frame23("PRIV", priv)}),
        Cat({Frame23("TALB", TextBody("Album")), Frame23("TPE2", TextBody("VA")),
             Frame23("PRIV", priv), Frame23("TPOS", TextBody("2/2"))}),
    };
    for (const Bytes& f : frames)
        s.files.emplace_back(new File(Cat({Tag(3, 0, f, 400), MpegFrames(kMp3Header128, 2)})));
    std::vector<const AudioFile*> list = s.list();
    std::vector<FrameRow> rows = MergeFrameRows(list.data(), (int)list.size());
    ASSERT_EQ(5u, rows.size());
    const FrameRow* albumArtist = RowOf(rows, "TPE2");
    ASSERT_NE(nullptr, albumArtist);
    EXPECT_EQ("Album artist", albumArtist->name);
    EXPECT_EQ("VA", albumArtist->value);
    EXPECT_EQ(1, albumArtist->shared);
    EXPECT_EQ("<keep>", RowOf(rows, "TPOS")->value);
    const FrameRow* user = RowOf(rows, "TXXX", "REPLAYGAIN_TRACK_GAIN");
    ASSERT_NE(nullptr, user);
    EXPECT_EQ("<keep>", user->value);  // two files lack it
    EXPECT_EQ(1, user->files);
    EXPECT_EQ("User field: REPLAYGAIN_TRACK_GAIN", user->name);
    const FrameRow* bytes = RowOf(rows, "PRIV", "owner");
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(0, bytes->editable);
    EXPECT_EQ("owner, 9 bytes", bytes->value);
    SetLanguageIndex(kLanguageRussian);
    EXPECT_EQ("<оставить>", MergeFrameRows(list.data(), 3)[2].value);
    EXPECT_EQ("Номер диска", MergeFrameRows(list.data(), 3)[2].name);
    SetLanguageIndex(kLanguageEnglish);

    // The disc number set over the selection, lyrics added to one file.
    const FrameRow disc = *RowOf(rows, "TPOS");
    for (auto& f : s.files) ASSERT_EQ(1, ApplyFrameRow(f->f.get(), disc, "1/2"));
    FrameRow lyrics = NewFrameRow(FrameId("USLT"), "", "rus");
    ASSERT_EQ(1, ApplyFrameRow(s.files[0]->f.get(), lyrics, "Строка\nещё строка"));
    EXPECT_EQ(0, ApplyFrameRow(s.files[0]->f.get(), *bytes, "typed"));
    for (auto& f : s.files) ASSERT_EQ(1, WriteId3v2(f->f.get()));

    for (size_t i = 0; i < s.files.size(); ++i) {
        int major = 0, unused = 0;
        std::vector<DiskFrame> disk = DiskFrames(ReadBytes(s.files[i]->path), &major);
        std::vector<DiskFrame> before = DiskFrames(Tag(3, 0, frames[i]), &unused);
        for (const DiskFrame& was : before) {
            bool found = false;
            for (const DiskFrame& now : disk)
                if (now.id == was.id) {
                    found = true;
                    if (was.id == "TPOS") EXPECT_EQ(TextBody("1/2"), now.body);
                    else EXPECT_TRUE(was == now) << was.id << " in file " << i;
                }
            EXPECT_TRUE(found) << was.id;
        }
        EXPECT_EQ(before.size() + (i == 0 ? 1 : 0), disk.size()) << i;
    }
    std::vector<FrameRow> after = MergeFrameRows(list.data(), 3);
    EXPECT_EQ("1/2", RowOf(after, "TPOS")->value);
    const FrameRow* words = RowOf(after, "USLT");
    ASSERT_NE(nullptr, words);
    EXPECT_EQ("rus", words->language);
    EXPECT_EQ("<keep>", words->value);
    FrameValue value;
    ParseFrameValue(s.files[0]->f->frames[FindFrameRow(s.files[0]->f.get(), *words)], &value);
    EXPECT_EQ("Строка\nещё строка", value.text);

    // A field deleted from every file has no row any more.
    for (auto& f : s.files)
        EXPECT_EQ(1, DeleteFrameRow(f->f.get(), *RowOf(after, "PRIV", "owner")));
    EXPECT_EQ(nullptr, RowOf(MergeFrameRows(list.data(), 3), "PRIV", "owner"));
    EXPECT_EQ(0, DeleteFrameRow(s.files[0]->f.get(), *RowOf(after, "PRIV", "owner")));
}

// Two frames of one field in a file are two rows; a rating is typed as its number.
TEST(FrameRows, RepeatedFieldsAndRatings) {
    SetLanguageIndex(kLanguageEnglish);
    const Bytes frames =
        Cat({Frame23("WOAR", Str("http://one/")), Frame23("WOAR", Str("http://two/")),
             Frame23("POPM", Cat({Str("me@x"), Bytes{0, 64}}))});
    File x(Cat({Tag(3, 0, frames, 300), MpegFrames(kMp3Header128, 2)}));
    const AudioFile* list[] = {x.f.get()};
    std::vector<FrameRow> rows = MergeFrameRows(list, 1);
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ("http://one/", rows[0].value);
    EXPECT_EQ("http://two/", rows[1].value);
    EXPECT_EQ(1, rows[1].occurrence);
    EXPECT_EQ("64", rows[2].value);
    EXPECT_EQ(0, ApplyFrameRow(x.f.get(), rows[2], "300"));
    ASSERT_EQ(1, ApplyFrameRow(x.f.get(), rows[2], "255"));
    ASSERT_EQ(1, ApplyFrameRow(x.f.get(), rows[1], "http://three/"));
    rows = MergeFrameRows(list, 1);
    EXPECT_EQ("http://one/", rows[0].value);
    EXPECT_EQ("http://three/", rows[1].value);
    EXPECT_EQ("255", rows[2].value);
    EXPECT_EQ("me@x", rows[2].description);
}

}  // namespace
