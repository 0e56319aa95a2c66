// Tag engine benchmark: the folder-scan read, an in-place tag rewrite and a first tag, each
// timed over a generated corpus next to TagLib doing the same work (and, for the read, next to
// the least any reader must do). Prints one "ratio ..." line per comparison, and the heap a
// file list's row holds for a file with a large cover ("memory per row").
//
// usage: velmora_bench [files] [--reps N] [--audio-frames N] [--dir PARENT] [--keep]
#include <fcntl.h>
#include <ftw.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include "browser/row_record.h"
#include "tags/audio_file.h"

namespace {

typedef std::vector<uint8_t> Bytes;

const int kDefaultFiles = 5000;
const int kDefaultReps = 3;
const int kDefaultAudioFrames = 96;  // about 40 KB of audio per file
const int kJunkShare = 4;  // every fourth file has junk before its first frame
const int kInfoShare = 2;  // every other file starts with an encoder's information frame
const int kJunkMax = 250;  // stays inside the folder scan's miss limit of 256
const int kScanMissLimit = 256;  // the folder scan's limit
const uint32_t kTagSize = 2048;  // ten frames and the padding a tagger usually leaves
const uint8_t kFrameHeader[] = {0xFF, 0xFB, 0x90, 0x64};  // MPEG-1 Layer III 128 kbit/s 44.1 kHz
const uint32_t kFrameLength = 417;
const uint32_t kXingOffset = 36;  // MPEG-1 stereo: 4 header bytes and 32 of side information
const uint32_t kXingFlags = 0x7;  // frame count, byte count, table of contents
const int kXingTocSize = 100;
const int kFloorHead = 4096;
const int kId3v1Bytes = 128;
const int kFloorCalls = 5;  // open, size, the head, the tail, close
const uint32_t kCoverBytes = 300 * 1024;  // a front cover as collections carry them
const int kMemoryRows = 2000;
const int kWholeTagRows = 50;  // rows as they were, each holding the whole tag
const double kKilobyte = 1024;

struct Options {
    int files = kDefaultFiles;
    int reps = kDefaultReps;
    int audioFrames = kDefaultAudioFrames;
    std::string parent;
    bool keep = false;
};

// ---- corpus ------------------------------------------------------------------------------

void PutSyncsafe(Bytes* out, uint32_t n) {
    for (int shift = 21; shift >= 0; shift -= 7) out->push_back((uint8_t)((n >> shift) & 0x7F));
}

void PutFrame(Bytes* out, const char* id, const std::string& body) {
    out->insert(out->end(), id, id + 4);
    uint32_t size = (uint32_t)body.size();
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back((uint8_t)(size >> shift));
    out->push_back(0);
    out->push_back(0);
    out->insert(out->end(), body.begin(), body.end());
}

std::string TextBody(const std::string& text) { return std::string(1, '\0') + text; }

// A front cover's APIC body: a JPEG of 600x600 pixels, size bytes of picture.
std::string CoverBody(uint32_t size) {
    const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x02, 0x58, 0x02, 0x58,
                            0x03, 1,    0x22, 0,    2,    0x11, 1,    3,    0x11, 1};
    std::string body = std::string("\0image/jpeg\0\3\0", 14);
    body.append((const char*)jpeg, sizeof jpeg);
    for (uint32_t i = sizeof jpeg; i < size; ++i) body += (char)(i * 7 % 251);
    return body;
}

