// The playback panel and Sound setup in the real main window, playing generated MP3 files
// through the real plug-in libraries (Wine's null sound device in the test runs).
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/messages.h"
#include "batch/progress.h"
#include "browser/browser.h"
#include "browser/columns.h"
#include "browser/file_list.h"
#include "playback/panel_rules.h"
#include "playback/playback_panel.h"
#include "playback/plugin_host.h"
#include "playback/sound_setup.h"
#include "playback/sound_values.h"
#include "plugin_api/plugin_records.h"
#include "resources/resource_ids.h"
#include "shell/main_window.h"
#include "tags/text_convert.h"
#include "plugin_harness.h"
#include "test_support.h"
#include "window_test_support.h"

namespace {

// One frame of Layer III at 44100 Hz, in milliseconds.
const double kFrameMs = 1152 * 1000.0 / 44100;
const int kChirpMs = 3000;  // the generated chirp files last 3 s

HWND PanelItem(int id) { return GetDlgItem(g_main.panel, id); }
HWND Slider() { return PanelItem(IDC_PLAY_POSITION); }

// The enabled controls of the panel, in table order.
std::string Enabled() {
    const struct {
        int id;
        const char* name;
    } controls[] = {{IDC_PLAY, "play"},
                    {IDC_PAUSE, "pause"},
                    {IDC_STOP, "stop"},
                    {IDC_PLAY_POSITION, "slider"},
                    {IDC_PLAY_TIME, "time"}};
    std::string names;
    for (const auto& c : controls) {
        if (!IsWindowEnabled(PanelItem(c.id))) continue;
        if (!names.empty()) names += " ";
        names += c.name;
    }
    return names;
}

std::string TimeText() {
    char text[64] = {};
    GetDlgItemTextA(g_main.panel, IDC_PLAY_TIME, text, sizeof text);
    return text;
}

int SliderPosition() { return (int)SendMessageW(Slider(), TBM_GETPOS, 0, 0); }

void Click(int id) { SendMessageW(PanelItem(id), BM_CLICK, 0, 0); }

// Dispatches messages (the panel's timer among them) until condition holds or timeoutMs pass.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) {
    return vp::WaitFor(
        [&] {
            Pump();
            return condition();
        },
        timeoutMs);
}

void Pause(int ms) {
    PumpUntil([] { return false; }, ms);
}

// The list row showing name, or -1.
int RowOf(const char* name) {
    const int count = (int)SendMessageW(g_main.list, LVM_GETITEMCOUNT, 0, 0);
    for (int row = 0; row < count; ++row) {
        char path[kPathSize];
        if (ListRowPath(row, path) && lstrcmpiA(path + lstrlenA(path) - lstrlenA(name), name) == 0)
            return row;
    }
    return -1;
}

// The length the time text shows, "mm:ss".
std::string ShownLength() {
    const std::string text = TimeText();
    const size_t slash = text.find(" / ");
    return slash == std::string::npos ? "" : text.substr(slash + 3);
}

// Pumps until the panel shows a length for the row selected (the input library times it off
// the window's thread), at most timeoutMs.
bool AwaitLength(int timeoutMs = 5000) {
    return PumpUntil([] { return ShownLength() != "00:00"; }, timeoutMs);
}

// Plays the shown file through an output of the test's own in front of the Player's, for as
// long as it lives. It passes every call on, but can say that nothing plays (a decoder stalled
// on a slow disk empties the output, and it then plays on when the disk comes back) and can
// refuse to open (no sound device).
class OutputInFront {
  public:
    OutputInFront() {
        real_ = g_player.output;
        front_ = *real_;
        front_.IsPlaying = [] { return stalled_ ? 0 : real_->IsPlaying(); };
        front_.Open = [](int rate, int channels, int bits, int buffer, int prebuffer) {
            return refuseOpen_ ? -1 : real_->Open(rate, channels, bits, buffer, prebuffer);
        };
        stalled_ = 0;
        refuseOpen_ = 0;
        g_player.output = &front_;
        g_player.input->outMod = &front_;
    }
    ~OutputInFront() {
        g_player.output = real_;
        g_player.input->outMod = real_;
    }
    void Stall(bool stalled) { stalled_ = stalled ? 1 : 0; }
    void RefuseOpen() { refuseOpen_ = 1; }

