// The picture area of the ID3v2 page, on files whose pictures mutagen wrote (make_cover_fixtures.py
// makes them before the run: VELMORA_COVER_FIXTURES): what the area shows of one file and of a
// selection, and what adding, dropping, exporting and removing pictures leave in the files. The
// files a test changed are left in the build tree with what an independent reader must find in
// them (VELMORA_COVER_CHECK_DIR); CTest's cover_files_check reads them with mutagen.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <shellapi.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/messages.h"
#include "pages/picture_area.h"
#include "pages/picture_edits.h"
#include "resources/resource_ids.h"
#include "shell/main_window.h"
#include "tags/file_io.h"
#include "tags/id3v2_picture.h"
#include "tags/text_convert.h"
#include "test_support.h"
#include "window_test_support.h"

using namespace vt;

namespace {

// The pictures' colours, as make_cover_fixtures.py paints them.
const COLORREF kRed = RGB(200, 30, 40);
const COLORREF kGreen = RGB(30, 170, 60);
const COLORREF kBlue = RGB(40, 60, 210);
const COLORREF kGrey = RGB(128, 128, 128);
// A JPEG of one colour decodes to nearly that colour; PNG keeps it exactly.
const int kJpegTolerance = 12;
// The area reads and decodes on a worker; a test waits this long at most for it. The largest
// picture, decoded whole where the system's decoder cannot reduce while decoding, takes seconds.
const DWORD kSettleMs = 60000;
// The window's thread answers a message within this while the worker reads or decodes: looser
// than a user would notice, since the suite shares its machine, far below a frozen window's
// seconds.
const double kAnswerBoundMs = 500;

double Milliseconds() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return 1000.0 * (double)now.QuadPart / (double)frequency.QuadPart;
}

// Lets the area's worker finish what it was asked, handling the window's messages meanwhile.
void Settle() {
    const DWORD start = GetTickCount();
    Pump();
    while (PictureAreaBusy() && GetTickCount() - start < kSettleMs) {
        Sleep(5);
        Pump();
    }
    EXPECT_FALSE(PictureAreaBusy()) << "the area's worker never answered";
}

// What the area shows once it has settled.
std::string Text(int id) {
    Settle();
    return ::Text(id);
}

bool Enabled(int id) {
    Settle();
    return ::Enabled(id);
}

// The longest time the window's thread took to answer a message another thread sent it while
// action ran.
double LongestAnswer(const std::function<void()>& action) {
    std::atomic<bool> done{false}, left{false};
    double longest = 0;
    std::thread watcher([&] {
        while (!done) {
            const double sent = Milliseconds();
            DWORD_PTR answer = 0;
            SendMessageTimeoutW(g_main.hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 2 * kSettleMs, &answer);
            longest = std::max(longest, Milliseconds() - sent);
            Sleep(10);
        }
        left = true;
    });
    action();
    done = true;
    while (!left) {  // its last message needs the window's thread to answer it
        Pump();
        Sleep(1);
    }
    watcher.join();
    return longest;
}

std::string Fixture(const std::string& name) {
    return std::string(VELMORA_COVER_FIXTURES) + "\\" + name;
}

Bytes FixtureBytes(const std::string& name) {
    Bytes bytes = ReadFileAt(Fixture(name));
    EXPECT_FALSE(bytes.empty()) << "fixture " << name << " missing: run make_cover_fixtures.py";
    return bytes;
}

HWND Area() { return GetDlgItem(g_main.page, IDC_V2_PICTURE); }

void Click(int id) {
    Settle();
    SendDlgItemMessageW(g_main.page, id, BM_CLICK, 0, 0);
}

void Command(int id) {
    Settle();
    SendMessageW(g_main.page, WM_COMMAND, id, 0);
}

// The area as it paints itself, through WM_PRINTCLIENT into a bitmap of its size.
struct AreaImage {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[(size_t)y * width + x]; }
    COLORREF Centre() const { return At(width / 2, height / 2); }
};

AreaImage PaintArea() {
    Settle();
    AreaImage image;
    RECT client;
    GetClientRect(Area(), &client);
    image.width = client.right;
    image.height = client.bottom;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, image.width, image.height);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(Area(), WM_PRINTCLIENT, (WPARAM)dc, PRF_CLIENT);
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) image.pixels.push_back(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return image;
}

