// Cover art between the engine and the independent readers (mutagen, eyeD3, TagLib): a front
// cover the engine writes reads back whole in each of them; pictures mutagen writes, in every
// text encoding, are parsed right by the engine; a replaced cover leaves the other pictures as
// they were. The pictures are real encoder output, made at test time by Pillow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tags/audio_file.h"
#include "tags/id3v2_picture.h"
#include "reader_output.h"
#include "test_support.h"

namespace {

using vt::Bytes;

// ---- pictures made by an encoder ---------------------------------------------------------

struct Image {
    // File name the generator script saves the picture under, and its key in the map Images()
    // returns.
    const char* name;
    // MIME type that ImageMime must give for the sniffed bytes, and that each reader must report
    // once the engine has written the picture as the cover.
    const char* mime;
    // Pixel size the generator script is given for this picture; the sniff test expects exactly
    // these numbers back.
    uint32_t width, height;
};
// Noise, so that the bytes hold every value; the JPEGs carry EXIF data before their frame.
const Image kImages[] = {
    {"baseline.jpg", "image/jpeg", 600, 600},
    {"progressive.jpg", "image/jpeg", 800, 450},
    {"cover.png", "image/png", 320, 240},
    {"small.gif", "image/gif", 16, 12},
};

// Run with the picture folder as its only argument, the script writes one file for each kImages
// entry, with the same names and sizes, so the two must change together; the GIF is converted to a
// palette first because GIF holds only palette images.
const char kImageMaker[] = R"PY(
import sys
from PIL import Image
folder = sys.argv[1]
def noise(w, h): return Image.effect_noise((w, h), 60).convert("RGB")
exif = Image.Exif()
exif[0x010F] = "Velmora"
noise(600, 600).save(folder + "/baseline.jpg", "JPEG", quality=85, exif=exif.tobytes())
noise(800, 450).save(folder + "/progressive.jpg", "JPEG", progressive=True, exif=exif.tobytes())
noise(320, 240).save(folder + "/cover.png", "PNG")
noise(16, 12).convert("P").save(folder + "/small.gif", "GIF")
)PY";

// A Python that can import module, or "" when none here can.
std::string PythonWith(const char* module) {
    // The absolute path is tried before whatever python3 is on PATH; the first interpreter that
    // can import the module is used.
    static const char* const kPythons[] = {"/usr/bin/python3", "python3"};
    for (const char* python : kPythons) {
        // The module name goes into the shell command unquoted, so it must be a plain module name;
        // all output is thrown away because only the exit status matters.
        std::string cmd = std::string(python) + " -c 'import " + module + "' >/dev/null 2>&1";
        if (system(cmd.c_str()) == 0) return python;
    }
    // Callers treat the empty result as a reason to skip, never as a failure.
    return "";
}

// Every call writes the same script.py in folder, so a second script run there replaces the first;
// args must already be quoted for the shell by the caller.
std::string RunScript(const std::string& python, const vt::TempDir& folder, const char* script,
                      const std::string& args, int* status) {
    std::string path = folder.Path("script.py");
    // The length comes from strlen, so the terminating NUL is not written into the script file.
    vt::WriteBytes(path, Bytes(script, script + strlen(script)));
    // Only the script path is quoted here; RunCommand merges error output into the returned text
    // and puts the exit status in *status.
    return RunCommand(python + " '" + path + "' " + args, status);
}

// The encoder's pictures by name, made once; empty when Pillow is missing.
const std::map<std::string, Bytes>& Images() {
    static std::map<std::string, Bytes> images;
    // made is set before any work is done, so a failed or skipped generation is never retried:
    // every later call gets the same map, which may be empty.
    static bool made = false;
    if (made) return images;
    made = true;
    std::string python = PythonWith("PIL");
    // Without Pillow the map stays empty, which NEED_IMAGES turns into a skip.
    if (python.empty()) return images;
    // The folder is removed when this function returns, so each picture is read into memory below
    // before that happens.
    vt::TempDir folder;
    int status = 0;
    std::string output =
        RunScript(python, folder, kImageMaker, "'" + folder.Dir().string() + "'", &status);
    // EXPECT rather than ASSERT, because an ASSERT cannot return from a function that returns a
    // reference.
    EXPECT_EQ(0, status) << output;
    // Each kImages entry gets a key even after a failed script, so NEED_IMAGES skips only when
    // Pillow is missing.
    for (const Image& image : kImages) images[image.name] = vt::ReadBytes(folder.Path(image.name));
    return images;
}