  private:
    static Out_Module* real_;
    static Out_Module front_;
    static volatile LONG stalled_, refuseOpen_;
};
Out_Module* OutputInFront::real_;
Out_Module OutputInFront::front_;
volatile LONG OutputInFront::stalled_, OutputInFront::refuseOpen_;

// Disables the system's Layer III decoders for as long as it lives, as on a Windows without.
struct NoLayer3Decoder {
    NoLayer3Decoder() : drivers(vp::DecodersOf(WAVE_FORMAT_MPEGLAYER3)) {
        vp::EnableDecoders(drivers, false);
    }
    ~NoLayer3Decoder() { vp::EnableDecoders(drivers, true); }
    std::vector<HACMDRIVERID> drivers;
};

class PlaybackPanelTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new vt::TempDir;
        for (const char* name : {"cbr.mp3", "not_audio.mp3", "vbr_long.mp3"})
            ASSERT_TRUE(CopyFileA(vp::Fixture(name).c_str(), folder_->Path(name).c_str(), FALSE));
        // A file a test deletes once it is listed.
        ASSERT_TRUE(
            CopyFileA(vp::Fixture("cbr.mp3").c_str(), folder_->Path("gone.mp3").c_str(), FALSE));
        ASSERT_TRUE(OpenMainWindow(true));
        std::string path = folder_->Path("x");
        ASSERT_TRUE(GoToTypedPath(path.substr(0, path.size() - 2).c_str()));
    }
    static void TearDownTestSuite() {
        CloseMainWindow();
        delete folder_;
    }
    void SetUp() override {
        if (LanguageIndex() != kLanguageEnglish)
            SendMessageW(g_main.hwnd, WM_COMMAND, CMD_LANGUAGE_ENGLISH, 0);
        ASSERT_EQ(1, PlayerBothLoaded(g_player)) << "the plug-in libraries did not load";
    }
    void TearDown() override {
        SendMessageW(g_main.panel, WM_COMMAND, IDC_STOP, 0);
        if (SoundSetupWindow()) DestroyWindow(SoundSetupWindow());
    }
    // Selects name's row alone, as a click on it does.
    void SelectFile(const char* name) {
        int row = RowOf(name);
        ASSERT_GE(row, 0) << name;
        Select({row});
    }
    // Plays name from the panel and waits until the output has played past ms.
    void PlayPast(const char* name, int ms) {
        SelectFile(name);
        ASSERT_TRUE(AwaitLength());
        Click(IDC_PLAY);
        ASSERT_EQ("pause stop slider time", Enabled());
        ASSERT_TRUE(PumpUntil([&] { return PlayerPosition(g_player) > ms; }, 3000));
    }

    static vt::TempDir* folder_;
};

vt::TempDir* PlaybackPanelTest::folder_;

TEST_F(PlaybackPanelTest, IdleStatesFollowTheSelection) {
    Select({});
    EXPECT_EQ("", Enabled());
    EXPECT_EQ("00:00 / 00:00", TimeText());

    SelectFile("cbr.mp3");
    EXPECT_EQ("play time", Enabled());
    ASSERT_TRUE(AwaitLength());
    EXPECT_EQ("00:00 / 00:03", TimeText());
    const int length = (int)SendMessageW(Slider(), TBM_GETRANGEMAX, 0, 0);
    EXPECT_NEAR(kChirpMs, length, 4 * kFrameMs) << "the encoder adds its delay and padding";
    EXPECT_EQ(length / 50, (int)SendMessageW(Slider(), TBM_GETPAGESIZE, 0, 0));
    EXPECT_EQ(0, SliderPosition());
}