bool Near(COLORREF a, COLORREF b, int tolerance) {
    return abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
           abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

std::string Hex(COLORREF c) {
    char text[16];
    snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

// How many of the area's pixels have the colour: a picture scaled to fit fills the box's width
// or height, so the count tells its shown size too.
int PixelsOf(const AreaImage& image, COLORREF colour, int tolerance) {
    return (int)std::count_if(image.pixels.begin(), image.pixels.end(),
                              [&](COLORREF c) { return Near(c, colour, tolerance); });
}

// "64 x 48 JPEG, 1 KB" for a fixture picture.
std::string InfoOf(const std::string& picture, const char* dimensions, const char* format) {
    const size_t bytes = FixtureBytes(picture).size();
    return std::string(dimensions) + " " + format + ", " + std::to_string((bytes + 1023) / 1024) +
           " KB";
}

// The pictures of a file as the engine reads them: "type:MIME:picture", the picture named
// by the fixture whose bytes it holds, in the tag's order.
std::string PicturesIn(const std::string& path) {
    Audio audio;
    if (!Open(audio.get(), path.c_str(), 0)) return "(cannot open)";
    ReadId3v2(audio.get());
    const char* const names[] = {"red.jpg", "green.png", "blue.png", "noise.png"};
    std::string list;
    for (const PictureEntry& entry : ListPictures(audio.get())) {
        const Id3v2Frame& frame = audio.get()->frames[entry.frameIndex];
        const Bytes data(frame.data + entry.fields.dataStart,
                         frame.data + entry.fields.dataStart + entry.fields.dataSize);
        std::string name = "other";
        for (const char* candidate : names)
            if (data == FixtureBytes(candidate)) name = candidate;
        if (!list.empty()) list += ",";
        list += std::to_string(entry.type) + ":" + entry.mime + ":" + name;
    }
    return list;
}

// The bytes after a file's ID3v2 tag.
Bytes AudioAfterTag(const std::string& path) {
    const Bytes bytes = ReadFileAt(path);
    if (bytes.size() < 10 || memcmp(bytes.data(), "ID3", 3) != 0) return bytes;
    const size_t size = ((size_t)bytes[6] << 21) | ((size_t)bytes[7] << 14) |
                        ((size_t)bytes[8] << 7) | bytes[9];
    return Slice(bytes, 10 + size);
}

FILETIME WrittenAt(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExW(Utf8ToWide(path).c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

bool SameTime(FILETIME a, FILETIME b) {
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// A drop of files on a window, as the shell hands it over: a DROPFILES with wide names.
HDROP MakeDrop(const std::vector<std::string>& paths) {
    std::wstring names;
    for (const std::string& path : paths) names += Utf8ToWide(path) + L'\0';
    names += L'\0';
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
    DROPFILES* drop = (DROPFILES*)GlobalLock(memory);
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    memcpy((BYTE*)drop + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return (HDROP)memory;
}

void Drop(const std::vector<std::string>& paths) {
    Settle();
    SendMessageW(Area(), WM_DROPFILES, (WPARAM)MakeDrop(paths), 0);
}

// The file name field of the system's file dialogs.
HWND FileNameField(HWND dialog) {
    const int fields[] = {cmb13, edt1};
    for (int id : fields)
        if (HWND field = GetDlgItem(dialog, id)) return field;
    return nullptr;
}

// Clicks a button that opens a file dialog, notes the name it offers, types path and confirms.
std::string ThroughFileDialog(int button, const std::string& path) {
    std::string offered;
    const bool ran = WithDialog(
        nullptr, [&] { Click(button); },
        [&](HWND dialog) {
            HWND field = FileNameField(dialog);
            offered = WideToUtf8(WindowText(field).c_str());
            SetWindowTextW(field, Utf8ToWide(path).c_str());
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         (LPARAM)GetDlgItem(dialog, IDOK));
        });
    EXPECT_TRUE(ran) << "no file dialog showed";
    return offered;
}

// Selects rows as a Ctrl+A or Ctrl+click does: the focused row stays, so the page hears no
// refresh; the area finds the change itself within a moment.
void ExtendSelection(std::initializer_list<int> rows) {
    LVITEMW state = {};
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    for (int row : rows) SendMessageW(g_main.list, LVM_SETITEMSTATE, row, (LPARAM)&state);
    const DWORD until = GetTickCount() + 1000;
    while (GetTickCount() < until) {
        Pump();
        Sleep(20);
    }
}

// What an independent reader must find in the files a test leaves in
// VELMORA_COVER_CHECK_DIR\<test>\: one "name<TAB>key<TAB>value" line each in expected.tsv.
// Keys: "pictures" (as PicturesIn gives them, in the tag's order), "audio" (the bytes after the
// tag are the fixture named), "bytes" (the whole file is the fixture named).
class ReaderCheck {
  public:
    explicit ReaderCheck(const char* test) {
        folder_ = std::string(VELMORA_COVER_CHECK_DIR);
        CreateDirectoryW(Utf8ToWide(folder_).c_str(), nullptr);
        folder_ += std::string("\\") + test;
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::u8path(folder_), ignored);
        CreateDirectoryW(Utf8ToWide(folder_).c_str(), nullptr);
    }
    ~ReaderCheck() {
        std::ofstream out(std::filesystem::u8path(folder_ + "\\expected.tsv"), std::ios::binary);
        out << lines_;
    }
    // Leaves a copy of the file at path for the reader, whose pictures must be as the engine
    // reads them now; an audio file's audio must be the fixture's.
    void Keep(const std::string& path, const std::string& name, bool audio = true) {
        EXPECT_TRUE(
            CopyFileW(Utf8ToWide(path).c_str(), Utf8ToWide(folder_ + "\\" + name).c_str(), FALSE))
            << name;
        if (audio) {
            lines_ += name + "\tpictures\t" + PicturesIn(path) + "\n";
            lines_ += name + "\taudio\taudio.bin\n";
        }
    }
    void Expect(const std::string& name, const std::string& key, const std::string& value) {
        lines_ += name + "\t" + key + "\t" + value + "\n";
    }

  private:
    std::string folder_;
    std::string lines_;
};

class PictureArea : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        ShowTab(kTabId3v2);
    }
    // Copies a fixture into the test folder under name and adds its row.
    std::string PutFixture(const std::string& fixture, const std::string& name = "") {
        return Put(name.empty() ? fixture : name, FixtureBytes(fixture));
    }
    // A fixture picture copied into the test folder, to be dropped or chosen.
    std::string PictureFile(const std::string& fixture, const std::string& name = "") {
        const std::string path = PathIn(dir, name.empty() ? fixture : name);
        EXPECT_TRUE(WriteFileAt(path, FixtureBytes(fixture)));
        return path;
    }
};

// ---- what the area shows ------------------------------------------------------------------

// One file: its front cover fills the box with its proportions kept, in its colour, with its
// size, format and bytes under it; a PNG keeps its colour exactly.
TEST_F(PictureArea, ShowsTheFrontCoverOfOneFile) {
    const struct {
        const char* file;
        COLORREF colour;
        int tolerance;
        std::string info;
        double ratio;  // width over height
    } cases[] = {
        {"jpeg_front.mp3", kRed, kJpegTolerance, InfoOf("red.jpg", "64 x 48", "JPEG"), 64.0 / 48},
        {"png_front.mp3", kGreen, 0, InfoOf("green.png", "40 x 40", "PNG"), 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ClearRows();
        PutFixture(c.file);
        Select({0});
        const AreaImage image = PaintArea();
        EXPECT_TRUE(Near(image.Centre(), c.colour, c.tolerance)) << Hex(image.Centre());
        EXPECT_EQ(c.info, Text(IDC_V2_PICTURE_INFO));
        EXPECT_EQ("Front cover", Text(IDC_V2_PICTURE_POSITION));
        EXPECT_EQ("", Text(IDC_V2_PICTURE)) << "a picture, no text";
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(g_main.page, IDC_V2_PICTURE_NEXT)));
        // Scaled up to the box, the proportions kept: the coloured part's width over height.
        int left = image.width, right = -1, top = image.height, bottom = -1;
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++)
                if (Near(image.At(x, y), c.colour, c.tolerance)) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_GT(right, left);
        const double shown = (double)(right - left + 1) / (bottom - top + 1);
        EXPECT_NEAR(c.ratio, shown, 0.05);
        // Scaled up, it reaches the box's sides or its top and bottom (the sunken edge and
        // the mark's room aside).
        EXPECT_TRUE(right - left + 1 > image.width - 12 || bottom - top + 1 > image.height - 12)
            << "fills the box: " << right - left + 1 << " x " << bottom - top + 1 << " in "
            << image.width << " x " << image.height;
        EXPECT_TRUE(Enabled(IDC_V2_PICTURE_EXPORT));
        EXPECT_TRUE(Enabled(IDC_V2_PICTURE_REMOVE));
        EXPECT_EQ("Replace...", Text(IDC_V2_PICTURE_ADD));
    }
}