// GTEST_SKIP returns from the function it expands in, so this must be used in the test body
// itself, or in a macro expanded there, never in a helper.
#define NEED_IMAGES()                                                                    \
    do {                                                                                 \
        if (Images().empty()) GTEST_SKIP() << "no python3 with Pillow to make pictures"; \
    } while (0)

// ---- readers -----------------------------------------------------------------------------

// Every reader prints its pictures by type: "apic.<type>.data", ".mime", ".desc", each
// followed by a tab and the hex of the value (UTF-8 for texts).
const char kMutagenPictures[] = R"PY(
import sys
from mutagen.id3 import ID3
def put(k, v):
    print(k + "\t" + (v if isinstance(v, bytes) else str(v).encode("utf-8")).hex())
t = ID3(sys.argv[1])
put("version", "2.%d" % t.version[1])
for p in t.getall("APIC"):
    k = "apic.%d" % int(p.type)
    put(k + ".data", p.data); put(k + ".mime", p.mime); put(k + ".desc", p.desc)
)PY";

// Logging is disabled so eyeD3's warnings do not mix with the key lines; a MIME type that comes
// back as bytes is decoded as Latin-1 so that put always gets text.
const char kEyed3Pictures[] = R"PY(
import sys, logging
logging.disable(logging.CRITICAL)
import eyed3.id3
def put(k, v):
    print(k + "\t" + (v if isinstance(v, bytes) else str(v).encode("utf-8")).hex())
t = eyed3.id3.Tag()
t.parse(sys.argv[1], eyed3.id3.ID3_V2)
put("version", "2.%d" % t.version[1])
for i in t.images:
    k = "apic.%d" % i.picture_type
    mime = i.mime_type.decode("latin-1") if isinstance(i.mime_type, bytes) else i.mime_type
    put(k + ".data", i.image_data); put(k + ".mime", mime); put(k + ".desc", i.description)
)PY";

// One way to read a file's pictures: a Python script run by an interpreter that can import module,
// or the separately built TagLib program.
struct Reader {
    const char* name;
    const char* module;  // Python module it needs, or nullptr for the TagLib program
    // Source handed to RunScript; nullptr for TagLib, whose program path comes from
    // TaglibReader().
    const char* script;
};

// Each test parameterised over readers runs once for each entry; the name appears in test names
// and in failure messages.
const Reader kReaders[] = {
    {"mutagen", "mutagen", kMutagenPictures},
    {"eyeD3", "eyed3", kEyed3Pictures},
    {"TagLib", nullptr, nullptr},
};

// The picture keys of a reader's output (and its version), values decoded.
Fields ParseLines(const std::string& output) {
    Fields out;
    // Only version and apic.* keys are kept, which drops TagLib's other keys; a type seen twice
    // has already been joined into one value by ParseReaderLines, so key counts in the tests count
    // picture types, not frames.
    for (const auto& field : ParseReaderLines(output))
        if (field.first == "version" || field.first.compare(0, 5, "apic.") == 0)
            out.insert(field);
    return out;
}

// Reads path with the reader; skips the calling test when that reader is not installed.
#define READ_WITH(reader, path, folder, fields)                                                  \
    do {                                                                                         \
        std::string output_;                                                                     \
        int status_ = 0;                                                                         \
        if ((reader).module) {                                                                   \
            std::string python_ = PythonWith((reader).module);                                   \
            if (python_.empty())                                                                 \
                GTEST_SKIP() << "no python3 with " << (reader).module << " on this machine";     \
            output_ = RunScript(python_, folder, (reader).script, "'" + (path) + "'", &status_); \
        } else {                                                                                 \
            if (!TaglibReader()) GTEST_SKIP() << "the TagLib reader was not built (no libtag)";  \
            FILE* pipe_ =                                                                        \
                popen((std::string("'") + TaglibReader() + "' '" + (path) + "'").c_str(), "r");  \
            ASSERT_TRUE(pipe_ != nullptr);                                                       \
            char chunk_[4096];                                                                   \
            size_t got_;                                                                         \
            while ((got_ = fread(chunk_, 1, sizeof chunk_, pipe_)) > 0)                          \
                output_.append(chunk_, got_);                                                    \
            status_ = pclose(pipe_);                                                             \
        }                                                                                        \
        ASSERT_EQ(0, status_) << (reader).name << " failed:\n" << output_;                       \
        fields = ParseLines(output_);                                                            \
    } while (0)