TEST_F(PlaybackPanelTest, PlaysToItsEndAndReturnsToIdle) {
    SelectFile("cbr.mp3");
    ASSERT_TRUE(AwaitLength());
    const int length = (int)SendMessageW(Slider(), TBM_GETRANGEMAX, 0, 0);
    Click(IDC_PLAY);
    EXPECT_EQ("pause stop slider time", Enabled());
    EXPECT_NE(0, PlayerIsPlaying(g_player));
    EXPECT_EQ(length, PlayerLength(g_player));

    // Selecting another row while a file plays leaves the panel as it is.
    SelectFile("not_audio.mp3");
    EXPECT_EQ("pause stop slider time", Enabled());
    EXPECT_EQ(length, (int)SendMessageW(Slider(), TBM_GETRANGEMAX, 0, 0));

    ASSERT_TRUE(PumpUntil([] { return Enabled() == "play time"; }, kChirpMs + 5000))
        << "the panel went back to idle at the end of the file";
    EXPECT_EQ(0, PlayerIsPlaying(g_player));
    EXPECT_EQ(0, SliderPosition());
    EXPECT_EQ("00:00 / 00:00", TimeText()) << "the row selected now has no audio";
}

TEST_F(PlaybackPanelTest, PauseHoldsThePositionAndDraggingStillSeeks) {
    PlayPast("cbr.mp3", 300);
    Click(IDC_PAUSE);
    EXPECT_EQ("play stop slider time", Enabled());
    EXPECT_EQ(1, PlayerIsPaused(g_player));
    const int held = PlayerPosition(g_player);
    const std::string text = TimeText();
    Pause(1500);  // the timer ticks and is ignored
    EXPECT_NEAR(held, PlayerPosition(g_player), 20);
    EXPECT_EQ(text, TimeText());
    EXPECT_EQ("play stop slider time", Enabled());

    // A drag of the thumb while paused seeks and shows the new position.
    SendMessageW(Slider(), TBM_SETPOS, TRUE, 2100);
    SendMessageW(g_main.panel, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 2100), (LPARAM)Slider());
    EXPECT_NEAR(2100, PlayerPosition(g_player), kFrameMs);
    EXPECT_EQ("00:02 / 00:03", TimeText());

    Click(IDC_PLAY);  // resumes
    EXPECT_EQ("pause stop slider time", Enabled());
    EXPECT_EQ(0, PlayerIsPaused(g_player));
    Click(IDC_STOP);
    EXPECT_EQ("play time", Enabled());
    EXPECT_EQ(0, PlayerIsPlaying(g_player));
    EXPECT_EQ("00:00 / 00:03", TimeText());
}

TEST_F(PlaybackPanelTest, AClickInTheChannelSeeksThere) {
    PlayPast("cbr.mp3", 100);
    Click(IDC_PAUSE);  // the position stays where the seek puts it
    const int length = (int)SendMessageW(Slider(), TBM_GETRANGEMAX, 0, 0);
    RECT channel = {};
    SendMessageW(Slider(), TBM_GETCHANNELRECT, 0, (LPARAM)&channel);
    const int y = (channel.top + channel.bottom) / 2;
    const struct {
        int x;
        int position;
    } clicks[] = {
        {channel.left + (channel.right - channel.left) * 3 / 4, length * 3 / 4},
        {channel.left - 3, 0},  // left of the channel: the start
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.x);
        SendMessageW(Slider(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(click.x, y));
        SendMessageW(Slider(), WM_LBUTTONUP, 0, MAKELPARAM(click.x, y));
        EXPECT_NEAR(click.position, SliderPosition(), length / 100 + 1);
        EXPECT_NEAR(click.position, PlayerPosition(g_player), 500);
        char text[kPanelTimeTextSize];
        PanelTimeText(SliderPosition(), length, text, sizeof text);
        EXPECT_EQ(text, TimeText());
    }
}