// The usual ten frames of a tagged collection, texts varying with n; with a cover (an APIC
// body) after them when one is given.
Bytes Id3v2Tag(int n, const std::string& cover = std::string()) {
    char title[64], track[16];
    snprintf(title, sizeof title, "Title of song %05d a", n);
    snprintf(track, sizeof track, "%d/%d", n % 20 + 1, 20);
    Bytes frames;
    PutFrame(&frames, "TIT2", TextBody(title));
    PutFrame(&frames, "TPE1", TextBody("Benchmark Artist " + std::to_string(n % 97)));
    PutFrame(&frames, "TALB", TextBody("Benchmark Album " + std::to_string(n % 389)));
    PutFrame(&frames, "TYER", TextBody("2003"));
    PutFrame(&frames, "TRCK", TextBody(track));
    PutFrame(&frames, "TCON", TextBody("(17)Rock"));
    PutFrame(&frames, "COMM", std::string("\0eng\0", 5) + "A comment of ordinary length");
    PutFrame(&frames, "TCOM", TextBody("Some Composer"));
    PutFrame(&frames, "TENC", TextBody("Some Encoder 1.0"));
    PutFrame(&frames, "TCOP", TextBody("(c) 2003 Somebody"));
    if (!cover.empty()) PutFrame(&frames, "APIC", cover);
    uint32_t tagSize = cover.empty() ? kTagSize : (uint32_t)frames.size() + kTagSize;
    Bytes tag = {'I', 'D', '3', 3, 0, 0};
    PutSyncsafe(&tag, tagSize);
    tag.insert(tag.end(), frames.begin(), frames.end());
    tag.resize(10 + tagSize, 0);
    return tag;
}

Bytes Id3v1Block(int n) {
    Bytes block(kId3v1Bytes, 0);
    char title[31];
    snprintf(title, sizeof title, "Title of song %05d", n);
    memcpy(&block[0], "TAG", 3);
    memcpy(&block[3], title, strlen(title));
    memcpy(&block[33], "Benchmark Artist", 16);
    memcpy(&block[93], "2003", 4);
    block[126] = (uint8_t)(n % 20 + 1);
    block[127] = 17;
    return block;
}

void PutBig32(Bytes* out, uint32_t n) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back((uint8_t)(n >> shift));
}

// The silent first frame an encoder writes for a stream of frames frames after it: the Xing
// header with the frame and byte counts and the table of contents.
Bytes InfoFrame(uint32_t frames) {
    Bytes out(kFrameHeader, kFrameHeader + 4);
    out.resize(kXingOffset, 0);
    out.insert(out.end(), {'X', 'i', 'n', 'g'});
    PutBig32(&out, kXingFlags);
    PutBig32(&out, frames);
    PutBig32(&out, (frames + 1) * kFrameLength);
    for (int i = 0; i < kXingTocSize; ++i) out.push_back((uint8_t)(i * 256 / kXingTocSize));
    out.resize(kFrameLength, 0);
    return out;
}

// Junk (never a sync byte) for a share of files, an information frame for another share, then
// the frames, then the ID3v1 block.
Bytes AudioPart(int n, int audioFrames) {
    Bytes out;
    if (n % kJunkShare == 0) {
        int junk = 50 + n % (kJunkMax - 50);
        for (int i = 0; i < junk; ++i) out.push_back((uint8_t)(0x20 + (i * 7 + n) % 0x5F));
    }
    if (n % kInfoShare == 1) {
        Bytes info = InfoFrame((uint32_t)audioFrames - 1);
        out.insert(out.end(), info.begin(), info.end());
    }
    uint32_t seed = (uint32_t)n * 2654435761u;
    for (int f = n % kInfoShare == 1 ? 1 : 0; f < audioFrames; ++f) {
        out.insert(out.end(), kFrameHeader, kFrameHeader + 4);
        for (uint32_t i = 4; i < kFrameLength; ++i) {
            seed = seed * 1103515245u + 12345u;
            out.push_back((uint8_t)((seed >> 16) & 0x7F));  // no false sync inside a frame
        }
    }
    Bytes v1 = Id3v1Block(n);
    out.insert(out.end(), v1.begin(), v1.end());
    return out;
}

bool WriteFile(const std::string& path, const Bytes& a, const Bytes& b) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(a.data(), 1, a.size(), f) == a.size() &&
              fwrite(b.data(), 1, b.size(), f) == b.size();
    return fclose(f) == 0 && ok;
}

std::string FileName(const std::string& folder, int n) {
    char name[32];
    snprintf(name, sizeof name, "/song%05d.mp3", n);
    return folder + name;
}

