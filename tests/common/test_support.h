// Helpers shared by the test suites: a private temporary folder, whole-file reads and
// writes, and builders for the bytes of tags and MPEG frames.
#pragma once
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "tags/audio_file.h"

namespace vt {

using Bytes = std::vector<uint8_t>;

// A fresh folder under the system's temporary folder, removed with everything in it
// (read-only files included) when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Full path of a name inside the folder, as the engine takes it.
    std::string Path(const std::string& name) const;
    const std::filesystem::path& Dir() const { return dir_; }
    // Names of the entries in the folder, sorted.
    std::vector<std::string> Names() const;

  private:
    std::filesystem::path dir_;
};

// Folder of the real-world files in the repository: the fixtures' peers/.
std::string TestDataDir();
// Full path of a file under the repository's tests/fixtures (VELMORA_FIXTURES_DIR).
std::string FixturePath(const std::string& relative);

void WriteBytes(const std::string& path, const Bytes& bytes);
Bytes ReadBytes(const std::string& path);
bool PathExists(const std::string& path);
// Clears or sets the read-only state (Win32 attribute; POSIX: every write bit).
void SetReadOnly(const std::string& path, bool readOnly);

Bytes Cat(std::initializer_list<Bytes> parts);
Bytes Str(const std::string& text);  // the bytes of text, no terminator
Bytes Repeat(uint8_t byte, size_t count);
Bytes Noise(size_t count, uint32_t seed);  // pseudo-random bytes, no 0xFF
Bytes Slice(const Bytes& bytes, size_t from, size_t length = SIZE_MAX);

// ID3v2 pieces. Frame23: 4-char id, plain big-endian size. Frame24: syncsafe size.
// Frame22: 3-char id, 3-byte size.
Bytes Frame23(const char* id, const Bytes& body, uint16_t flags = 0);
Bytes Frame24(const char* id, const Bytes& body, uint16_t flags = 0);
Bytes Frame22(const char* id, const Bytes& body);
// A tag header ("ID3", major, 0, flags, syncsafe size) followed by content and zero padding
// up to tagSize (default: the content's size).
Bytes Tag(uint8_t major, uint8_t flags, const Bytes& content, int64_t tagSize = -1);
// Just the 10 header bytes, with any size (for crafted tags).
Bytes TagHeader(uint8_t major, uint8_t flags, uint32_t tagSize);
// The ID3v2.3 text frame body: encoding 0 and the text.
Bytes TextBody(const std::string& text);
// Unsynchronises bytes as an ID3v2 writer does (0xFF followed by 0x00 or >= 0xE0 gets a 0).
Bytes Unsynchronise(const Bytes& bytes);

// A valid MPEG frame of its full length, the header followed by filler bytes without 0xFF.
Bytes MpegFrame(uint32_t header);
Bytes MpegFrames(uint32_t header, int count);
const uint32_t kMp3Header128 = 0xFFFB9064;  // MPEG-1 Layer III, 128 kbit/s, 44100 Hz, 417 bytes
// The silent first frame of a Layer III stream as an encoder writes it, at header's full length:
// tag "Xing" or "Info" (frame count, a byte count unless bytes is 0, a rising table of contents)
// after the side information, or "VBRI" (byte and frame counts) 32 bytes after the header.
Bytes InfoFrame(uint32_t header, const char* tag, uint32_t frames, uint32_t bytes);

// MPEG-1 Layer III audio as encoders write it: a first frame whose side information starts with
// zero bytes (an encoder's information frame), then count ordinary frames.
Bytes EncoderAudio(int count);

// A file whose tag header declares more than its frames and padding take, with the audio
// inside the declared size, as some old taggers wrote them; audio is every byte after the
// frames (which a save must keep as they are).
struct OverlongTagFile {
    const char* name;
    Bytes file;
    Bytes audio;
};
// The cases: a size of 8000 over 21 bytes of frames; size bytes 00 00 80 80 (not seven-bit
// bytes) over a 17 KB file; the same slip in an unsynchronised tag and in a 2.4 tag with a
// footer flag.
std::vector<OverlongTagFile> OverlongTagFiles();

// Frames whose text the engine cannot read: an unknown text encoding (TPE1), a compressed body
// (TALB) and a comment with an unknown encoding; a save must keep them byte for byte.
Bytes UninterpretableFrames();

// A tag as today's taggers write it, with the title Bjork and the artist Cafe (an o-umlaut and
// an e-acute: "Bj\xC3\xB6rk" and "Caf\xC3\xA9" in UTF-8), the year 1997 and a plain comment
// after a described one: ID3v2.3 in UTF-16 with byte-order marks, or ID3v2.4 in UTF-8 with a
// recording time.
Bytes UnicodeTag(bool v24Utf8);

// An ID3v1 block.
Bytes Id3v1Block(const std::string& title, const std::string& artist = "",
                 const std::string& album = "", const std::string& year = "",
                 const std::string& comment = "", int track = -1, uint8_t genre = 255);

// An AudioFile that releases itself.
struct Audio {
    AudioFile a{};
    Audio() { Reset(&a); }
    ~Audio() { Release(&a); }
    AudioFile* operator->() { return &a; }
    AudioFile* get() { return &a; }
};

// Opens, reads ID3v2 and returns the text of the first frame with that identifier ("" none).
std::string FrameTextOf(const AudioFile* audio, const char (&id)[5]);

}  // namespace vt
