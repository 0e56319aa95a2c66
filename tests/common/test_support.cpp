#include "test_support.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace vt {

TempDir::TempDir() {
    static unsigned counter = 0;
    std::mt19937 random((unsigned)std::chrono::steady_clock::now().time_since_epoch().count() +
                        ++counter * 7919u);
    fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = base / ("velmora-test-" + std::to_string(random()));
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            dir_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code error;
    for (auto& entry : fs::recursive_directory_iterator(dir_, error)) {
        std::error_code ignored;
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(dir_, error);
}

// Paths in the tests are UTF-8 like the program's: a narrow std::filesystem path is not, on
// Windows, so every conversion goes through u8path and u8string.
std::string TempDir::Path(const std::string& name) const {
    return (dir_ / fs::u8path(name)).u8string();
}

std::vector<std::string> TempDir::Names() const {
    std::vector<std::string> names;
    for (auto& entry : fs::directory_iterator(dir_))
        names.push_back(entry.path().filename().u8string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string TestDataDir() { return FixturePath("peers"); }

std::string FixturePath(const std::string& relative) {
#ifdef VELMORA_FIXTURES_DIR
    fs::path dir = VELMORA_FIXTURES_DIR;
#else
    fs::path dir = "tests/fixtures";
#endif
    return (dir / fs::u8path(relative)).make_preferred().u8string();
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(fs::u8path(path), std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(fs::u8path(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool PathExists(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::u8path(path), error);
}

void SetReadOnly(const std::string& path, bool readOnly) {
    const fs::perms writes =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(fs::u8path(path), readOnly ? writes : fs::perms::owner_write,
                    readOnly ? fs::perm_options::remove : fs::perm_options::add);
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Str(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Repeat(uint8_t byte, size_t count) { return Bytes(count, byte); }

Bytes Noise(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (auto& b : bytes) b = (uint8_t)(random() % 255);  // never 0xFF: no frame sync
    return bytes;
}

Bytes Slice(const Bytes& bytes, size_t from, size_t length) {
    if (from > bytes.size()) return {};
    size_t n = std::min(length, bytes.size() - from);
    return Bytes(bytes.begin() + (ptrdiff_t)from, bytes.begin() + (ptrdiff_t)(from + n));
}

static void PutBe(Bytes& out, uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) out.push_back((uint8_t)(value >> (8 * i)));
}

static void PutSyncsafe(Bytes& out, uint32_t value) {
    for (int shift = 21; shift >= 0; shift -= 7) out.push_back((uint8_t)(value >> shift & 0x7F));
}

Bytes Frame23(const char* id, const Bytes& body, uint16_t flags) {
    Bytes out(id, id + 4);
    PutBe(out, (uint32_t)body.size(), 4);
    PutBe(out, flags, 2);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes Frame24(const char* id, const Bytes& body, uint16_t flags) {
    Bytes out(id, id + 4);
    PutSyncsafe(out, (uint32_t)body.size());
    PutBe(out, flags, 2);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes Frame22(const char* id, const Bytes& body) {
    Bytes out(id, id + 3);
    PutBe(out, (uint32_t)body.size(), 3);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes TagHeader(uint8_t major, uint8_t flags, uint32_t tagSize) {
    Bytes out = {'I', 'D', '3', major, 0, flags};
    PutSyncsafe(out, tagSize);
    return out;
}

Bytes Tag(uint8_t major, uint8_t flags, const Bytes& content, int64_t tagSize) {
    size_t size = tagSize < 0 ? content.size() : (size_t)tagSize;
    Bytes out = TagHeader(major, flags, (uint32_t)size);
    out.insert(out.end(), content.begin(), content.end());
    if (out.size() < 10 + size) out.resize(10 + size, 0);
    return out;
}

Bytes TextBody(const std::string& text) { return Cat({Bytes{0}, Str(text)}); }

Bytes Unsynchronise(const Bytes& bytes) {
    Bytes out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        out.push_back(bytes[i]);
        if (bytes[i] == 0xFF &&
            (i + 1 == bytes.size() || bytes[i + 1] == 0 || bytes[i + 1] >= 0xE0))
            out.push_back(0);
    }
    return out;
}

Bytes MpegFrame(uint32_t header) {
    MpegInfo info;
    int length = DecodeFrameHeader(header, &info);
    if (length < 4) throw std::runtime_error("not a usable frame header");
    Bytes out;
    PutBe(out, header, 4);
    Bytes fill = Noise((size_t)length - 4, header);
    out.insert(out.end(), fill.begin(), fill.end());
    return out;
}

Bytes MpegFrames(uint32_t header, int count) {
    Bytes one = MpegFrame(header), out;
    for (int i = 0; i < count; ++i) out.insert(out.end(), one.begin(), one.end());
    return out;
}

Bytes EncoderAudio(int count) {
    Bytes first = MpegFrame(kMp3Header128);
    std::fill(first.begin() + 4, first.begin() + 36, 0);
    memcpy(first.data() + 36, "Info", 4);
    return Cat({first, MpegFrames(kMp3Header128, count)});
}

std::vector<OverlongTagFile> OverlongTagFiles() {
    Bytes title = Frame23("TIT2", TextBody("Ten chars!"));  // 21 bytes
    Bytes twoFrames = Cat({title, Frame23("TPE1", TextBody("Artist"))});
    std::vector<OverlongTagFile> files;
    Bytes audio = EncoderAudio(20);
    files.push_back(
        {"size 8000 over 21 bytes of frames", Cat({TagHeader(3, 0, 8000), title, audio}), audio});
    // Padding that is neither a whole number of words nor word-aligned, then the audio.
    files.push_back({"size 8000 over frames and 13 bytes of padding",
                     Cat({TagHeader(3, 0, 8000), title, Repeat(0, 13), audio}), audio});
    audio = EncoderAudio(40);  // 17,097 bytes in all
    files.push_back({"size bytes 00 00 80 80",
                     Cat({Str("ID3"), Bytes{3, 0, 0, 0, 0, 0x80, 0x80}, twoFrames, audio}), audio});
    Bytes unsynchronised = Unsynchronise(
        Cat({Frame23("TIT2", Bytes{1, 0xFF, 0xFE, 'A', 0}), Frame23("TPE1", TextBody("B"))}));
    files.push_back({"unsynchronised tag of size 5000",
                     Cat({TagHeader(3, 0x80, 5000), unsynchronised, Repeat(0, 7), audio}), audio});
    files.push_back({"2.4 tag of size 5000 with a footer flag",
                     Cat({TagHeader(4, 0x10, 5000), Frame24("TIT2", TextBody("T")), audio}),
                     audio});
    return files;
}

Bytes UninterpretableFrames() {
    return Cat({Frame23("TPE1", Cat({Bytes{9}, Str("unknown encoding")})),
                Frame23("TALB", Cat({Bytes{0, 0, 0, 40, 0x78, 0x9C}, Noise(30, 2)}), 0x0080),
                Frame23("COMM", Cat({Bytes{7}, Str("engdesc"), Bytes{0}, Str("x")}))});
}

Bytes UnicodeTag(bool v24Utf8) {
    if (v24Utf8) {
        auto text = [](const std::string& utf8) { return Cat({Bytes{3}, Str(utf8)}); };
        return Tag(4, 0,
                   Cat({Frame24("TIT2", text("Bj\xC3\xB6rk")), Frame24("TPE1", text("Caf\xC3\xA9")),
                        Frame24("TDRC", text("1997-09-22")),
                        Frame24("COMM", Cat({Bytes{3}, Str("eng"), Str("iTunSMPB"), Bytes{0},
                                             Str(" 00000000")})),
                        Frame24("COMM", Cat({Bytes{3}, Str("eng"), Bytes{0}, Str("Nice")}))}),
                   300);
    }
    auto utf16 = [](const std::u16string& text) {
        Bytes out = {0xFF, 0xFE};
        for (char16_t unit : text) {
            out.push_back((uint8_t)unit);
            out.push_back((uint8_t)(unit >> 8));
        }
        return out;
    };
    auto comment = [&](const std::u16string& description, const std::u16string& text) {
        return Cat({Bytes{1}, Str("eng"), utf16(description), Bytes{0, 0}, utf16(text)});
    };
    return Tag(3, 0,
               Cat({Frame23("TIT2", Cat({Bytes{1}, utf16(u"Bj\u00F6rk")})),
                    Frame23("TPE1", Cat({Bytes{1}, utf16(u"Caf\u00E9")})),
                    Frame23("TYER", Cat({Bytes{1}, utf16(u"1997")})),
                    Frame23("COMM", comment(u"iTunNORM", u" 00000A2B")),
                    Frame23("COMM", comment(u"", u"Nice"))}),
               300);
}

Bytes InfoFrame(uint32_t header, const char* tag, uint32_t frames, uint32_t bytes) {
    MpegInfo info;
    int length = DecodeFrameHeader(header, &info);
    bool mpeg1 = (header >> 19 & 3) == 3, mono = (header >> 6 & 3) == 3;
    bool vbri = strcmp(tag, "VBRI") == 0;
    size_t at = vbri ? 36 : mpeg1 ? (mono ? 21 : 36) : (mono ? 13 : 21);
    Bytes out;
    PutBe(out, header, 4);
    out.resize(at, 0);
    out.insert(out.end(), tag, tag + 4);
    if (vbri) {
        PutBe(out, 1, 2);  // version
        PutBe(out, 0, 2);  // delay
        PutBe(out, 75, 2);  // quality
        PutBe(out, bytes, 4);
        PutBe(out, frames, 4);
        PutBe(out, 0, 4);  // no table entries: their count, scale, size and frames each
        PutBe(out, 0, 4);
    } else {
        PutBe(out, bytes ? 0x7 : 0x5, 4);
        PutBe(out, frames, 4);
        if (bytes) PutBe(out, bytes, 4);
        for (int i = 0; i < 100; ++i) out.push_back((uint8_t)(i * 256 / 100));
    }
    if (length < 0 || out.size() > (size_t)length)
        throw std::runtime_error("the information header does not fit the frame");
    out.resize((size_t)length, 0);
    return out;
}

Bytes Id3v1Block(const std::string& title, const std::string& artist, const std::string& album,
                 const std::string& year, const std::string& comment, int track, uint8_t genre) {
    Bytes out(128, 0);
    memcpy(out.data(), "TAG", 3);
    auto put = [&](size_t at, const std::string& text, size_t width) {
        memcpy(out.data() + at, text.data(), std::min(width, text.size()));
    };
    put(3, title, 30);
    put(33, artist, 30);
    put(63, album, 30);
    put(93, year, 4);
    put(97, comment, track >= 0 ? 28 : 30);
    if (track >= 0) {
        out[125] = 0;
        out[126] = (uint8_t)track;
    }
    out[127] = genre;
    return out;
}

std::string FrameTextOf(const AudioFile* audio, const char (&id)[5]) {
    char text[kPathSize];
    if (FindFrameText(audio, FrameId(id), text, sizeof text) < 0) return "";
    return text;
}

}  // namespace vt