// Writes files n = 0..count-1 into folder, with the tag or without; total bytes written.
uint64_t Generate(const std::string& folder, int count, int audioFrames, bool tagged) {
    mkdir(folder.c_str(), 0755);
    uint64_t total = 0;
    for (int n = 0; n < count; ++n) {
        Bytes tag = tagged ? Id3v2Tag(n) : Bytes();
        Bytes rest = AudioPart(n, audioFrames);
        if (!WriteFile(FileName(folder, n), tag, rest)) {
            perror(folder.c_str());
            exit(1);
        }
        total += tag.size() + rest.size();
    }
    return total;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// ---- timing ------------------------------------------------------------------------------

double Seconds(const std::function<void()>& run) {
    auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Timing {
    const char* name;
    double best = 1e30;
};

void Keep(Timing* t, double s) {
    if (s < t->best) t->best = s;
}

void Report(const Timing& t, int files, uint64_t bytes) {
    printf("  %-16s %8.3f s  %9.0f files/s", t.name, t.best, files / t.best);
    if (bytes) printf("  %7.1f MB/s", bytes / t.best / 1e6);
    printf("\n");
}

void Ratio(const char* what, const Timing& ours, const Timing& reference) {
    printf("ratio %s: %.2f\n", what, ours.best / reference.best);
}

// ---- the work, ours and TagLib's ----------------------------------------------------------

std::vector<std::string> g_paths;
int g_failures = 0;  // files a pass could not handle; any makes the figures suspect

void Failed(const char* what, const std::string& path) {
    if (g_failures++ < 5) fprintf(stderr, "bench: %s failed on %s\n", what, path.c_str());
}

// The folder scan's read of each file: ID3v1, ID3v2 and the first frame, head and tail once.
void ReadOurs() {
    AudioFile audio;
    Reset(&audio);
    for (const std::string& path : g_paths) {
        if (!ReadForListing(&audio, path.c_str(), kScanMissLimit)) {
            Failed("ReadForListing", path);
            continue;
        }
        if (audio.mpeg.bitRate == 0 || audio.frameCount != 10) Failed("our read", path);
        Release(&audio);
    }
}

void ReadTaglib() {
    for (const std::string& path : g_paths) {
        TagLib::MPEG::File file(path.c_str(), true, TagLib::AudioProperties::Average);
        TagLib::ID3v2::Tag* v2 = file.ID3v2Tag(false);
        TagLib::ID3v1::Tag* v1 = file.ID3v1Tag(false);
        // With an information frame TagLib takes the bit rate from its counts: 128 or 129.
        if (!file.isValid() || !v2 || !v1 || v2->title().isEmpty() || !file.audioProperties() ||
            file.audioProperties()->bitrate() < 128 || file.audioProperties()->bitrate() > 129)
            Failed("TagLib read", path);
    }
}

// The least any reader must do: kFloorCalls calls per file.
void ReadFloor() {
    char head[kFloorHead], tail[kId3v1Bytes];
    for (const std::string& path : g_paths) {
        int fd = open(path.c_str(), O_RDONLY);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0 || read(fd, head, sizeof head) != (ssize_t)sizeof head ||
            pread(fd, tail, sizeof tail, st.st_size - kId3v1Bytes) != (ssize_t)sizeof tail)
            Failed("floor read", path);
        if (fd >= 0) close(fd);
    }
}

// Title texts of equal length, alternated per pass so every pass really changes the tag.
std::string NewTitle(int n, int pass) {
    char title[64];
    snprintf(title, sizeof title, "Title of song %05d %c", n, 'b' + pass % 24);
    return title;
}

void WriteOurs(int pass) {
    for (size_t n = 0; n < g_paths.size(); ++n) {
        AudioFile audio;
        Reset(&audio);
        if (!Open(&audio, g_paths[n].c_str(), 1)) {
            Failed("Open for writing", g_paths[n]);
            continue;
        }
        ReadId3v2(&audio);
        int index = FindFrame(&audio, FrameId("TIT2"), 1);
        SetTextFrame(&audio, index, FrameId("TIT2"), NewTitle((int)n, pass).c_str());
        if (!WriteId3v2(&audio)) Failed("WriteId3v2", g_paths[n]);
        Release(&audio);
    }
}

void WriteTaglib(int pass, bool sync) {
    for (size_t n = 0; n < g_paths.size(); ++n) {
        {
            TagLib::MPEG::File file(g_paths[n].c_str(), false);
            file.ID3v2Tag(true)->setTitle(NewTitle((int)n, pass));
            if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v3,
                           TagLib::File::DoNotDuplicate))
                Failed("TagLib save", g_paths[n]);
        }
        if (sync) {
            int fd = open(g_paths[n].c_str(), O_RDWR);
            if (fd < 0 || fsync(fd) != 0) Failed("fsync", g_paths[n]);
            if (fd >= 0) close(fd);
        }
    }
}