// A file the input cannot play returns the panel to idle at once, and the status bar says why
// until the selection changes.
TEST_F(PlaybackPanelTest, AFileThatCannotPlayReturnsToIdleAndSaysWhy) {
    const struct {
        const char* name;
        const char* setting;  // what keeps it from playing
        MessageId why;
    } cases[] = {
        {"not_audio.mp3", "no MPEG audio", kMsgPlayNotMpeg},
        {"cbr.mp3", "no Layer III decoder", kMsgPlayNoDecoder},
        {"cbr.mp3", "no sound device", kMsgPlayNoSoundDevice},
        {"gone.mp3", "deleted once selected", kMsgPlayMissing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        SelectFile(c.name);
        OutputInFront output;
        std::unique_ptr<NoLayer3Decoder> noDecoder;
        if (c.why == kMsgPlayNoDecoder) noDecoder.reset(new NoLayer3Decoder);
        if (c.why == kMsgPlayNoSoundDevice) output.RefuseOpen();
        if (c.why == kMsgPlayMissing) ASSERT_TRUE(DeleteFileA(folder_->Path(c.name).c_str()));
        const DWORD start = GetTickCount();
        Click(IDC_PLAY);
        EXPECT_LE(GetTickCount() - start, 300u) << "the panel waited for the file to start";
        EXPECT_EQ("play time", Enabled());
        EXPECT_EQ(0, PlayerIsPlaying(g_player));
        EXPECT_EQ(Utf8ToWide(Msg(c.why)), StatusText(kStatusActivity));
    }
    Select({});
    EXPECT_EQ(L"", StatusText(kStatusActivity)) << "another selection clears the reason";
}

TEST_F(PlaybackPanelTest, EnterPlaysTheRowWhenTheOptionsSaySo) {
    SelectFile("cbr.mp3");
    g_settings.openOnKey = 0;
    NMLVKEYDOWN key = {};
    key.hdr.hwndFrom = g_main.list;
    key.hdr.idFrom = IDC_FILE_LIST;
    key.hdr.code = LVN_KEYDOWN;
    key.wVKey = VK_RETURN;
    SendMessageW(g_main.hwnd, WM_NOTIFY, IDC_FILE_LIST, (LPARAM)&key);
    EXPECT_NE(0, PlayerIsPlaying(g_player));
    EXPECT_EQ("pause stop slider time", Enabled());
}

// A read stall lets the output run dry: the output says it is not playing while the decoder
// waits and then goes on. A timer tick that comes meanwhile, or the Stop button, must stop the
// decoder too, so that the idle panel means silence.
TEST_F(PlaybackPanelTest, StopStopsTheDecoderWhileTheOutputRunsDry) {
    for (const bool byButton : {false, true}) {
        SCOPED_TRACE(byButton ? "the Stop button" : "a timer tick");
        OutputInFront output;
        PlayPast("cbr.mp3", 100);
        output.Stall(true);
        if (byButton) Click(IDC_STOP);
        else ASSERT_TRUE(PumpUntil([] { return Enabled() == "play time"; }, 2500));
        EXPECT_EQ("play time", Enabled());
        output.Stall(false);
        EXPECT_EQ(0, PlayerIsPlaying(g_player)) << "the output is still open";
        Pause(300);
        EXPECT_EQ(0, PlayerIsPlaying(g_player)) << "the decoder played on behind the idle panel";
        EXPECT_EQ("play time", Enabled());
    }
}

// Timing a file of variable bit rate without an information frame walks all its frames; on a
// slow share (the reads held here) the window answers meanwhile, and once the timing is done
// the list's length column says what the panel says (the first frame's rate alone makes the
// file look ten times shorter).
TEST_F(PlaybackPanelTest, AFileIsTimedOffTheWindowsThreadAndTheListAgrees) {
    const std::string mask = g_settings.columnsMask;
    lstrcpyA(g_settings.columnsMask, "H");
    BuildColumns();
    const int row = RowOf("vbr_long.mp3");
    ASSERT_GE(row, 0);
    auto listLength = [row] {
        wchar_t text[64] = L"";
        CellTextW(row, 1, text, 64);
        return WideToUtf8(text);
    };
    const std::string estimate = listLength();

    // A window of the test's own that notes when a message posted to it is answered.
    static DWORD answeredAt;
    answeredAt = 0;
    WNDCLASSW probeClass = {};
    probeClass.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg == WM_APP) answeredAt = GetTickCount();
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    };
    probeClass.hInstance = GetModuleHandleW(nullptr);
    probeClass.lpszClassName = L"VelmoraPanelProbe";
    RegisterClassW(&probeClass);
    HWND probe = CreateWindowExW(0, probeClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                 nullptr, probeClass.hInstance, nullptr);
    ASSERT_TRUE(probe);
    {
        // Held longer than the selection's own work on the window's thread (the tag pages read
        // the file) could take: a selection that waited for the timing would last as long.
        const DWORD kHeldMs = 4000;
        vp::HeldReads reads((HMODULE)g_player.inputLibrary, (int)kHeldMs);
        ASSERT_TRUE(reads.Holding()) << "the input library has no read seam";
        const DWORD selected = GetTickCount();
        SelectFile("vbr_long.mp3");
        EXPECT_LT(GetTickCount() - selected, kHeldMs / 2) << "the selection waited for the timing";
        const DWORD posted = GetTickCount();
        PostMessageW(probe, WM_APP, 0, 0);
        ASSERT_TRUE(PumpUntil([] { return answeredAt != 0; }, 10000));
        EXPECT_LT(answeredAt - posted, 100u) << "the window did not answer while the file was timed";
        EXPECT_EQ("00:00", ShownLength()) << "no length before the timing";
    }
    DestroyWindow(probe);

    ASSERT_TRUE(AwaitLength());
    EXPECT_EQ("05:04", ShownLength());
    EXPECT_EQ(ShownLength(), listLength());
    EXPECT_NE(estimate, listLength()) << "the first frame's rate gave the same length";

    // Timed once: selecting it again shows the length at once.
    Select({});
    SelectFile("vbr_long.mp3");
    EXPECT_EQ("05:04", ShownLength());
    lstrcpyA(g_settings.columnsMask, mask.c_str());
    BuildColumns();
}