// Several pictures: the front cover first, the arrows step through the others (and round).
TEST_F(PictureArea, ArrowsStepThroughTheFilesPictures) {
    PutFixture("three_pictures.mp3");
    Select({0});
    Settle();
    ASSERT_TRUE(IsWindowVisible(GetDlgItem(g_main.page, IDC_V2_PICTURE_NEXT)));
    const struct {
        const char* position;
        COLORREF colour;
        int tolerance;
    } steps[] = {
        {"1 of 3: Front cover", kRed, kJpegTolerance},
        {"2 of 3: Artist", kBlue, 0},
        {"3 of 3: Back cover", kGreen, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.position);
        EXPECT_EQ(step.position, Text(IDC_V2_PICTURE_POSITION));
        EXPECT_TRUE(Near(PaintArea().Centre(), step.colour, step.tolerance));
        Click(IDC_V2_PICTURE_NEXT);
    }
    EXPECT_EQ("1 of 3: Front cover", Text(IDC_V2_PICTURE_POSITION)) << "round from the last";
    Click(IDC_V2_PICTURE_PREV);
    EXPECT_EQ("3 of 3: Back cover", Text(IDC_V2_PICTURE_POSITION)) << "back round from the first";
}

// A picture whose bytes are no image is said to be one, with its size; it can still be
// exported byte for byte and removed.
TEST_F(PictureArea, APictureThatIsNoImage) {
    const std::string path = PutFixture("not_image.mp3");
    Select({0});
    EXPECT_EQ("Unreadable picture", Text(IDC_V2_PICTURE));
    EXPECT_EQ("image/jpeg, 1 KB", Text(IDC_V2_PICTURE_INFO));
    ASSERT_TRUE(Enabled(IDC_V2_PICTURE_EXPORT));
    const std::string exported = PathIn(dir, "out.jpeg");
    EXPECT_EQ("Folder.jpeg", ThroughFileDialog(IDC_V2_PICTURE_EXPORT, exported));
    std::string text;
    for (int i = 0; i < 40; i++) text += "This is no picture.\n";
    EXPECT_EQ(Str(text), ReadFileAt(exported));
    Command(IDC_V2_PICTURE_REMOVE_SHOWN);
    Click(IDC_V2_SAVE);
    EXPECT_EQ("", PicturesIn(path));
    EXPECT_EQ(FixtureBytes("audio.bin"), AudioAfterTag(path));
    EXPECT_EQ("No picture", Text(IDC_V2_PICTURE));
    EXPECT_TRUE(g_prompts.empty());
}