// Picture data is compared as std::string because Fields holds strings; the iterator-range
// constructor copies every byte, zero bytes included.
std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Picture keys only, for comparing what a reader saw of the pictures.
Fields PictureKeys(const Fields& fields) {
    Fields out;
    // Only version is dropped, leaving a data, mime and desc key for each picture type.
    for (const auto& field : fields)
        if (field.first != "version") out.insert(field);
    return out;
}

// ---- the engine's side -------------------------------------------------------------------

// A small tag and audio frames: a cover makes the tag grow.
Bytes SmallTaggedFile() {
    // The tag is ID3v2.3, which is why the cover test expects every reader to report version 2.3
    // after the engine rewrites it.
    return vt::Cat({vt::Tag(3, 0, vt::Frame23("TIT2", vt::TextBody("Song")), 64),
                    vt::MpegFrames(vt::kMp3Header128, 24)});
}

// Sets the front cover with the engine and writes the tag; fails the test otherwise.
void WriteCover(const std::string& path, const Bytes& picture) {
    vt::Audio audio;
    // Opened with 1 as the last argument, where the tests that only read pass 0.
    ASSERT_EQ(1, Open(audio.get(), path.c_str(), 1));
    // The existing tag must be read before SetFrontCover so that its other frames are known and
    // survive the rewrite, which ReplaceCoverTest and ReplaceCoverFile check.
    ReadId3v2(audio.get());
    int changed = 0;
    ASSERT_EQ(1, SetFrontCover(audio.get(), picture.data(), (uint32_t)picture.size(), &changed));
    // Each caller sets a picture that differs from any cover already in the file, so changed must
    // come back 1.
    ASSERT_EQ(1, changed);
    // An ASSERT in a void helper returns only from the helper, which is why every caller checks
    // HasFatalFailure straight after.
    ASSERT_EQ(1, WriteId3v2(audio.get()));
}

class EngineCoverTest : public ::testing::TestWithParam<std::tuple<Image, Reader>> {};

TEST_P(EngineCoverTest, ReaderSeesTheFrontCoverWhole) {
    NEED_IMAGES();
    const Image& image = std::get<0>(GetParam());
    const Reader& reader = std::get<1>(GetParam());
    vt::TempDir folder;
    std::string path = folder.Path("song.mp3");
    vt::WriteBytes(path, SmallTaggedFile());
    const Bytes& picture = Images().at(image.name);
    WriteCover(path, picture);
    // Stops when WriteCover failed, so no reader is run on a file the engine did not write.
    if (HasFatalFailure()) return;

    Fields fields;
    READ_WITH(reader, path, folder, fields);
    // The cover is expected as type 3 with an empty description, the data byte for byte and the
    // table's MIME type.
    Fields expected = {
        {"apic.3.data", AsText(picture)},
        {"apic.3.mime", image.mime},
        {"apic.3.desc", ""},
    };
    EXPECT_EQ("2.3", fields["version"]) << reader.name;
    Fields seen = PictureKeys(fields);
    // Equal sizes together with the loop below mean exactly these three keys are present; any
    // other picture type would add keys.
    EXPECT_EQ(expected.size(), seen.size()) << reader.name << ": one picture and no other";
    for (const auto& e : expected) {
        // count is tested first so that a missing key fails here rather than comparing an empty
        // value; the message gives sizes instead of the picture bytes, which could be long.
        EXPECT_TRUE(seen.count(e.first) && seen[e.first] == e.second)
            << reader.name << " " << e.first << ": " << seen[e.first].size() << " bytes, "
            << e.second.size() << " written";
    }
}

// ---- pictures mutagen writes ---------------------------------------------------------------

