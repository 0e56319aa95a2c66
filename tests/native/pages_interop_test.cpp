// A file saved through the tag pages' save steps reads back with the same texts in an
// independent reader (Debian's python3-mutagen).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "pages/tag_edits.h"
#include "test_support.h"

using namespace vt;

namespace {

// Prints "key=value" per field mutagen finds, ID3v2 first, then the ID3v1 block as "v1.key".
const char kReader[] = R"PY(
import sys
from mutagen.id3 import ID3, ParseID3v1
path = sys.argv[1]
t = ID3(path, translate=False, load_v1=False)
for fid in ("TRCK", "TIT2", "TPE1", "TALB", "TYER", "TCOM", "TOPE", "TCOP", "TENC"):
    if fid in t: print(fid + "=" + t[fid].text[0])
if "TCON" in t: print("TCON=" + t["TCON"].genres[0])
for c in t.getall("COMM"): print("COMM=" + c.text[0].replace("\r", "\\r").replace("\n", "\\n"))
for w in t.getall("WXXX"): print("WXXX=" + w.url)
with open(path, "rb") as f:
    f.seek(-128, 2)
    v1 = ParseID3v1(f.read(128)) or {}
for fid, frame in sorted(v1.items()):
    print("v1." + fid + "=" + (frame.genres[0] if fid == "TCON" else str(frame.text[0])))
)PY";

// Debian's python3 carries Debian's mutagen; a python3 earlier on the PATH may not.
std::string PythonWithMutagen() {
    // Tries the system interpreter first, then whichever python3 the PATH finds, and returns the
    // first one whose `import mutagen` exits with status 0.
    for (const char* python : {"/usr/bin/python3", "python3"})
        if (system((std::string(python) + " -c 'import mutagen' >/dev/null 2>&1").c_str()) == 0)
            return python;
    // An empty result makes the test skip instead of fail.
    return "";
}

// Writes the Python reader into the temp dir, runs it on the file and turns each output line into
// a map entry split at the first '='; if a key repeats, the later line overwrites the earlier one.
std::map<std::string, std::string> ReadWithMutagen(const std::string& python, const TempDir& dir,
                                                   const std::string& path) {
    std::map<std::string, std::string> fields;
    std::string script = dir.Path("reader.py");
    WriteBytes(script, Str(kReader));
    // Both paths are wrapped in single quotes, and stderr is merged into the pipe so that a Python
    // error shows up as parsed output.
    FILE* pipe = popen((python + " '" + script + "' '" + path + "' 2>&1").c_str(), "r");
    // If the process cannot start, the empty map makes every expected lookup fail.
    if (!pipe) return fields;
    char line[1024];
    while (fgets(line, sizeof line, pipe)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        size_t eq = s.find('=');
        // A line with no '=', such as a traceback line, is stored whole under "!", so only the
        // last such line is kept.
        fields[eq == std::string::npos ? "!" : s.substr(0, eq)] =
            eq == std::string::npos ? s : s.substr(eq + 1);
    }
    pclose(pipe);
    return fields;
}

TEST(PagesInterop, SavedTagsReadTheSameInMutagen) {
    std::string python = PythonWithMutagen();
    if (python.empty()) GTEST_SKIP() << "python3-mutagen is not installed";
    TempDir dir;
    std::string path = dir.Path("song.mp3");
    // The file starts with both an ID3v2.3 tag holding only the title "Old" and an ID3v1 block, so
    // saving must replace existing tags rather than only add new ones.
    WriteBytes(path, Cat({Tag(3, 0, Frame23("TIT2", TextBody("Old"))), MpegFrames(kMp3Header128, 4),
                          Id3v1Block("Old v1", "", "", "", "", 1)}));

    Id3v1Edits v1;
    // Zeroing leaves every unmarked flag at 0 and every text NUL-terminated.
    memset(&v1, 0, sizeof v1);
    // The empty entry is marked like the rest, but no v1 key is expected from it.
    const char* v1Texts[kV1PageFieldCount] = {"7",    "Title one", "Artist",   "Album",
                                              "1999", "",          "A comment"};
    for (int field = 0; field < kV1PageFieldCount; field++) {
        v1.marked[field] = 1;
        strcpy(v1.text[field], v1Texts[field]);
    }
    // Genre number 17 is expected to read back as "Rock" under v1.TCON.
    v1.genre = 17;

    Id3v2Edits v2;
    memset(&v2, 0, sizeof v2);
    // The CR/LF inside the comment checks that line breaks survive; the reader escapes them, hence
    // the doubled backslashes in the expected map.
    const char* v2Texts[kV2TextFieldCount] = {"7/12",        "Title two",
                                              "Artist",      "Album",
                                              "1999",        "Line one\r\nline two",
                                              "Bach",        "First Band",
                                              "(c) Someone", "http://example.org/",
                                              "Velmora"};
    for (int field = 0; field < kV2TextFieldCount; field++) {
        v2.marked[field] = 1;
        strcpy(v2.text[field], v2Texts[field]);
    }
    v2.marked[kV2PageGenre] = 1;
    TconToStore("Rock", "Rock", 17, v2.text[kV2PageGenre], kPageTextSize);

    Audio audio;
    ASSERT_EQ(1, Open(audio.get(), path.c_str(), 1));
    // Each tag is read before its edits are applied and then written; the ID3v1 save completes
    // before the ID3v2 tag is read.
    ReadId3v1(audio.get());
    ApplyId3v1Edits(audio.get(), &v1);
    ASSERT_EQ(1, WriteId3v1(audio.get()));
    ReadId3v2(audio.get());
    ASSERT_EQ(1, ApplyId3v2Edits(audio.get(), &v2));
    ASSERT_EQ(1, WriteId3v2(audio.get()));
    // The handle is released before the external reader opens the file.
    Release(audio.get());

    std::map<std::string, std::string> expected = {{"TRCK", "7/12"},
                                                   {"TIT2", "Title two"},
                                                   {"TPE1", "Artist"},
                                                   {"TALB", "Album"},
                                                   {"TYER", "1999"},
                                                   {"TCOM", "Bach"},
                                                   {"TOPE", "First Band"},
                                                   {"TCOP", "(c) Someone"},
                                                   {"TENC", "Velmora"},
                                                   {"TCON", "Rock"},
                                                   {"COMM", "Line one\\r\\nline two"},
                                                   {"WXXX", "http://example.org/"},
                                                   {"v1.TIT2", "Title one"},
                                                   {"v1.TPE1", "Artist"},
                                                   {"v1.TALB", "Album"},
                                                   {"v1.TDRC", "1999"},
                                                   {"v1.COMM", "A comment"},
                                                   {"v1.TRCK", "7"},
                                                   {"v1.TCON", "Rock"}};
    std::map<std::string, std::string> read = ReadWithMutagen(python, dir, path);
    // Indexing with [] yields an empty string for a field mutagen did not report, so a missing
    // field fails showing its key.
    for (const auto& field : expected) EXPECT_EQ(field.second, read[field.first]) << field.first;
    // Any unparsed output, such as a Python error, fails the test and is printed as the message.
    EXPECT_EQ(0u, read.count("!")) << read["!"];
}

}  // namespace