// Several files: the picture shows when all hold the same one; otherwise the area counts the
// files with a cover. A selection grown around the same shown row is followed too.
TEST_F(PictureArea, ASelectionSharesItsCoverOrCountsThem) {
    PutFixture("jpeg_front.mp3", "a.mp3");
    PutFixture("jpeg_front.mp3", "b.mp3");
    PutFixture("png_front.mp3", "c.mp3");
    PutFixture("no_cover.mp3", "d.mp3");
    Select({0, 1});
    EXPECT_TRUE(Near(PaintArea().Centre(), kRed, kJpegTolerance));
    EXPECT_EQ(InfoOf("red.jpg", "64 x 48", "JPEG"), Text(IDC_V2_PICTURE_INFO));
    EXPECT_EQ("Front cover", Text(IDC_V2_PICTURE_POSITION));
    ExtendSelection({2, 3});
    EXPECT_EQ("3 of 4 files have a cover", Text(IDC_V2_PICTURE));
    EXPECT_EQ("", Text(IDC_V2_PICTURE_INFO));
    EXPECT_FALSE(Enabled(IDC_V2_PICTURE_EXPORT));
    EXPECT_TRUE(Enabled(IDC_V2_PICTURE_REMOVE));
    Select({3});
    EXPECT_EQ("No picture", Text(IDC_V2_PICTURE));
    EXPECT_EQ("Add...", Text(IDC_V2_PICTURE_ADD));
    EXPECT_FALSE(Enabled(IDC_V2_PICTURE_REMOVE));
    // Same sizes, other bytes: the pictures themselves are compared.
    ClearRows();
    Put("e.mp3", FixtureBytes("jpeg_front.mp3"));
    Bytes other = FixtureBytes("jpeg_front.mp3");
    const Bytes red = FixtureBytes("red.jpg");
    auto at = std::search(other.begin(), other.end(), red.begin(), red.end());
    ASSERT_NE(at, other.end());
    at[red.size() / 2] ^= 0x01;
    Put("f.mp3", other);
    Select({0, 1});
    EXPECT_EQ("2 of 2 files have a cover", Text(IDC_V2_PICTURE));
}

// ---- changes ------------------------------------------------------------------------------

// A picture dropped on the area becomes the front cover of the one selected file once saved,
// also of a file without any tag; the other pictures stay. Until Save it is marked and Restore
// takes it back.
TEST_F(PictureArea, ADroppedPictureBecomesTheFrontCover) {
    ReaderCheck check("ADroppedPictureBecomesTheFrontCover");
    const std::string blue = PictureFile("blue.png");
    const struct {
        const char* file;
        const char* pictures;
    } cases[] = {
        {"no_tag.mp3", "3:image/png:blue.png"},
        {"no_cover.mp3", "3:image/png:blue.png"},
        {"three_pictures.mp3", "8:image/png:blue.png,4:image/png:green.png,3:image/png:blue.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ClearRows();
        const std::string path = PutFixture(c.file);
        Select({0});
        const Bytes before = ReadFileAt(path);
        Drop({blue});
        EXPECT_TRUE(Near(PaintArea().Centre(), kBlue, 0));
        EXPECT_EQ(InfoOf("blue.png", "30 x 20", "PNG"), Text(IDC_V2_PICTURE_INFO));
        EXPECT_TRUE(Enabled(IDC_V2_SAVE));
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(g_main.page, IDC_V2_TAG));
        EXPECT_EQ(before, ReadFileAt(path)) << "nothing is written before Save";
        Click(IDC_V2_RESTORE);
        EXPECT_FALSE(Near(PaintArea().Centre(), kBlue, 0)) << "Restore drops it";
        const std::string notes = PathIn(dir, "notes.txt");
        WriteFileAt(notes, Str("notes"));
        Drop({notes, blue});  // the first picture of a drop is taken
        Click(IDC_V2_SAVE);
        EXPECT_EQ(c.pictures, PicturesIn(path));
        EXPECT_EQ(FixtureBytes("audio.bin"), AudioAfterTag(path));
        EXPECT_TRUE(Near(PaintArea().Centre(), kBlue, 0)) << "the saved cover shows";
        check.Keep(path, c.file);
    }
    EXPECT_TRUE(g_prompts.empty());
}