struct PictureSource {
    // Name used in the generated test names.
    const char* name;
    int version;  // ID3v2 major version mutagen saves
    int encoding;  // of the texts (a Latin-1 description stays in encoding 0)
};

// Version 2.3 appears only with encoding 1 because that version defines only encodings 0 and 1;
// ReplaceCoverFile takes kSources[3] by index as its 2.3 source, so the order matters.
const PictureSource kSources[] = {
    {"v24_utf8", 4, 3},
    {"v24_utf16", 4, 1},
    {"v24_utf16be", 4, 2},
    {"v23_utf16", 3, 1},
};

// argv: the file (audio in it), the version, the encoding, the folder with the pictures.
const char kMutagenMaker[] = R"PY(
import sys
from mutagen.id3 import ID3, TIT2, APIC
path, version, enc, folder = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
def data(name): return open(folder + "/" + name, "rb").read()
t = ID3()
t.add(TIT2(encoding=enc, text="Pictures"))
t.add(APIC(encoding=enc, mime="image/png", type=4, desc="\u041d\u0430\u0437\u0430\u0434 \u263a",
           data=data("cover.png")))
t.add(APIC(encoding=enc, mime="image/jpeg", type=3, desc="Front \u00e9", data=data("baseline.jpg")))
t.add(APIC(encoding=0, mime="image/gif", type=0, desc="M\u00e9dium", data=data("small.gif")))
t.save(path, v2_version=version)
)PY";

// One picture the engine must report, matched to the script's APIC frames by its type.
struct Expected {
    uint8_t type;
    const char* image;
    const char* mime;
    const char* description;  // UTF-8
};
// Must stay in step with kMutagenMaker: same types, files, MIME types and descriptions, written
// here as the UTF-8 bytes of the script's strings; the GIF's description is split into two
// literals because the letters after a hex escape would otherwise be read as part of it.
const Expected kMutagenMade[] = {
    {4, "cover.png", "image/png", "\xD0\x9D\xD0\xB0\xD0\xB7\xD0\xB0\xD0\xB4 \xE2\x98\xBA"},
    {3, "baseline.jpg", "image/jpeg", "Front \xC3\xA9"},
    {0, "small.gif", "image/gif",
     "M\xC3\xA9"
     "dium"},
};

// Writes the source's file with mutagen; skips the calling test when mutagen is missing.
#define MAKE_SOURCE(source, path, folder)                                                        \
    do {                                                                                         \
        NEED_IMAGES();                                                                           \
        std::string python_ = PythonWith("mutagen");                                             \
        if (python_.empty()) GTEST_SKIP() << "no python3 with mutagen to write the file";        \
        vt::WriteBytes(path, vt::MpegFrames(vt::kMp3Header128, 24));                             \
        for (const auto& image_ : Images())                                                      \
            vt::WriteBytes((folder).Path(image_.first), image_.second);                          \
        int status_ = 0;                                                                         \
        std::string output_ = RunScript(python_, folder, kMutagenMaker,                          \
                                        "'" + (path) + "' " + std::to_string((source).version) + \
                                            " " + std::to_string((source).encoding) + " '" +     \
                                            (folder).Dir().string() + "'",                       \
                                        &status_);                                               \
        ASSERT_EQ(0, status_) << output_;                                                        \
    } while (0)

class MutagenPicturesTest : public ::testing::TestWithParam<PictureSource> {};