// While a run or a sort has the rows, Play is refused, as Enter in the list is (a paused file
// is not resumed either); Stop is not.
TEST_F(PlaybackPanelTest, PlayIsRefusedDuringARunAndStopIsNot) {
    SelectFile("cbr.mp3");
    ASSERT_TRUE(AwaitLength());
    ProgressWindow run = BeginProgress("run", 1);
    Click(IDC_PLAY);
    EXPECT_EQ(0, PlayerIsPlaying(g_player));
    EXPECT_EQ("play time", Enabled());
    EndProgress(&run);

    PlayPast("cbr.mp3", 100);
    Click(IDC_PAUSE);
    run = BeginProgress("run", 1);
    Click(IDC_PLAY);
    EXPECT_EQ(1, PlayerIsPaused(g_player)) << "resumed during a run";
    Click(IDC_STOP);
    EXPECT_EQ(0, PlayerIsPlaying(g_player));
    EXPECT_EQ("play time", Enabled());
    EndProgress(&run);
}

// A decoding thread stuck in a read (a dead network share) keeps neither Stop nor the
// program's end waiting longer than the input library's bound.
TEST_F(PlaybackPanelTest, StopReturnsWhileTheDecoderIsStuckInARead) {
    SelectFile("cbr.mp3");
    ASSERT_TRUE(AwaitLength());
    vp::HeldReads reads((HMODULE)g_player.inputLibrary, (int)kInputStopWaitMs * 6);
    ASSERT_TRUE(reads.Holding()) << "the input library has no read seam";
    Click(IDC_PLAY);
    ASSERT_EQ("pause stop slider time", Enabled());
    const DWORD start = GetTickCount();
    Click(IDC_STOP);
    EXPECT_LE(GetTickCount() - start, kInputStopWaitMs + 500);
    EXPECT_EQ("play time", Enabled());
    EXPECT_EQ(0, PlayerIsPlaying(g_player));
}