// A drop of no picture, a file that claims to be one, and one too large are refused with a
// prompt that names them; nothing waits for Save.
TEST_F(PictureArea, ADropOfNoPictureIsRefused) {
    PutFixture("no_cover.mp3");
    Select({0});
    const std::string text = PathIn(dir, "notes.txt");
    WriteFileAt(text, Str("plain text"));
    const std::string fake = PathIn(dir, "fake.jpg");
    WriteFileAt(fake, Str("plain text in a .jpg"));
    const std::string gif = PathIn(dir, "picture.png");
    WriteFileAt(gif, Cat({Str("GIF89a"), Bytes{1, 0, 1, 0, 0, 0, 0}, Bytes(20, 0)}));
    const std::string huge = PathIn(dir, "huge.png");
    WriteFileAt(huge, Cat({FixtureBytes("green.png"), Bytes(kLargestPictureBytes, 0)}));
    const struct {
        std::string path;
        const char* prompt;
    } cases[] = {
        {text, "Not a JPEG or PNG picture"},
        {fake, "Not a JPEG or PNG picture"},
        {gif, "Not a JPEG or PNG picture"},
        {huge, "The picture is larger than 20 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        g_prompts.clear();
        Drop({c.path});
        ASSERT_EQ(1u, g_prompts.size());
        EXPECT_NE(std::wstring::npos, g_prompts[0].text.find(Utf8ToWide(c.prompt)));
        EXPECT_NE(std::wstring::npos, g_prompts[0].text.find(Utf8ToWide(c.path)));
        EXPECT_FALSE(Enabled(IDC_V2_SAVE));
        EXPECT_EQ("No picture", Text(IDC_V2_PICTURE));
    }
}

// On a selection the new cover goes into every file; a file that holds that cover already is
// not written at all, and the fields of every file stay as they were.
TEST_F(PictureArea, ReplaceOnASelectionWritesOnlyWhatChanges) {
    ReaderCheck check("ReplaceOnASelectionWritesOnlyWhatChanges");
    const std::vector<std::string> paths = {
        PutFixture("jpeg_front.mp3"), PutFixture("png_front.mp3"),
        PutFixture("three_pictures.mp3"), PutFixture("no_cover.mp3")};
    const FILETIME untouched = WrittenAt(paths[1]);
    Sleep(50);  // a write now would be seen in the time
    Select({0, 1, 2, 3});
    const std::string green = PictureFile("green.png", "cover.PNG");
    EXPECT_EQ("3 of 4 files have a cover", Text(IDC_V2_PICTURE));
    EXPECT_EQ("", ThroughFileDialog(IDC_V2_PICTURE_ADD, green));
    EXPECT_TRUE(Near(PaintArea().Centre(), kGreen, 0)) << Hex(PaintArea().Centre()) << " "
                                                       << Text(IDC_V2_PICTURE);
    Click(IDC_V2_SAVE);
    EXPECT_TRUE(g_prompts.empty());
    EXPECT_EQ("3:image/png:green.png", PicturesIn(paths[0]));
    EXPECT_EQ(FixtureBytes("png_front.mp3"), ReadFileAt(paths[1]));
    EXPECT_TRUE(SameTime(untouched, WrittenAt(paths[1]))) << "the same cover is not written";
    EXPECT_EQ("8:image/png:blue.png,4:image/png:green.png,3:image/png:green.png",
              PicturesIn(paths[2]));
    EXPECT_EQ("3:image/png:green.png", PicturesIn(paths[3]));
    Audio audio;
    ASSERT_TRUE(Open(audio.get(), paths[0].c_str(), 0) && ReadId3v2(audio.get()));
    char album[64] = "";
    FindFrameText(audio.get(), kFrameTALB, album, sizeof album);
    EXPECT_STREQ("Red Album", album) << "no field was marked: the fields stay";
    EXPECT_EQ("Front cover", Text(IDC_V2_PICTURE_POSITION)) << "now shared by all four";
    const char* names[] = {"jpeg_front.mp3", "png_front.mp3", "three_pictures.mp3", "no_cover.mp3"};
    for (size_t i = 0; i < paths.size(); i++) check.Keep(paths[i], names[i]);
    check.Expect("png_front.mp3", "bytes", "png_front.mp3");
}

// A cover of several megabytes makes the tag grow past its padding: the audio moves through
// the safe replace and stays whole.
TEST_F(PictureArea, ALargeCoverGrowsTheTag) {
    ReaderCheck check("ALargeCoverGrowsTheTag");
    const std::string path = PutFixture("jpeg_front.mp3");
    Select({0});
    Drop({PictureFile("noise.png")});
    EXPECT_EQ(InfoOf("noise.png", "1400 x 1400", "PNG").substr(0, 16),
              Text(IDC_V2_PICTURE_INFO).substr(0, 16));
    EXPECT_NE(std::string::npos, Text(IDC_V2_PICTURE_INFO).find(" MB"));
    Click(IDC_V2_SAVE);
    EXPECT_EQ("3:image/png:noise.png", PicturesIn(path));
    EXPECT_EQ(FixtureBytes("audio.bin"), AudioAfterTag(path));
    check.Keep(path, "jpeg_front.mp3");
}

// Export offers the album's name (cleaned of what Windows refuses) or Folder, with the format's
// extension, and writes the picture's bytes.
TEST_F(PictureArea, ExportWritesTheShownPicture) {
    ReaderCheck check("ExportWritesTheShownPicture");
    const struct {
        const char* file;
        int steps;  // arrow clicks before the export
        const char* offered;
        const char* picture;
    } cases[] = {
        {"jpeg_front.mp3", 0, "Red Album.jpg", "red.jpg"},
        {"png_front.mp3", 0, "Folder.png", "green.png"},
        {"three_pictures.mp3", 2, "AC_DC_ Live_.png", "green.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ClearRows();
        PutFixture(c.file);
        Select({0});
        for (int i = 0; i < c.steps; i++) Click(IDC_V2_PICTURE_NEXT);
        // A new name each time: an existing one would make the dialog ask first.
        const std::string target =
            PathIn(dir, std::string("export-") + std::to_string(&c - cases) + "-" + c.picture);
        EXPECT_EQ(c.offered, ThroughFileDialog(IDC_V2_PICTURE_EXPORT, target));
        EXPECT_EQ(FixtureBytes(c.picture), ReadFileAt(target));
        check.Keep(target, std::string("export-") + c.file + "-" + c.picture, false);
        check.Expect(std::string("export-") + c.file + "-" + c.picture, "bytes", c.picture);
    }
    EXPECT_TRUE(g_prompts.empty());
}

// Remove takes the shown picture, or (from its menu) every picture, from one file or from a
// selection; other frames stay.
TEST_F(PictureArea, RemoveTheShownPictureOrAll) {
    ReaderCheck check("RemoveTheShownPictureOrAll");
    const std::string one = PutFixture("three_pictures.mp3");
    Select({0});
    Click(IDC_V2_PICTURE_NEXT);  // the artist's picture
    Command(IDC_V2_PICTURE_REMOVE_SHOWN);
    EXPECT_EQ("Picture removed", Text(IDC_V2_PICTURE));
    Click(IDC_V2_SAVE);
    EXPECT_EQ("4:image/png:green.png,3:image/jpeg:red.jpg", PicturesIn(one));
    check.Keep(one, "three_pictures.mp3");

    ClearRows();
    const std::vector<std::string> paths = {PutFixture("jpeg_front.mp3", "a.mp3"),
                                            PutFixture("jpeg_front.mp3", "b.mp3"),
                                            PutFixture("three_pictures.mp3", "c.mp3")};
    Select({0, 1});
    Command(IDC_V2_PICTURE_REMOVE_SHOWN);  // the cover both share
    Click(IDC_V2_SAVE);
    EXPECT_EQ("", PicturesIn(paths[0]));
    EXPECT_EQ("", PicturesIn(paths[1]));
    Select({0, 1, 2});
    EXPECT_EQ("1 of 3 files have a cover", Text(IDC_V2_PICTURE));
    Command(IDC_V2_PICTURE_REMOVE_ALL);
    EXPECT_EQ("All pictures removed", Text(IDC_V2_PICTURE));
    Click(IDC_V2_SAVE);
    for (const std::string& path : paths) EXPECT_EQ("", PicturesIn(path)) << path;
    Audio audio;
    ASSERT_TRUE(Open(audio.get(), paths[0].c_str(), 0) && ReadId3v2(audio.get()));
    char title[64] = "";
    FindFrameText(audio.get(), kFrameTIT2, title, sizeof title);
    EXPECT_STREQ("Red", title);
    check.Keep(paths[0], "a.mp3");
    check.Keep(paths[2], "c.mp3");
    EXPECT_TRUE(g_prompts.empty());
}

// With a field typed too, the save writes the field and the picture into every file.
TEST_F(PictureArea, AFieldAndAPictureSaveTogether) {
    const std::string path = PutFixture("no_cover.mp3");
    Select({0});
    Type(IDC_V2_ALBUM, "Blue Album");
    Drop({PictureFile("blue.png")});
    Click(IDC_V2_SAVE);
    EXPECT_EQ("3:image/png:blue.png", PicturesIn(path));
    Audio audio;
    ASSERT_TRUE(Open(audio.get(), path.c_str(), 0) && ReadId3v2(audio.get()));
    char album[64] = "";
    FindFrameText(audio.get(), kFrameTALB, album, sizeof album);
    EXPECT_STREQ("Blue Album", album);
}

// The descriptions of a file's pictures in the tag's order, "|" between them.
std::string DescriptionsIn(const std::string& path) {
    Audio audio;
    if (!Open(audio.get(), path.c_str(), 0)) return "(cannot open)";
    ReadId3v2(audio.get());
    std::string list;
    for (const PictureEntry& entry : ListPictures(audio.get())) {
        char description[256] = "";
        PictureDescription(audio.get()->frames[entry.frameIndex], entry.fields, description,
                           sizeof description);
        if (!list.empty()) list += "|";
        list += description;
    }
    return list;
}

// Of two front covers, the one shown is the one Replace replaces, whichever comes first; it
// keeps its description, so no two pictures of the tag share one (mutagen, which keys pictures
// by their description, would see only one of them).
TEST_F(PictureArea, ReplaceTakesTheShownOfTwoFrontCovers) {
    ReaderCheck check("ReplaceTakesTheShownOfTwoFrontCovers");
    const std::string path = PutFixture("two_fronts.mp3");
    const std::string before = PicturesIn(path);
    const size_t comma = before.find(',');
    ASSERT_NE(std::string::npos, comma) << before;
    const std::string descriptions = DescriptionsIn(path);
    Select({0});
    EXPECT_EQ("1 of 2: Front cover", Text(IDC_V2_PICTURE_POSITION));
    Click(IDC_V2_PICTURE_NEXT);
    EXPECT_EQ("2 of 2: Front cover", Text(IDC_V2_PICTURE_POSITION));
    EXPECT_EQ("Replace...", Text(IDC_V2_PICTURE_ADD));
    EXPECT_EQ("", ThroughFileDialog(IDC_V2_PICTURE_ADD, PictureFile("blue.png")));
    EXPECT_TRUE(Near(PaintArea().Centre(), kBlue, 0));
    Click(IDC_V2_SAVE);
    EXPECT_TRUE(g_prompts.empty());
    EXPECT_EQ(before.substr(0, comma) + ",3:image/png:blue.png", PicturesIn(path));
    EXPECT_EQ(descriptions, DescriptionsIn(path));
    EXPECT_EQ(FixtureBytes("audio.bin"), AudioAfterTag(path));
    check.Keep(path, "two_fronts.mp3");
}

// An export over a file that is there writes beside it and swaps the two: a write that fails
// at any of its steps (the file layer's faults stand for a full disk) says so, leaves that file
// byte for byte and nothing beside it.
TEST_F(PictureArea, AFailedExportLeavesTheFileItWouldReplace) {
    PutFixture("png_front.mp3");
    Select({0});
    const std::string target = PathIn(dir, "cover.png");
    const Bytes old = Str("the picture that was there");
    int failures = 0;
    bool written = false;
    for (int fault = 1; fault <= 40 && !written; ++fault) {
        SCOPED_TRACE(fault);
        ASSERT_TRUE(WriteFileAt(target, old));
        g_prompts.clear();
        Settle();
        // The system asks before a file is replaced; the fault is armed once it was answered.
        const bool ran = WithDialog(
            nullptr, [&] { SendDlgItemMessageW(g_main.page, IDC_V2_PICTURE_EXPORT, BM_CLICK, 0, 0); },
            [&](HWND dialog) {
                SetWindowTextW(FileNameField(dialog), Utf8ToWide(target).c_str());
                WithDialog(
                    dialog,
                    [&] {
                        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                                     (LPARAM)GetDlgItem(dialog, IDOK));
                    },
                    [&](HWND confirm) {
                        FileFaultArm(fault);
                        SendMessageW(confirm, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED),
                                     (LPARAM)GetDlgItem(confirm, IDYES));
                    });
            });
        FileFaultArm(0);
        ASSERT_TRUE(ran) << "no file dialog showed";
        for (const std::string& name : NamesIn(dir.Dir().u8string()))
            EXPECT_NE(0u, name.find("~velmora-")) << name << " left beside it";
        if (g_prompts.empty()) {
            EXPECT_EQ(FixtureBytes("green.png"), ReadFileAt(target));
            written = true;
        } else {
            ++failures;
            EXPECT_NE(std::wstring::npos, g_prompts[0].text.find(L"Cannot save the picture"));
            EXPECT_EQ(old, ReadFileAt(target)) << "the file it would replace changed";
        }
    }
    EXPECT_TRUE(written) << "no export got through";
    EXPECT_GE(failures, 3) << "the export does not go through the file layer's steps";
}