TEST_P(MutagenPicturesTest, EngineParsesEveryPicture) {
    vt::TempDir folder;
    std::string path = folder.Path("song.mp3");
    MAKE_SOURCE(GetParam(), path, folder);
    vt::Audio audio;
    ASSERT_EQ(1, Open(audio.get(), path.c_str(), 0));
    ASSERT_EQ(1, ReadId3v2(audio.get()));
    std::vector<PictureEntry> list = ListPictures(audio.get());
    // The script writes three APIC frames, one each of types 4, 3 and 0.
    ASSERT_EQ(3u, list.size());
    for (const Expected& e : kMutagenMade) {
        const PictureEntry* found = nullptr;
        // If two entries share a type the last one wins; the script writes no such pair.
        for (const PictureEntry& entry : list)
            if (entry.type == e.type) found = &entry;
        ASSERT_TRUE(found != nullptr) << "no picture of type " << (int)e.type;
        ASSERT_EQ(1, found->readable) << e.image;
        EXPECT_STREQ(e.mime, found->mime) << e.image;
        // frameIndex indexes audio->frames, and found->fields holds offsets into that frame's
        // data, such as dataStart where the picture bytes begin.
        const Id3v2Frame& frame = audio->frames[found->frameIndex];
        char description[128];
        // The buffer size is passed so the description written into it is bounded.
        PictureDescription(frame, found->fields, description, sizeof description);
        EXPECT_STREQ(e.description, description) << e.image;
        const Bytes& picture = Images().at(e.image);
        // The size is asserted before memcmp, so the comparison never reads past the end of the
        // frame's picture bytes.
        ASSERT_EQ(picture.size(), found->dataSize) << e.image;
        EXPECT_EQ(0, memcmp(picture.data(), frame.data + found->fields.dataStart, picture.size()))
            << e.image;
    }
    int cover = FindFrontCover(audio.get());
    ASSERT_GE(cover, 0);
    PictureFields fields;
    ParsePictureFrame(audio->frames[cover], &fields);
    // Type 3 is the front cover, so only the JPEG qualifies, even though the PNG frame comes first
    // in the tag.
    EXPECT_EQ(3, fields.type);
    CoverSummary summary = SummariseCover(audio.get());
    // baseline.jpg was made at 600 by 600, so the summary must take its size from the JPEG frame
    // that follows the EXIF data.
    EXPECT_EQ(kImageJpeg, summary.format);
    EXPECT_EQ(600u, summary.width);
    EXPECT_EQ(600u, summary.height);
}

// What the encoder wrote, sniffed: the format and the pixel size it was asked for.
TEST(PictureSniffInterop, EncoderOutputSniffsToItsSize) {
    NEED_IMAGES();
    // All four pictures, the GIF included, which the engine cover test leaves out.
    for (const Image& image : kImages) {
        const Bytes& bytes = Images().at(image.name);
        ImageInfo info;
        EXPECT_EQ(1, SniffImage(bytes.data(), bytes.size(), &info)) << image.name;
        EXPECT_STREQ(image.mime, ImageMime(info.format)) << image.name;
        EXPECT_EQ(image.width, info.width) << image.name;
        EXPECT_EQ(image.height, info.height) << image.name;
    }
}

class ReplaceCoverTest : public ::testing::TestWithParam<std::tuple<PictureSource, Reader>> {};

// The cover replaced by the engine: the reader sees the new one (type 3, its MIME type, no
// description) and the other pictures exactly as before.
TEST_P(ReplaceCoverTest, OtherPicturesStayAsTheyWere) {
    const PictureSource& source = std::get<0>(GetParam());
    const Reader& reader = std::get<1>(GetParam());
    vt::TempDir folder;
    std::string path = folder.Path("song.mp3");
    MAKE_SOURCE(source, path, folder);
    Fields before, after;
    // before holds what this reader made of mutagen's file, so the comparison below is against the
    // reader's own view and not against the script's values.
    READ_WITH(reader, path, folder, before);
    const Bytes& cover = Images().at("cover.png");
    // The PNG replaces the JPEG front cover, while the PNG already in the file stays as type 4.
    WriteCover(path, cover);
    if (HasFatalFailure()) return;
    READ_WITH(reader, path, folder, after);

    // The engine must keep the source's version: a 2.4 tag must not come back as 2.3.
    EXPECT_EQ(source.version == 4 ? "2.4" : "2.3", after["version"]) << reader.name;
    // Three pictures times data, mime and desc give nine keys; the loop below means nothing if the
    // reader missed one, hence the ASSERT.
    ASSERT_EQ(9u, PictureKeys(before).size()) << reader.name << " read three pictures";
    EXPECT_EQ(9u, PictureKeys(after).size()) << reader.name;
    for (const auto& field : PictureKeys(before)) {
        // Keys starting with apic.3. belong to the cover being replaced and are checked on their
        // own below.
        if (field.first.compare(0, 7, "apic.3.") == 0) continue;
        EXPECT_TRUE(after[field.first] == field.second)
            << reader.name << " " << field.first << " changed";
    }
    // The new cover is checked the same way as in EngineCoverTest: its data, its MIME type and an
    // empty description.
    EXPECT_TRUE(after["apic.3.data"] == AsText(cover)) << reader.name;
    EXPECT_EQ("image/png", after["apic.3.mime"]) << reader.name;
    EXPECT_EQ("", after["apic.3.desc"]) << reader.name;
}