class PlaybackPanelQuitTest : public PlaybackPanelTest {};

TEST_F(PlaybackPanelQuitTest, TheProgramClosesWhileTheDecoderIsStuckInARead) {
    SelectFile("cbr.mp3");
    ASSERT_TRUE(AwaitLength());
    vp::HeldReads reads((HMODULE)g_player.inputLibrary, (int)kInputStopWaitMs * 6);
    ASSERT_TRUE(reads.Holding()) << "the input library has no read seam";
    Click(IDC_PLAY);
    ASSERT_EQ("pause stop slider time", Enabled());
    // The Player's shut-down, the step of the main window's end that waits for the decoder
    // (the rest of a window's end under Wine takes some two seconds of its own).
    const DWORD start = GetTickCount();
    ShutDownPlayer();
    EXPECT_LE(GetTickCount() - start, kInputStopWaitMs + 500);
    CloseMainWindow();
    EXPECT_FALSE(IsWindow(g_main.hwnd));
}

// --- Sound setup ---------------------------------------------------------------------------

HWND SoundItem(int id) { return GetDlgItem(SoundSetupWindow(), id); }
int SoundPosition(int id) { return (int)SendMessageW(SoundItem(id), TBM_GETPOS, 0, 0); }

// Moves a slider of the dialog as a drag that ends there does.
void MoveSlider(int id, int position) {
    SendMessageW(SoundItem(id), TBM_SETPOS, TRUE, position);
    const UINT msg = id == IDC_SND_BALANCE ? WM_HSCROLL : WM_VSCROLL;
    SendMessageW(SoundSetupWindow(), msg, MAKEWPARAM(TB_ENDTRACK, 0), (LPARAM)SoundItem(id));
}

void ClickSound(int id) { SendMessageW(SoundItem(id), BM_CLICK, 0, 0); }

void ChoosePreset(const char* name) {
    SendMessageA(SoundItem(IDC_SND_PRESETS), CB_SELECTSTRING, (WPARAM)-1, (LPARAM)name);
    SendMessageW(SoundSetupWindow(), WM_COMMAND, MAKEWPARAM(IDC_SND_PRESETS, CBN_SELCHANGE),
                 (LPARAM)SoundItem(IDC_SND_PRESETS));
}

std::string ValueText() {
    char text[32] = {};
    GetWindowTextA(SoundItem(IDC_SND_VALUE), text, sizeof text);
    return text;
}

std::vector<int> PlayerBands() {
    uint8_t bands[kEqualizerBands];
    PlayerEqualizer(g_player, nullptr, bands, nullptr);
    return std::vector<int>(bands, bands + kEqualizerBands);
}

std::vector<int> PresetBands(const char* name) {
    for (const EqualizerPreset& preset : kEqualizerPresets)
        if (std::string(preset.name) == name)
            return std::vector<int>(preset.bands, preset.bands + kEqualizerBands);
    return {};
}

std::vector<int> BandSliders() {
    std::vector<int> bands;
    for (int k = 0; k < kEqualizerBands; ++k)
        bands.push_back(SoundPosition(IDC_SND_BAND_FIRST + k));
    return bands;
}

std::wstring Caption(HWND window) {
    wchar_t text[64] = {};
    GetWindowTextW(window, text, 64);
    return text;
}