// A selection of files that share their cover on a slow disk: the covers are compared on the
// worker, so the window's thread keeps answering while they are read, and the shared cover
// shows once they are.
TEST_F(PictureArea, ASlowDiskLeavesTheWindowAnsweringWhileASelectionIsRead) {
    const int kFiles = 16;
    const int kOpenDelayMs = 100;  // each file then takes a tenth of a second to open
    for (int i = 0; i < kFiles; ++i) PutFixture("jpeg_front.mp3", "s" + std::to_string(i) + ".mp3");
    Select({0});
    Settle();
    FileOpenDelay(kOpenDelayMs);
    const double longest = LongestAnswer([] {
        LVITEMW state = {};
        state.stateMask = LVIS_SELECTED;
        state.state = LVIS_SELECTED;
        SendMessageW(g_main.list, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&state);  // Ctrl+A
        const DWORD until = GetTickCount() + 1000;  // the area looks at the selection in time
        while (GetTickCount() < until) {
            Pump();
            Sleep(10);
        }
        Settle();
    });
    FileOpenDelay(0);
    EXPECT_LT(longest, kAnswerBoundMs);
    EXPECT_EQ("Front cover", Text(IDC_V2_PICTURE_POSITION)) << "the cover all share";
    EXPECT_TRUE(Near(PaintArea().Centre(), kRed, kJpegTolerance));
}