void FirstTagOurs() {
    for (size_t n = 0; n < g_paths.size(); ++n) {
        AudioFile audio;
        Reset(&audio);
        if (!Open(&audio, g_paths[n].c_str(), 1)) {
            Failed("Open for writing", g_paths[n]);
            continue;
        }
        ReadId3v1(&audio);
        ReadId3v2(&audio);
        static const char* const kIds[] = {"TIT2", "TPE1", "TALB", "TYER", "TRCK",
                                           "TCON", "TCOM", "TENC", "TCOP"};
        for (const char* id : kIds) {
            uint32_t frameId = (uint32_t)(uint8_t)id[0] | (uint32_t)(uint8_t)id[1] << 8 |
                               (uint32_t)(uint8_t)id[2] << 16 | (uint32_t)(uint8_t)id[3] << 24;
            SetTextFrame(&audio, FindFrame(&audio, frameId, 1), frameId,
                         NewTitle((int)n, 0).c_str());
        }
        SetCommentFrame(&audio, FindFrame(&audio, FrameId("COMM"), 1),
                        "A comment of ordinary length");
        if (!WriteId3v2(&audio)) Failed("first WriteId3v2", g_paths[n]);
        Release(&audio);
    }
}

void FirstTagTaglib() {
    for (size_t n = 0; n < g_paths.size(); ++n) {
        {
            TagLib::MPEG::File file(g_paths[n].c_str(), false);
            TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
            TagLib::String text(NewTitle((int)n, 0));
            tag->setTitle(text);
            tag->setArtist(text);
            tag->setAlbum(text);
            tag->setYear(2003);
            tag->setTrack(3);
            tag->setGenre("Rock");
            tag->setComment("A comment of ordinary length");
            if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v3,
                           TagLib::File::DoNotDuplicate))
                Failed("TagLib first save", g_paths[n]);
        }
        int fd = open(g_paths[n].c_str(), O_RDWR);
        if (fd < 0 || fsync(fd) != 0) Failed("fsync", g_paths[n]);
        if (fd >= 0) close(fd);
    }
}

// File-layer calls one pass makes per file, from the layer's own counter.
double CallsPerFile(const std::function<void()>& run) {
    FileFaultArm(0);
    run();
    return (double)FileFaultCalls() / g_paths.size();
}

// File-layer calls of each step of the folder scan's read, per file.
void PrintCallsByStep() {
    const char* const kSteps[] = {"open and size", "ID3v1", "ID3v2", "first frame", "close"};
    const int kStepCount = 5;
    double calls[kStepCount] = {};
    for (const std::string& path : g_paths) {
        AudioFile audio;
        Reset(&audio);
        FileFaultArm(0);
        Open(&audio, path.c_str(), 0);
        calls[0] += FileFaultCalls();
        FileFaultArm(0);
        ReadId3v1(&audio);
        calls[1] += FileFaultCalls();
        FileFaultArm(0);
        ReadId3v2(&audio);
        calls[2] += FileFaultCalls();
        FileFaultArm(0);
        ScanFrames(&audio, 1, kScanMissLimit);
        calls[3] += FileFaultCalls();
        FileFaultArm(0);
        Close(&audio);
        calls[4] += FileFaultCalls();
        Release(&audio);
    }
    printf("  file-layer calls by step:");
    for (int step = 0; step < kStepCount; ++step)
        printf("%s %s %.1f", step ? "," : "", kSteps[step], calls[step] / g_paths.size());
    printf("; the floor makes %d (open, size, one read of the head, one of the tail, close)\n",
           kFloorCalls);
    double listing = 0;
    for (const std::string& path : g_paths) {
        AudioFile audio;
        Reset(&audio);
        FileFaultArm(0);
        ReadForListing(&audio, path.c_str(), kScanMissLimit);
        listing += FileFaultCalls();
        Release(&audio);
    }
    printf("  file-layer calls of the folder scan's read (ReadForListing): %.1f a file\n",
           listing / g_paths.size());
}