// A 2.3 source keeps its other picture frames byte for byte in the file itself.
TEST(ReplaceCoverFile, FramesOfA23SourceStayByteForByte) {
    vt::TempDir folder;
    std::string path = folder.Path("song.mp3");
    // kSources[3] is the 2.3 source whose texts use encoding 1.
    MAKE_SOURCE(kSources[3], path, folder);
    // Opens the file afresh on each call, so the second call sees what WriteCover put on disk; an
    // ASSERT inside returns only from the lambda, leaving bodies cleared or partly filled.
    auto pictureBodies = [&](std::vector<Bytes>* bodies) {
        vt::Audio audio;
        ASSERT_EQ(1, Open(audio.get(), path.c_str(), 0));
        ReadId3v2(audio.get());
        bodies->clear();
        for (const PictureEntry& entry : ListPictures(audio.get())) {
            // Only the cover is skipped, since replacing it is the one change allowed.
            if (entry.type == kPictureFrontCover) continue;
            const Id3v2Frame& frame = audio->frames[entry.frameIndex];
            // The frame bytes are copied because audio is released when the lambda returns.
            bodies->push_back(Bytes(frame.data, frame.data + frame.size));
        }
    };
    std::vector<Bytes> before, after;
    pictureBodies(&before);
    // A different JPEG replaces the existing front cover, so the cover frame must change while the
    // two others must not.
    WriteCover(path, Images().at("progressive.jpg"));
    if (HasFatalFailure()) return;
    pictureBodies(&after);
    // The two kept pictures are types 4 and 0.
    ASSERT_EQ(2u, before.size());
    EXPECT_EQ(before, after);
    Bytes file = vt::ReadBytes(path);
    // Besides the parsed bodies matching, each old body must also appear verbatim in the raw file.
    for (const Bytes& body : before)
        EXPECT_NE(std::search(file.begin(), file.end(), body.begin(), body.end()), file.end());
}

// gtest finds these through argument-dependent lookup, since they share the anonymous namespace
// with the types, and prints the name instead of the raw bytes of the parameter in failure
// messages.
void PrintTo(const Image& i, std::ostream* os) { *os << i.name; }
void PrintTo(const Reader& r, std::ostream* os) { *os << r.name; }
void PrintTo(const PictureSource& s, std::ostream* os) { *os << s.name; }

// Test names: the picture's or source's name with its dot made an underscore, and the reader.
std::string NameOf(const char* text) {
    // gtest test names may hold only letters, digits and underscores, so the dot in a picture's
    // file name has to go; the source and reader names already fit.
    std::string name(text);
    for (char& c : name)
        if (c == '.') c = '_';
    return name;
}

// kImages + 3 leaves out small.gif, giving three pictures times three readers, nine tests.
INSTANTIATE_TEST_SUITE_P(Interop, EngineCoverTest,
                         ::testing::Combine(::testing::ValuesIn(kImages, kImages + 3),
                                            ::testing::ValuesIn(kReaders)),
                         [](const ::testing::TestParamInfo<std::tuple<Image, Reader>>& info) {
                             return NameOf(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });
// One test for each of the four sources.
INSTANTIATE_TEST_SUITE_P(Interop, MutagenPicturesTest, ::testing::ValuesIn(kSources),
                         [](const ::testing::TestParamInfo<PictureSource>& info) {
                             return NameOf(info.param.name);
                         });
// Four sources times three readers, twelve tests.
INSTANTIATE_TEST_SUITE_P(
    Interop, ReplaceCoverTest,
    ::testing::Combine(::testing::ValuesIn(kSources), ::testing::ValuesIn(kReaders)),
    [](const ::testing::TestParamInfo<std::tuple<PictureSource, Reader>>& info) {
        return NameOf(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