// A picture of 10000 x 10000 pixels: the window's thread keeps answering while it is decoded
// (the arrow that brings it up answers at once), and it shows scaled to the box.
TEST_F(PictureArea, TheWindowAnswersWhileALargePictureIsDecoded) {
    PutFixture("huge_back.mp3");
    Select({0});
    EXPECT_EQ("1 of 2: Front cover", Text(IDC_V2_PICTURE_POSITION));
    const double longest = LongestAnswer([] {
        Click(IDC_V2_PICTURE_NEXT);
        Settle();
    });
    EXPECT_LT(longest, kAnswerBoundMs);
    EXPECT_EQ("2 of 2: Back cover", Text(IDC_V2_PICTURE_POSITION));
    EXPECT_EQ("", Text(IDC_V2_PICTURE)) << "a picture, no text";
    EXPECT_EQ(InfoOf("huge.jpg", "10000 x 10000", "JPEG").substr(0, 20),
              Text(IDC_V2_PICTURE_INFO).substr(0, 20));
    EXPECT_TRUE(Near(PaintArea().Centre(), kGrey, kJpegTolerance)) << Hex(PaintArea().Centre());
}

// ---- languages and layout -----------------------------------------------------------------

// Writes the main window as it shows now into a BMP file in the folder VELMORA_SCREENSHOTS
// names, when it names one: screenshots to look at, not checked here.
void Screenshot(const char* name) {
    const char* folder = getenv("VELMORA_SCREENSHOTS");
    if (!folder || !*folder) return;
    RedrawWindow(g_main.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump();
    RECT window;
    GetWindowRect(g_main.hwnd, &window);
    const int width = window.right - window.left, height = window.bottom - window.top;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, width, height, screen, window.left, window.top, SRCCOPY);
    GdiFlush();
    const size_t stride = ((size_t)width * 3 + 3) & ~(size_t)3;
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = (DWORD)(file.bfOffBits + stride * height);
    std::ofstream out(std::string(folder) + "\\" + name + ".bmp", std::ios::binary);
    out.write((const char*)&file, sizeof file);
    out.write((const char*)&info.bmiHeader, sizeof info.bmiHeader);
    out.write((const char*)bits, (std::streamsize)(stride * height));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

// The area's texts in Russian: type names, the count of a mixed selection, the size unit.
TEST_F(PictureArea, RussianTexts) {
    PutFixture("three_pictures.mp3", "a.mp3");
    PutFixture("no_cover.mp3", "b.mp3");
    Select({0});
    Screenshot("id3v2-page-en");
    SendMessageW(g_main.hwnd, WM_COMMAND, CMD_LANGUAGE_RUSSIAN, 0);
    Select({0});
    EXPECT_EQ("1 из 3: Лицевая обложка", Text(IDC_V2_PICTURE_POSITION));
    const size_t kilobytes = (FixtureBytes("red.jpg").size() + 1023) / 1024;
    EXPECT_EQ("64 x 48 JPEG, " + std::to_string(kilobytes) + " КБ", Text(IDC_V2_PICTURE_INFO));
    EXPECT_EQ("Заменить...", Text(IDC_V2_PICTURE_ADD));
    Screenshot("id3v2-page-ru");
    Click(IDC_V2_PICTURE_NEXT);
    EXPECT_EQ("2 из 3: Исполнитель", Text(IDC_V2_PICTURE_POSITION));
    Select({0, 1});
    EXPECT_EQ("Обложка есть у файлов: 1 из 2", Text(IDC_V2_PICTURE));
    Screenshot("id3v2-page-ru-mixed");
    Select({1});
    EXPECT_EQ("Нет картинки", Text(IDC_V2_PICTURE));
    EXPECT_EQ("Добавить...", Text(IDC_V2_PICTURE_ADD));
}

// At a small window the page host scrolls: the whole page, picture area included, can be
// brought into view in both languages.
TEST_F(PictureArea, ThePageHostScrollsToTheArea) {
    WINDOWPLACEMENT placement = {sizeof placement};
    GetWindowPlacement(g_main.hwnd, &placement);
    ShowWindow(g_main.hwnd, SW_RESTORE);
    SetWindowPos(g_main.hwnd, nullptr, 0, 0, 320, 240, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    for (int command : {CMD_LANGUAGE_ENGLISH, CMD_LANGUAGE_RUSSIAN}) {
        SendMessageW(g_main.hwnd, WM_COMMAND, command, 0);
        Pump();
        HWND host = GetParent(g_main.page);
        RECT page, client;
        GetWindowRect(g_main.page, &page);
        GetClientRect(host, &client);
        SCROLLINFO scroll = {sizeof scroll, SIF_ALL};
        GetScrollInfo(host, SB_HORZ, &scroll);
        EXPECT_EQ(page.right - page.left, scroll.nMax) << command;
        for (int click = 0; click < 20; click++) SendMessageW(host, WM_HSCROLL, SB_PAGEDOWN, 0);
        Pump();
        RECT area;
        GetWindowRect(Area(), &area);
        MapWindowPoints(nullptr, host, (POINT*)&area, 2);
        EXPECT_LE(area.right, client.right) << "the area's right edge comes into view";
        EXPECT_GE(area.left, 0);
        Screenshot(command == CMD_LANGUAGE_ENGLISH ? "small-en" : "small-ru");
    }
    SetWindowPlacement(g_main.hwnd, &placement);
    Pump();
}

}  // namespace
