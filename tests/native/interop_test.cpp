// Tags the engine writes must read the same in other programs, and frames it does not know
// (cover art, private data) must leave a write-back exactly as they came in. The readers are
// Debian's mutagen and eyeD3 (Python) and TagLib (a small program built beside the suite).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "pages/tag_edits.h"
#include "tags/audio_file.h"
#include "tags/code_page.h"
#include "tags/genres.h"
#include "reader_output.h"
#include "test_support.h"

namespace {

typedef std::vector<uint8_t> Bytes;

const int kAudioFrames = 24;
const uint8_t kFrameHeader[] = {0xFF, 0xFB, 0x90, 0x64};  // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz
const uint32_t kFrameLength = 417;

// ---- files -------------------------------------------------------------------------------

Bytes AudioFrames() {
    Bytes out;
    for (int f = 0; f < kAudioFrames; ++f) {
        out.insert(out.end(), kFrameHeader, kFrameHeader + 4);
        for (uint32_t i = 4; i < kFrameLength; ++i) out.push_back((uint8_t)((i * 31 + f) & 0x7F));
    }
    return out;
}

Bytes Text(const std::string& s) {
    Bytes out(1, 0);  // encoding byte 0: ISO-8859-1
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

void PutSyncsafe(Bytes* out, uint32_t n) {
    for (int shift = 21; shift >= 0; shift -= 7) out->push_back((uint8_t)((n >> shift) & 0x7F));
}

void PutBig32(Bytes* out, uint32_t n) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back((uint8_t)(n >> shift));
}

// One frame in the 2.3 layout (plain 32-bit size) or the 2.4 one (seven bits per size byte).
Bytes Frame(int major, const char* id, const Bytes& body) {
    Bytes out(id, id + 4);
    if (major == 4) PutSyncsafe(&out, (uint32_t)body.size());
    else PutBig32(&out, (uint32_t)body.size());
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Inserts a zero after every 0xFF that a reader could take for a sync or a stuffing byte.
Bytes Unsynchronise(const Bytes& in) {
    Bytes out;
    for (size_t i = 0; i < in.size(); ++i) {
        out.push_back(in[i]);
        if (in[i] == 0xFF && (i + 1 == in.size() || (in[i + 1] & 0xE0) == 0xE0 || in[i + 1] == 0))
            out.push_back(0);
    }
    return out;
}

Bytes Tag(int major, uint8_t flags, const Bytes& content, uint32_t padding) {
    Bytes out = {'I', 'D', '3', (uint8_t)major, 0, flags};
    PutSyncsafe(&out, (uint32_t)(content.size() + padding));
    out.insert(out.end(), content.begin(), content.end());
    out.insert(out.end(), padding, 0);
    return out;
}

// Cover art whose bytes hold every value an unsynchronising or text-minded writer trips on.
Bytes PictureData() {
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (int i = 0; i < 400; ++i)
        out.push_back((uint8_t)(i % 3 == 0 ? 0xFF : i % 3 == 1 ? 0xE0 + (i & 0x1F) : 0));
    return out;
}

Bytes ApicBody() {
    const char head[] = "\0image/png\0\x03";  // encoding, MIME type, picture type (front cover)
    Bytes body(head, head + sizeof head - 1);
    body.push_back(0);  // empty description
    Bytes picture = PictureData();
    body.insert(body.end(), picture.begin(), picture.end());
    return body;
}

const char kPrivOwner[] = "org.velmora.test";
Bytes PrivBody() {
    Bytes body(kPrivOwner, kPrivOwner + sizeof kPrivOwner);  // owner with its terminator
    for (int i = 0; i < 64; ++i) body.push_back((uint8_t)(255 - i * 4));
    return body;
}

int Contains(const Bytes& hay, const Bytes& needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

std::string Hex(const Bytes& b) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t c : b) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// The ID3v1 block holds code page 1252 bytes here, which the readers take as ISO-8859-1 and
// hand back as UTF-8.
std::string Latin1ToUtf8(const std::string& in) {
    std::string out;
    for (unsigned char c : in) {
        if (c < 0x80) {
            out += (char)c;
        } else {
            out += (char)(0xC0 | c >> 6);
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// ---- readers -----------------------------------------------------------------------------

// Each reader prints "key<TAB>hex of the UTF-8 value" lines with these keys, so one table of
// expected values serves them all.
const char kMutagenScript[] = R"PY(
import sys
from mutagen.id3 import ID3, ParseID3v1
from mutagen.mp3 import MP3
def put(k, v):
    print(k + "\t" + (v if isinstance(v, bytes) else str(v).encode("utf-8")).hex())
path = sys.argv[1]
t = ID3(path, translate=False, load_v1=False)
put("version", "2.%d" % t.version[1])
for key, fid in (("title", "TIT2"), ("artist", "TPE1"), ("album", "TALB"), ("year", "TYER"),
                 ("track", "TRCK"), ("composer", "TCOM"), ("encoder", "TENC"),
                 ("copyright", "TCOP"), ("origartist", "TOPE")):
    if fid in t: put(key, t[fid].text[0])
if "TCON" in t: put("genre", t["TCON"].genres[0])
for c in t.getall("COMM"): put("comment", c.text[0])
for w in t.getall("WXXX"): put("url", w.url)
for p in t.getall("APIC"): put("picture", p.data)
for p in t.getall("PRIV"): put("private", p.owner.encode() + b"|" + p.data)
info = MP3(path).info
put("bitrate", info.bitrate // 1000)
put("samplerate", info.sample_rate)
with open(path, "rb") as f:
    f.seek(-128, 2)
    v1 = ParseID3v1(f.read(128)) or {}
names = {"TIT2": "title", "TPE1": "artist", "TALB": "album", "TDRC": "year", "COMM": "comment",
         "TRCK": "track", "TCON": "genre"}
for fid, frame in v1.items():
    if fid in names:
        put("v1." + names[fid], frame.genres[0] if fid == "TCON" else frame.text[0])
)PY";

const char kEyed3Script[] = R"PY(
import sys, logging
logging.disable(logging.CRITICAL)
import eyed3.id3, eyed3.mp3
def put(k, v):
    print(k + "\t" + (v if isinstance(v, bytes) else str(v).encode("utf-8")).hex())
path = sys.argv[1]
t = eyed3.id3.Tag()
t.parse(path, eyed3.id3.ID3_V2)
put("version", "2.%d" % t.version[1])
put("title", t.title); put("artist", t.artist); put("album", t.album)
put("year", t.getBestDate())
n, total = t.track_num
put("track", "%d/%d" % (n, total) if total else n)
put("composer", t.composer); put("encoder", t.encoded_by)
put("copyright", t.copyright); put("origartist", t.original_artist)
put("genre", t.genre.name)
for c in t.comments: put("comment", c.text)
for u in t.user_url_frames: put("url", u.url.decode("latin-1") if isinstance(u.url, bytes) else u.url)
for i in t.images: put("picture", i.image_data)
for p in t.privates: put("private", p.owner_id + b"|" + p.owner_data)
info = eyed3.mp3.Mp3AudioFile(path).info
put("bitrate", info.bit_rate[1]); put("samplerate", info.sample_freq)
v1 = eyed3.id3.Tag()
if v1.parse(path, eyed3.id3.ID3_V1):
    put("v1.title", v1.title); put("v1.artist", v1.artist); put("v1.album", v1.album)
    put("v1.year", v1.getBestDate()); put("v1.track", v1.track_num[0]); put("v1.genre", v1.genre.name)
    for c in v1.comments: put("v1.comment", c.text)
)PY";

// A Python that can import module, or "" when none here can.
std::string PythonWith(const char* module) {
    static const char* const kPythons[] = {"/usr/bin/python3", "python3"};
    for (const char* python : kPythons) {
        std::string cmd = std::string(python) + " -c 'import " + module + "' >/dev/null 2>&1";
        if (system(cmd.c_str()) == 0) return python;
    }
    return "";
}

struct Reader {
    const char* name;
    const char* module;  // Python module it needs, or nullptr for the TagLib program
    const char* script;
};

const Reader kReaders[] = {
    {"mutagen", "mutagen", kMutagenScript},
    {"eyeD3", "eyed3", kEyed3Script},
    {"TagLib", nullptr, nullptr},
};

// Reads path with the reader; skips the calling test when that reader is not installed.
#define READ_WITH(reader, path, folder, fields)                                                \
    do {                                                                                       \
        std::string cmd_;                                                                      \
        if ((reader).module) {                                                                 \
            std::string python_ = PythonWith((reader).module);                                 \
            if (python_.empty())                                                               \
                GTEST_SKIP() << "no python3 with " << (reader).module << " on this machine";   \
            std::string script_ = (folder).Path("reader.py");                                  \
            vt::WriteBytes(script_,                                                            \
                           Bytes((reader).script, (reader).script + strlen((reader).script))); \
            cmd_ = python_ + " '" + script_ + "' '" + (path) + "'";                            \
        } else {                                                                               \
            const char* program_ = TaglibReader();                                             \
            if (!program_) GTEST_SKIP() << "the TagLib reader was not built (no libtag1-dev)"; \
            cmd_ = std::string("'") + program_ + "' '" + (path) + "'";                         \
        }                                                                                      \
        int status_ = 0;                                                                       \
        const std::string raw_ = RunCommand(cmd_, &status_);                                   \
        fields = ParseReaderLines(raw_);                                                       \
        ASSERT_EQ(status_, 0) << (reader).name << " failed:\n" << raw_;                        \
    } while (0)

// ---- engine steps ------------------------------------------------------------------------

void SetText(AudioFile* audio, uint32_t id, const char* text) {
    int index = FindFrame(audio, id, 1);
    ASSERT_GE(index, 0);
    if (id == FrameId("COMM")) SetCommentFrame(audio, index, text);
    else if (id == FrameId("WXXX")) SetUrlFrame(audio, index, text);
    else SetTextFrame(audio, index, id, text);
}

// The texts the engine writes, UTF-8 as every text of the program: plain ASCII goes into
// encoding 0, the others (a title in three scripts and an emoji, an accented artist) into UTF-16.
struct Written {
    uint32_t id;
    const char* key;
    const char* text;
};
const Written kWritten[] = {
    {FrameId("TIT2"), "title",
     "\xE5\x9D\x82\xE6\x9C\xAC\xE9\xBE\x8D\xE4\xB8\x80 \xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE "
     "\xF0\x9F\x8E\xB5"},
    {FrameId("TPE1"), "artist", "Sigur R\xC3\xB3s"},
    {FrameId("TALB"), "album", "First Light"},
    {FrameId("TYER"), "year", "1999"},
    {FrameId("TRCK"), "track", "3/12"},
    {FrameId("TCOM"), "composer", "A. Composer"},
    {FrameId("TENC"), "encoder", "Velmora"},
    {FrameId("TCOP"), "copyright", "2024 Nobody"},
    {FrameId("TOPE"), "origartist", "Original Folk"},
    {FrameId("COMM"), "comment", "Written by the engine"},
    {FrameId("WXXX"), "url", "http://example.org/band"},
};
const int kGenre = 17;  // Rock

// Gives a file of plain audio both tags as an editing page would; fails the test otherwise.
void WriteEngineTags(const std::string& path) {
    AudioFile audio;
    Reset(&audio);
    ASSERT_EQ(Open(&audio, path.c_str(), 1), 1);
    ReadId3v1(&audio);
    ReadId3v2(&audio);
    for (const Written& w : kWritten) SetText(&audio, w.id, w.text);
    char genre[64];
    GenreNumberedText(kGenre, genre, sizeof genre);
    SetText(&audio, FrameId("TCON"), genre);
    SetId3v1Text(&audio, kFieldTitle, "Caf\xC3\xA9 del Mar");
    // Beyond the code page: the block holds "?" for each character, and only the block.
    SetId3v1Text(&audio, kFieldArtist, "The \xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE Band");
    SetId3v1Text(&audio, kFieldAlbum, "First Light");
    SetId3v1Text(&audio, kFieldYear, "1999");
    SetId3v1Text(&audio, kFieldComment, "Twenty-eight bytes of text!!");
    SetId3v1Track(&audio, "7");
    audio.id3v1[kV1Genre] = kGenre;
    EXPECT_EQ(WriteId3v2(&audio), 1);
    EXPECT_EQ(WriteId3v1(&audio), 1);
    Release(&audio);
}

class ReaderTest : public ::testing::TestWithParam<Reader> {};

TEST_P(ReaderTest, ReadsWhatTheEngineWrote) {
    vt::TempDir folder;
    std::string path = folder.Path("song.mp3");
    vt::WriteBytes(path, AudioFrames());
    WriteEngineTags(path);
    if (HasFatalFailure()) return;

    Fields fields;
    READ_WITH(GetParam(), path, folder, fields);
    std::map<std::string, std::string> expected = {
        {"version", "2.3"},
        {"genre", "Rock"},
        {"bitrate", "128"},
        {"samplerate", "44100"},
        {"v1.title", Latin1ToUtf8("Caf\xE9 del Mar")},
        {"v1.artist", "The ???? Band"},
        {"v1.album", "First Light"},
        {"v1.year", "1999"},
        {"v1.comment", "Twenty-eight bytes of text!!"},
        {"v1.track", "7"},
        {"v1.genre", "Rock"},
    };
    for (const Written& w : kWritten) expected[w.key] = w.text;
    for (const auto& e : expected) {
        EXPECT_EQ(fields.count(e.first) ? fields[e.first] : "<absent>", e.second)
            << GetParam().name << " field " << e.first;
    }
}

// ---- frames the engine does not know -----------------------------------------------------

struct Source {
    const char* name;
    int major;
    uint8_t flags;  // tag flags: 0x80 unsynchronised, 0x40 extended header
    uint32_t padding;  // room left in the tag; 0 makes the edited tag grow
};

const Source kSources[] = {
    {"v23", 3, 0x00, 600},
    {"v23_grows", 3, 0x00, 0},
    {"v23_unsync", 3, 0x80, 600},
    {"v23_ext_header", 3, 0x40, 600},
    {"v24", 4, 0x00, 600},
    {"v24_grows", 4, 0x00, 0},
    {"v24_ext_header", 4, 0x40, 600},
};

// A tag of that layout holding a title, cover art and private data, followed by audio.
Bytes ForeignFile(const Source& s) {
    Bytes frames =
        vt::Cat({Frame(s.major, "TIT2", Text("Old title")), Frame(s.major, "APIC", ApicBody()),
                 Frame(s.major, "PRIV", PrivBody())});
    if (s.flags & 0x80) frames = Unsynchronise(frames);
    Bytes extended;
    if ((s.flags & 0x40) && s.major == 3) extended = {0, 0, 0, 6, 0, 0, 0, 0, 0, 0};
    if ((s.flags & 0x40) && s.major == 4) extended = {0, 0, 0, 6, 1, 0};
    return vt::Cat({Tag(s.major, s.flags, vt::Cat({extended, frames}), s.padding), AudioFrames()});
}

// Reads the file, changes the title and writes the tag back, as the ID3v2 page does.
void RetitleWithEngine(const std::string& path) {
    AudioFile audio;
    Reset(&audio);
    ASSERT_EQ(Open(&audio, path.c_str(), 1), 1);
    ASSERT_EQ(ReadId3v2(&audio), 1);
    char title[64];
    ASSERT_GE(FindFrameText(&audio, FrameId("TIT2"), title, sizeof title), 0);
    EXPECT_STREQ(title, "Old title");
    SetText(&audio, FrameId("TIT2"), "New title");
    EXPECT_EQ(WriteId3v2(&audio), 1);
    Release(&audio);
}

class ForeignFrameTest : public ::testing::TestWithParam<Source> {};
class ReaderTextTest : public ::testing::TestWithParam<Reader> {};

TEST_P(ForeignFrameTest, SurviveWriteBackByteForByte) {
    vt::TempDir folder;
    std::string path = folder.Path("foreign.mp3");
    vt::WriteBytes(path, ForeignFile(GetParam()));
    RetitleWithEngine(path);
    if (HasFatalFailure()) return;

    Bytes after = vt::ReadBytes(path);
    ASSERT_GE(after.size(), 10u);
    const int major = GetParam().major == 4 ? 4 : 3;
    EXPECT_EQ(after[3], major) << "written back in its version";
    // In the tag's layout each frame must come out whole: its size, no flags, same body.
    EXPECT_TRUE(Contains(after, Frame(major, "APIC", ApicBody()))) << "cover art changed";
    EXPECT_TRUE(Contains(after, Frame(major, "PRIV", PrivBody()))) << "private frame changed";
    EXPECT_TRUE(Contains(after, Frame(major, "TIT2", Text("New title"))));
    uint32_t tagSize = (uint32_t)after[6] << 21 | after[7] << 14 | after[8] << 7 | after[9];
    Bytes audio = AudioFrames();
    ASSERT_EQ(after.size(), 10 + tagSize + audio.size());
    EXPECT_TRUE(std::equal(audio.begin(), audio.end(), after.begin() + 10 + tagSize))
        << "audio behind the tag changed";
}

TEST_P(ForeignFrameTest, ReaderSeesThemAfterWriteBack) {
    vt::TempDir folder;
    std::string path = folder.Path("foreign.mp3");
    vt::WriteBytes(path, ForeignFile(GetParam()));
    RetitleWithEngine(path);
    if (HasFatalFailure()) return;

    Fields fields;
    READ_WITH(kReaders[0], path, folder, fields);
    Bytes picture = PictureData();
    Bytes priv = PrivBody();
    std::string owner(kPrivOwner);
    std::string expectedPicture(picture.begin(), picture.end());
    std::string expectedPrivate =
        owner + "|" + std::string(priv.begin() + owner.size() + 1, priv.end());
    EXPECT_EQ(fields["title"], "New title");
    // Binary values: report sizes, not a screenful of escaped bytes.
    EXPECT_TRUE(fields["picture"] == expectedPicture)
        << "picture differs: " << fields["picture"].size() << " bytes read, "
        << expectedPicture.size() << " written";
    EXPECT_TRUE(fields["private"] == expectedPrivate)
        << "private frame differs: " << fields["private"].size() << " bytes read, "
        << expectedPrivate.size() << " written";
}

// ---- texts as current writers make them ----------------------------------------------------

// Each reader prints every text it finds, keyed by what it is: a comment by its description
// ("comment" for the plain one), the date as far as the reader gives it.
const char kMutagenTexts[] = R"PY(
import sys
from mutagen.id3 import ID3
def put(k, v):
    print(k + "\t" + (v if isinstance(v, bytes) else str(v).encode("utf-8")).hex())
t = ID3(sys.argv[1])
put("version", "2.%d" % t.version[1])
for key, fid in (("title", "TIT2"), ("artist", "TPE1"), ("album", "TALB"), ("track", "TRCK"),
                 ("composer", "TCOM")):
    if fid in t: put(key, t[fid].text[0])
if "TCON" in t: put("genre", t["TCON"].genres[0])
if "TDRC" in t: put("date", str(t["TDRC"].text[0])[:16])
for c in t.getall("COMM"): put("comm." + c.desc if c.desc else "comment", c.text[0])
for p in t.getall("APIC"): put("picture", p.data); put("picture.desc", p.desc)
for w in t.getall("WXXX"): put("url", w.url)
)PY";

const char kEyed3Texts[] = R"PY(
import sys, logging
logging.disable(logging.CRITICAL)
import eyed3.id3
def put(k, v):
    print(k + "\t" + (v if isinstance(v, bytes) else str(v).encode("utf-8")).hex())
t = eyed3.id3.Tag()
t.parse(sys.argv[1], eyed3.id3.ID3_V2)
put("version", "2.%d" % t.version[1])
put("title", t.title); put("artist", t.artist); put("album", t.album)
put("track", t.track_num[0])
if t.composer: put("composer", t.composer)
if t.genre: put("genre", t.genre.name)
d = t.getBestDate()
if d: put("date", str(d)[:10])
for c in t.comments: put("comm." + c.description if c.description else "comment", c.text)
for i in t.images: put("picture", i.image_data); put("picture.desc", i.description)
for u in t.user_url_frames: put("url", u.url.decode("latin-1") if isinstance(u.url, bytes) else u.url)
)PY";

const Reader kTextReaders[] = {
    {"mutagen", "mutagen", kMutagenTexts},
    {"eyeD3", "eyed3", kEyed3Texts},
    {"TagLib", nullptr, nullptr},
};

// Makes a tagged file as mutagen writes it: argv 1 the file (audio already in it), argv 2 the
// text encoding (2 UTF-16BE, 3 UTF-8), saved as ID3v2.4.
const char kMutagenMaker[] = R"PY(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TCON, TRCK, TDRC, COMM, APIC, WXXX
path, enc = sys.argv[1], int(sys.argv[2])
t = ID3()
t.add(TIT2(encoding=enc, text="Bj\u00f6rk"))
t.add(TPE1(encoding=enc, text="Caf\u00e9 Tacvba"))
t.add(TALB(encoding=enc, text="Homogenic"))
t.add(TCON(encoding=enc, text="Electronic"))
t.add(TRCK(encoding=enc, text="3/10"))
t.add(TDRC(encoding=enc, text="1997-09-22T10:30"))
t.add(COMM(encoding=enc, lang="eng", desc="iTunSMPB", text=" 00000000 00000210 000007E4"))
t.add(COMM(encoding=enc, lang="eng", desc="", text="Caf\u00e9 comment"))
t.add(APIC(encoding=enc, mime="image/png", type=3, desc="Front", data=bytes(range(256)) * 3))
t.add(WXXX(encoding=enc, desc="", url="http://example.org/"))
t.save(path, v2_version=4)
)PY";

Bytes Utf16Le(const std::u16string& text) {
    Bytes out = {0xFF, 0xFE};
    for (char16_t unit : text) {
        out.push_back((uint8_t)unit);
        out.push_back((uint8_t)(unit >> 8));
    }
    return out;
}

Bytes Latin1(const char* text) { return Bytes(text, text + strlen(text)); }

Bytes Utf16Text(const std::u16string& text) { return vt::Cat({Bytes{1}, Utf16Le(text)}); }

Bytes Utf16Comment(const std::u16string& description, const std::u16string& text) {
    return vt::Cat({Bytes{1, 'e', 'n', 'g'}, Utf16Le(description), Bytes{0, 0}, Utf16Le(text)});
}

// An ID3v2.3 tag as iTunes and many Windows players write it: UTF-16 texts with a byte-order
// mark, the normalisation data in a described comment before the plain one, cover art.
Bytes Utf16TagFile(const std::u16string& title, const std::u16string& artist) {
    Bytes frames = vt::Cat({
        Frame(3, "TIT2", Utf16Text(title)),
        Frame(3, "TPE1", Utf16Text(artist)),
        Frame(3, "TALB", Utf16Text(u"Homogenic")),
        Frame(3, "TCON", Utf16Text(u"Electronic")),
        Frame(3, "TRCK", Utf16Text(u"3/10")),
        Frame(3, "TYER", Utf16Text(u"1997")),
        Frame(3, "TDAT", Utf16Text(u"2209")),
        Frame(3, "TIME", Utf16Text(u"1030")),
        Frame(3, "COMM",
              Utf16Comment(u"iTunNORM", u" 00000A2B 00000C3D 0000126F 00001A2B 0001ABCD")),
        Frame(3, "COMM", Utf16Comment(u"", u"Caf\u00E9 comment")),
        Frame(3, "APIC", ApicBody()),
        Frame(3, "WXXX",
              vt::Cat({Bytes{1}, Utf16Le(u""), Bytes{0, 0}, Latin1("http://example.org/")})),
    });
    return vt::Cat({Tag(3, 0, frames, 400), AudioFrames()});
}

struct TextSource {
    const char* name;
    int mutagenEncoding;  // 0: built from bytes here
};

const TextSource kTextSources[] = {
    {"v23_utf16_itunes", 0},
    {"v24_utf8", 3},
    {"v24_utf16be", 2},
};

// Writes the source's file; skips the calling test when mutagen is needed and missing.
#define MAKE_SOURCE(source, path, folder)                                                    \
    do {                                                                                     \
        if ((source).mutagenEncoding == 0) {                                                 \
            vt::WriteBytes(path, Utf16TagFile(u"Bj\u00F6rk", u"Caf\u00E9 Tacvba"));          \
            break;                                                                           \
        }                                                                                    \
        std::string python_ = PythonWith("mutagen");                                         \
        if (python_.empty()) GTEST_SKIP() << "no python3 with mutagen to write the file";    \
        vt::WriteBytes(path, AudioFrames());                                                 \
        std::string maker_ = (folder).Path("maker.py");                                      \
        vt::WriteBytes(maker_, Bytes(kMutagenMaker, kMutagenMaker + strlen(kMutagenMaker))); \
        std::string cmd_ = python_ + " '" + maker_ + "' '" + (path) + "' " +                 \
                           std::to_string((source).mutagenEncoding);                         \
        ASSERT_EQ(system(cmd_.c_str()), 0) << cmd_;                                          \
    } while (0)

std::string Shown(const AudioFile* audio, uint32_t id) {
    char text[kPathSize];
    return FindFrameText(audio, id, text, sizeof text) < 0 ? "<absent>" : text;
}

// The frames of the ID3v2.3 tag at the head of bytes: identifier and body.
std::vector<std::pair<std::string, Bytes>> Frames23(const Bytes& file) {
    std::vector<std::pair<std::string, Bytes>> out;
    if (file.size() < 10) return out;
    uint32_t end = 10 + ((uint32_t)file[6] << 21 | file[7] << 14 | file[8] << 7 | file[9]);
    for (uint32_t at = 10; at + 10 <= end && at + 10 <= file.size() && file[at] != 0;) {
        uint32_t size =
            (uint32_t)file[at + 4] << 24 | file[at + 5] << 16 | file[at + 6] << 8 | file[at + 7];
        if (at + 10 + size > file.size()) break;
        out.push_back({std::string(file.begin() + at, file.begin() + at + 4),
                       Bytes(file.begin() + at + 10, file.begin() + at + 10 + size)});
        at += 10 + size;
    }
    return out;
}

// Saves one changed field as the ID3v2 page does: every known frame made, the album set.
void SaveAlbum(const std::string& path, const char* album) {
    Id3v2Edits edits;
    memset(&edits, 0, sizeof edits);
    edits.marked[kV2PageAlbum] = 1;
    snprintf(edits.text[kV2PageAlbum], kPageTextSize, "%s", album);
    AudioFile audio;
    Reset(&audio);
    ASSERT_EQ(Open(&audio, path.c_str(), 1), 1);
    ASSERT_EQ(ReadId3v2(&audio), 1);
    ASSERT_EQ(ApplyId3v2Edits(&audio, &edits), 1);
    EXPECT_EQ(WriteId3v2(&audio), 1);
    Release(&audio);
}

class TextSourceTest : public ::testing::TestWithParam<TextSource> {};

// Into UTF-8 whatever the source's encodings.
TEST_P(TextSourceTest, EngineReadsTheTextsYearAndPlainComment) {
    vt::TempDir folder;
    std::string path = folder.Path("song.mp3");
    MAKE_SOURCE(GetParam(), path, folder);
    AudioFile audio;
    Reset(&audio);
    ASSERT_EQ(Open(&audio, path.c_str(), 0), 1);
    ASSERT_EQ(ReadId3v2(&audio), 1);
    EXPECT_EQ(Shown(&audio, kFrameTIT2), "Bj\xC3\xB6rk");
    EXPECT_EQ(Shown(&audio, kFrameTPE1), "Caf\xC3\xA9 Tacvba");
    EXPECT_EQ(Shown(&audio, kFrameTALB), "Homogenic");
    EXPECT_EQ(Shown(&audio, kFrameTCON), "Electronic");
    EXPECT_EQ(Shown(&audio, kFrameTRCK), "3/10");
    EXPECT_EQ(Shown(&audio, kFrameTYER), "1997");
    EXPECT_EQ(Shown(&audio, kFrameCOMM), "Caf\xC3\xA9 comment");
    EXPECT_EQ(Shown(&audio, kFrameWXXX), "http://example.org/");
    Release(&audio);
}

class TextInteropTest : public ::testing::TestWithParam<std::tuple<TextSource, Reader>> {};

// After a save of one changed field every reader reads every other frame back the same, from a
// tag of the source's version (a 2.3 one with encodings 0 and 1 only); cover art and described
// comments are unchanged.
TEST_P(TextInteropTest, OneChangedFieldKeepsEveryOtherText) {
    const TextSource& source = std::get<0>(GetParam());
    const Reader& reader = std::get<1>(GetParam());
    vt::TempDir folder;
    std::string path = folder.Path("song.mp3");
    MAKE_SOURCE(source, path, folder);
    Bytes original = vt::ReadBytes(path);
    Fields before, after;
    READ_WITH(reader, path, folder, before);
    SaveAlbum(path, "Homogenic (Remastered)");
    if (HasFatalFailure()) return;
    READ_WITH(reader, path, folder, after);

    EXPECT_EQ(before["title"], "Bj\xC3\xB6rk") << reader.name << " read the source";
    EXPECT_EQ(after["album"], "Homogenic (Remastered)") << reader.name;
    // The tag keeps its version.
    EXPECT_EQ(after["version"], original[3] == 4 ? "2.4" : "2.3") << reader.name;
    for (const auto& field : before) {
        if (field.first == "album" || field.first == "version") continue;
        EXPECT_TRUE(after[field.first] == field.second)
            << reader.name << " " << field.first << ": \"" << after[field.first] << "\", was \""
            << (field.first == "picture" ? "<bytes>" : field.second) << "\"";
    }

    // A 2.3 tag has encodings 0 and 1 only; the described comments of a 2.3 source byte for byte.
    Bytes now = vt::ReadBytes(path);
    for (const auto& frame : original[3] == 3 ? Frames23(now) : Frames23(Bytes())) {
        bool hasEncoding = frame.first[0] == 'T' || frame.first == "COMM" ||
                           frame.first == "WXXX" || frame.first == "APIC";
        if (hasEncoding && !frame.second.empty())
            EXPECT_LE(frame.second[0], 1) << frame.first << " in encoding " << (int)frame.second[0];
    }
    if (original[3] == 3) {
        Bytes normalisation = Frame(
            3, "COMM", Utf16Comment(u"iTunNORM", u" 00000A2B 00000C3D 0000126F 00001A2B 0001ABCD"));
        EXPECT_TRUE(Contains(now, normalisation)) << "the iTunNORM comment changed";
        EXPECT_TRUE(Contains(now, Frame(3, "APIC", ApicBody()))) << "the cover art changed";
    }
}

// Under the Russian code page: Cyrillic read and saved stays Cyrillic for every reader, and so
// does a character outside that code page, which the engine reads whole too.
TEST_P(ReaderTextTest, EveryScriptUnderCodePage1251) {
    vt::TempDir folder;
    std::string path = folder.Path("song.mp3");
    vt::WriteBytes(path, Utf16TagFile(u"\u041A\u0438\u043D\u043E", u"Bj\u00F6rk"));
    struct Russian {
        Russian() { SetTagCodePage(1251); }
        ~Russian() { SetTagCodePage(kSystemCodePage); }
    } russian;
    AudioFile audio;
    Reset(&audio);
    ASSERT_EQ(Open(&audio, path.c_str(), 1), 1);
    ASSERT_EQ(ReadId3v2(&audio), 1);
    std::string title = Shown(&audio, kFrameTIT2), artist = Shown(&audio, kFrameTPE1);
    EXPECT_EQ(title, "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE");
    EXPECT_EQ(artist, "Bj\xC3\xB6rk");
    // Title and artist go back from the texts read, the album gets a Cyrillic one.
    SetFrameText(&audio, FindFrame(&audio, kFrameTIT2, 1), kFrameTIT2, title.c_str());
    SetFrameText(&audio, FindFrame(&audio, kFrameTPE1, 1), kFrameTPE1, artist.c_str());
    SetFrameText(&audio, FindFrame(&audio, kFrameTALB, 1), kFrameTALB,
                 "\xD0\x93\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD0\xB0 "
                 "\xD0\xBA\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB8");
    EXPECT_EQ(WriteId3v2(&audio), 1);
    Release(&audio);

    Fields fields;
    READ_WITH(GetParam(), path, folder, fields);
    EXPECT_EQ(fields["title"], "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE") << GetParam().name;
    EXPECT_EQ(fields["album"],
              "\xD0\x93\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD0\xB0 "
              "\xD0\xBA\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB8")
        << GetParam().name;
    EXPECT_EQ(fields["artist"], "Bj\xC3\xB6rk") << GetParam().name;
}

void PrintTo(const TextSource& s, std::ostream* os) { *os << s.name; }

INSTANTIATE_TEST_SUITE_P(Interop, TextSourceTest, ::testing::ValuesIn(kTextSources),
                         [](const ::testing::TestParamInfo<TextSource>& info) {
                             return std::string(info.param.name);
                         });
INSTANTIATE_TEST_SUITE_P(Interop, TextInteropTest,
                         ::testing::Combine(::testing::ValuesIn(kTextSources),
                                            ::testing::ValuesIn(kTextReaders)),
                         [](const ::testing::TestParamInfo<std::tuple<TextSource, Reader>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });
INSTANTIATE_TEST_SUITE_P(Interop, ReaderTextTest, ::testing::ValuesIn(kTextReaders),
                         [](const ::testing::TestParamInfo<Reader>& info) {
                             return std::string(info.param.name);
                         });

void PrintTo(const Reader& r, std::ostream* os) { *os << r.name; }
void PrintTo(const Source& s, std::ostream* os) { *os << s.name; }

std::string ReaderName(const ::testing::TestParamInfo<Reader>& info) { return info.param.name; }
std::string SourceName(const ::testing::TestParamInfo<Source>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Interop, ReaderTest, ::testing::ValuesIn(kReaders), ReaderName);
INSTANTIATE_TEST_SUITE_P(Interop, ForeignFrameTest, ::testing::ValuesIn(kSources), SourceName);

}  // namespace