TEST_F(PlaybackPanelTest, SoundSetupAppliesOnOkOrInRealTimeAndRestoresOnCancel) {
    const uint8_t flat[kEqualizerBands] = {31, 31, 31, 31, 31, 31, 31, 31, 31, 31};
    ASSERT_EQ(1, PlayerSetEqualizer(&g_player, 0, flat, 31));
    ASSERT_EQ(1, PlayerSetVolume(&g_player, 255));
    ASSERT_EQ(1, PlayerSetBalance(&g_player, 0));
    SendMessageW(g_main.hwnd, WM_COMMAND, CMD_SOUND_SETUP, 0);
    const HWND dialog = SoundSetupWindow();
    ASSERT_TRUE(dialog && IsWindowVisible(dialog));
    EXPECT_EQ(L"Sound setup", Caption(dialog));
    SendMessageW(g_main.hwnd, WM_COMMAND, CMD_SOUND_SETUP, 0);
    EXPECT_EQ(dialog, SoundSetupWindow()) << "one dialog at a time";
    EXPECT_EQ(0, SoundPosition(IDC_SND_VOLUME)) << "the top is loudest";
    EXPECT_EQ("Classical", [] {
        char name[64] = {};
        GetWindowTextA(SoundItem(IDC_SND_PRESETS), name, sizeof name);
        return std::string(name);
    }());

    // Without real time the sliders and presets change the dialog only.
    ChoosePreset("Rock");
    EXPECT_EQ(PresetBands("Rock"), BandSliders());
    MoveSlider(IDC_SND_VOLUME, 51);
    EXPECT_EQ("80.0%", ValueText());
    MoveSlider(IDC_SND_BALANCE, -1);
    EXPECT_EQ("-0.7%", ValueText());
    ClickSound(IDC_SND_EQ_ON);
    EXPECT_EQ(std::vector<int>(flat, flat + kEqualizerBands), PlayerBands());
    EXPECT_EQ(255, PlayerVolume(g_player));

    // Real time on applies everything at once, a preset chosen before included.
    ClickSound(IDC_SND_REAL_TIME);
    EXPECT_EQ(PresetBands("Rock"), PlayerBands());
    EXPECT_EQ(204, PlayerVolume(g_player));
    EXPECT_EQ(-1, PlayerBalance(g_player));
    int on = 0;
    PlayerEqualizer(g_player, &on, nullptr, nullptr);
    EXPECT_EQ(1, on);
    MoveSlider(IDC_SND_BAND_FIRST + 2, 0);
    EXPECT_EQ("20.0 Db", ValueText());
    EXPECT_EQ(0, PlayerBands()[2]);
    MoveSlider(IDC_SND_PREAMP, 63);
    EXPECT_EQ("-20.6 Db", ValueText());
    uint8_t preamp = 0;
    PlayerEqualizer(g_player, nullptr, nullptr, &preamp);
    EXPECT_EQ(63, preamp);

    // Real time off undoes it all, back to what the Player held when the dialog opened.
    ClickSound(IDC_SND_REAL_TIME);
    EXPECT_EQ(std::vector<int>(flat, flat + kEqualizerBands), PlayerBands());
    EXPECT_EQ(255, PlayerVolume(g_player));
    EXPECT_EQ(0, PlayerBalance(g_player));

    // OK applies the sliders as they stand.
    ClickSound(IDOK);
    EXPECT_EQ(nullptr, SoundSetupWindow());
    EXPECT_FALSE(IsWindow(dialog));
    std::vector<int> applied = PresetBands("Rock");
    applied[2] = 0;
    EXPECT_EQ(applied, PlayerBands());
    EXPECT_EQ(204, PlayerVolume(g_player));

    // Cancel puts the Player back; the Russian dialog is 61.
    SendMessageW(g_main.hwnd, WM_COMMAND, CMD_LANGUAGE_RUSSIAN, 0);
    SendMessageW(g_main.hwnd, WM_COMMAND, CMD_SOUND_SETUP, 0);
    ASSERT_TRUE(SoundSetupWindow());
    EXPECT_EQ(L"Настройка звука", Caption(SoundSetupWindow()));
    EXPECT_EQ(applied, BandSliders());
    ClickSound(IDC_SND_REAL_TIME);
    ChoosePreset("Techno");
    EXPECT_EQ(PresetBands("Techno"), PlayerBands());
    ClickSound(IDCANCEL);
    EXPECT_EQ(nullptr, SoundSetupWindow());
    EXPECT_EQ(applied, PlayerBands());
}

}  // namespace