// Heap bytes in use (glibc's count), mapped blocks included.
double HeapInUse() {
    struct mallinfo2 info = mallinfo2();
    return (double)info.uordblks + (double)info.hblkhd;
}

// The heap a file list's row holds for a file with a 300 KB cover and the usual texts: many
// rows read from it and kept, the heap's growth divided among them; the tag texts are what
// the row must hold, the rest is its cost. Rows holding the whole tag, as before, beside it.
void MemoryPerRow(const std::string& root, int audioFrames) {
    std::string path = root + "/covered.mp3";
    if (!WriteFile(path, Id3v2Tag(0, CoverBody(kCoverBytes)), AudioPart(1, audioFrames))) {
        Failed("writing", path);
        return;
    }
    AudioFile* work = (AudioFile*)calloc(1, sizeof(AudioFile));
    std::vector<RowRecord*> rows;
    rows.reserve(kMemoryRows);
    RowRecord* first = NewRowRecord(nullptr);  // whatever a first read sets up, before the count
    ReadRowRecord(first, path.c_str(), kScanMissLimit, work);
    FreeRowRecord(first);
    double before = HeapInUse();
    for (int n = 0; n < kMemoryRows; ++n) {
        RowRecord* row = NewRowRecord(nullptr);
        if (!row || !ReadRowRecord(row, path.c_str(), kScanMissLimit, work))
            Failed("row read", path);
        if (row) rows.push_back(row);
    }
    double perRow = (HeapInUse() - before) / kMemoryRows;
    const RowRecord* row = rows.empty() ? nullptr : rows[0];
    size_t texts = RowRecordTextBytes(row);
    if (!row || row->cover.bytes != kCoverBytes || row->frameCount != 10)
        Failed("row record", path);
    printf("(d) a file list's row for a file with a %u KB cover and ten text frames\n",
           kCoverBytes / 1024);
    printf("memory per row: %.1f KB\n", (perRow - texts) / kKilobyte);
    printf(
        "  heap per row %.0f bytes over %d rows: tag texts %zu, beyond them %.0f (the record %zu,"
        " its frame array %zu, the allocator's own)\n",
        perRow, kMemoryRows, texts, perRow - texts, sizeof(RowRecord),
        row ? row->frameCount * sizeof(Id3v2Frame) : 0);
    for (RowRecord* kept : rows) FreeRowRecord(kept);
    free(work);

    // As before: the row's own block (sort index, a path-sized subfolder, the whole AudioFile,
    // the size) and every frame of the tag.
    const size_t kOldRowBytes = sizeof(int) + kPathSize + sizeof(AudioFile) + sizeof(uint32_t);
    std::vector<AudioFile*> whole;
    before = HeapInUse();
    for (int n = 0; n < kWholeTagRows; ++n) {
        AudioFile* audio = (AudioFile*)calloc(1, kOldRowBytes);
        Reset(audio);
        if (Open(audio, path.c_str(), 0)) {
            ReadId3v1(audio);
            ReadId3v2(audio);
            ScanFrames(audio, 1, kScanMissLimit);
            Close(audio);
        }
        whole.push_back(audio);
    }
    printf("  a row holding the whole tag, as before: %.1f KB\n",
           (HeapInUse() - before) / kWholeTagRows / kKilobyte);
    for (AudioFile* audio : whole) {
        Release(audio);
        free(audio);
    }
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--reps" && i + 1 < argc) o.reps = atoi(argv[++i]);
        else if (a == "--audio-frames" && i + 1 < argc) o.audioFrames = atoi(argv[++i]);
        else if (a == "--dir" && i + 1 < argc) o.parent = argv[++i];
        else if (a == "--keep") o.keep = true;
        else if (a[0] != '-') o.files = atoi(a.c_str());
        else {
            fprintf(stderr,
                    "usage: velmora_bench [files] [--reps N] [--audio-frames N] [--dir PARENT] "
                    "[--keep]\n");
            exit(2);
        }
    }
    if (o.files < 1) o.files = 1;
    if (o.reps < 1) o.reps = 1;
    if (o.parent.empty()) o.parent = getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    Options o = ParseOptions(argc, argv);
    std::string root = o.parent + "/velmora-bench-XXXXXX";
    if (!mkdtemp(&root[0])) {
        perror("mkdtemp");
        return 1;
    }
    std::string tagged = root + "/tagged", bare = root + "/bare";
    uint64_t taggedBytes = Generate(tagged, o.files, o.audioFrames, true);
    printf(
        "corpus: %d files in %s, %.1f KB each, one in %d with junk before the first frame, one "
        "in %d with an information frame\n",
        o.files, root.c_str(), taggedBytes / 1e3 / o.files, kJunkShare, kInfoShare);
    printf("best of %d runs after a warm-up pass; times for all files\n", o.reps);

    for (int n = 0; n < o.files; ++n) g_paths.push_back(FileName(tagged, n));

    // (a) the folder scan's read
    Timing ours{"ours"}, taglib{"taglib"}, floor{"floor"};
    ReadFloor();
    ReadOurs();
    ReadTaglib();
    for (int r = 0; r < o.reps; ++r) {
        Keep(&floor, Seconds(ReadFloor));
        Keep(&ours, Seconds(ReadOurs));
        Keep(&taglib, Seconds(ReadTaglib));
    }
    printf("(a) read ID3v1, ID3v2 and the first frame\n");
    Report(ours, o.files, 0);
    Report(taglib, o.files, 0);
    Report(floor, o.files, 0);
    printf("  file-layer calls per file: %.1f\n", CallsPerFile(ReadOurs));
    PrintCallsByStep();
    Ratio("read ours/taglib", ours, taglib);
    Ratio("read ours/floor", ours, floor);
    Ratio("read taglib/floor", taglib, floor);

    // (b) one text frame changed, the tag written back in place
    Timing wOurs{"ours (flushed)"}, wSync{"taglib+fsync"}, wNoSync{"taglib"};
    int pass = 0;
    WriteOurs(pass++);
    for (int r = 0; r < o.reps; ++r) {
        Keep(&wOurs, Seconds([&] { WriteOurs(pass++); }));
        Keep(&wSync, Seconds([&] { WriteTaglib(pass++, true); }));
        Keep(&wNoSync, Seconds([&] { WriteTaglib(pass++, false); }));
    }
    printf("(b) change the title and write the tag back in place\n");
    Report(wOurs, o.files, 0);
    Report(wSync, o.files, 0);
    Report(wNoSync, o.files, 0);
    printf("  file-layer calls per file: %.1f\n", CallsPerFile([&] { WriteOurs(pass++); }));
    Ratio("write ours/taglib+sync", wOurs, wSync);
    Ratio("write ours/taglib-nosync", wOurs, wNoSync);

    // (c) a first tag: the audio moves
    Timing fOurs{"ours"}, fTaglib{"taglib+fsync"};
    g_paths.clear();
    for (int n = 0; n < o.files; ++n) g_paths.push_back(FileName(bare, n));
    uint64_t bareBytes = 0;
    for (int r = 0; r < o.reps; ++r) {
        bareBytes = Generate(bare, o.files, o.audioFrames, false);
        Keep(&fOurs, Seconds(FirstTagOurs));
        Generate(bare, o.files, o.audioFrames, false);
        Keep(&fTaglib, Seconds(FirstTagTaglib));
    }
    printf("(c) give every file its first tag (the audio moves)\n");
    Report(fOurs, o.files, bareBytes);
    Report(fTaglib, o.files, bareBytes);
    printf("first-tag ours: %.0f files/s, %.1f MB/s\n", o.files / fOurs.best,
           bareBytes / fOurs.best / 1e6);
    Ratio("first-tag ours/taglib+sync", fOurs, fTaglib);

    MemoryPerRow(root, o.audioFrames);

    if (!o.keep) nftw(root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    if (g_failures) {
        fprintf(stderr, "bench: %d operations failed; the figures above are not comparable\n",
                g_failures);
        return 1;
    }
    return 0;
}
