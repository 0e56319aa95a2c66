// The two plug-in libraries as a host drives them: real playback through waveOut (Wine's
// null sound device in the test runs), and the input library's PCM captured by an output
// record of the test's own to measure lengths, seeking and the equalizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "decode_files.h"
#include "plugin_harness.h"
#include "tags/text_convert.h"

using namespace vp;

namespace {

// The chirp files' pitch rises by kChirpRate Hz a second from kChirpStart (make_fixtures.py).
const double kChirpStart = 200.0;
const double kChirpRate = 1200.0;
// One frame of Layers II and III at 44100 Hz, and of MPEG-2 Layer III at 22050 Hz.
const double kFrameMs = 1152 * 1000.0 / 44100;
const int kNeutral = 31;
const int kPlus12Db = 12;  // (31 - 12) x 20 / 31 = 12.3 dB
const int kMinus20Db = 62;  // -20.0 dB
const int kPlus20Db = 0;  // +20.0 dB

class PluginPlayback : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // A run stopped midway may have left the decoders disabled in the prefix.
        EnableDecoders(MpegDecoders(), true);
        plugins_ = LoadPlugins();
    }
    static void TearDownTestSuite() { UnloadPlugins(&plugins_); }
    void SetUp() override {
        ASSERT_TRUE(plugins_.input && plugins_.output) << "the plug-in libraries did not load";
        in_ = plugins_.input;
        PlayThrough(plugins_.output);
        Equalize(0, kNeutral, kNeutral);
    }
    void TearDown() override {
        if (in_) in_->Stop();
        OpenGate();
    }

    void PlayThrough(Out_Module* out) {
        in_->Stop();
        in_->outMod = out;
    }
    // The equalizer with every band at value bands and one band (0, 60 Hz) at band0.
    void Equalize(int on, int band0, int preamp, int bands = kNeutral) {
        char values[kPluginEqualizerBands];
        for (char& v : values) v = (char)bands;
        values[0] = (char)band0;
        in_->EQSet(on, values, preamp);
    }
    int Play(const char* name) {
        std::string path = Fixture(name);
        return in_->Play(&path[0]);
    }
    // Plays a file into the capture output to its end; the PCM the input produced.
    Capture DecodePath(std::string path) {
        PlayThrough(CaptureOutput());
        ResetCapture();
        EXPECT_EQ(0, in_->Play(&path[0])) << path;
        EXPECT_TRUE(WaitFor([] { return Captured().closes > 0; }, 10000)) << path;
        in_->Stop();
        return Captured();
    }
    Capture Decode(const char* name) { return DecodePath(Fixture(name)); }

    static Plugins plugins_;
    In_Module* in_ = nullptr;
};

Plugins PluginPlayback::plugins_;

TEST_F(PluginPlayback, PlaysToItsEndThroughTheSoundDevice) {
    for (const char* name : {"cbr.mp3", "chirp.mp2", "tone.mp1", "slow.mp3"}) {
        SCOPED_TRACE(name);
        const int lengthMs = 3000;  // about
        Out_Module* out = plugins_.output;
        ASSERT_EQ(0, Play(name));
        EXPECT_NEAR(lengthMs, in_->GetLength(), 200);  // the encoders add a few frames
        ASSERT_TRUE(WaitFor([&] { return in_->GetOutputTime() > 200; }, 3000));
        EXPECT_NE(0, out->IsPlaying());
        // Wine's null device takes sound faster than it would play; the clock follows it.
        int reached = 0;
        ASSERT_TRUE(WaitFor(
            [&] {
                int position = in_->GetOutputTime();
                if (position > reached) reached = position;
                return out->IsPlaying() == 0;
            },
            lengthMs + 5000));
        EXPECT_GT(reached, lengthMs - 500) << "the output clock ran to the end";
        in_->Stop();
    }
}

TEST_F(PluginPlayback, LengthIsWithinOneFrameOfTheDecodedSound) {
    const double kLayer1FrameMs = 384 * 1000.0 / 44100;
    const struct {
        const char* name;
        const char* title;
        double frameMs;
        double toneHz;  // 0 for the chirps
    } files[] = {
        {"cbr.mp3", "Velmora - Chirp", kFrameMs, 0},  // constant bit rate
        {"vbr.mp3", "Velmora - Chirp", kFrameMs, 0},  // variable, with a Xing header
        {"lsf.mp3", "lsf", kFrameMs, 0},  // MPEG-2 Layer III, mono at 22050 Hz
        {"chirp.mp2", "chirp", kFrameMs, 0},
        {"tone.mp1", "tone", kLayer1FrameMs, 400},
    };
    for (const auto& f : files) {
        const char* name = f.name;
        SCOPED_TRACE(name);
        std::string path = Fixture(name);
        char title[2048] = "";
        int length = -1;
        in_->GetFileInfo(&path[0], title, &length);
        EXPECT_STREQ(f.title, title);
        Capture pcm = Decode(name);
        ASSERT_GT(pcm.sampleRate, 0);
        size_t frames = pcm.samples.size() / pcm.channels;
        double decodedMs = frames * 1000.0 / pcm.sampleRate;
        EXPECT_NEAR(decodedMs, length, f.frameMs);
        EXPECT_NEAR(3000, length, 4 * kFrameMs);  // the signal lasts 3 s, give or take
                                                  // the encoder's delay and padding
        // Sound, not silence or noise: the chirp at half of full scale, the tone at its pitch.
        EXPECT_GT(LevelDb(pcm, frames / 4, frames / 2), -12.0);
        if (f.toneHz > 0) EXPECT_NEAR(f.toneHz, FrequencyHz(pcm, frames / 4, frames / 2), 2.0);
    }
}

TEST_F(PluginPlayback, SeekLandsOnTheSoundOfThatTime) {
    for (const char* name : {"cbr.mp3", "vbr.mp3", "chirp.mp2"}) {
        SCOPED_TRACE(name);
        PlayThrough(CaptureOutput());
        ResetCapture(44100 / 2 * 4);  // half a second gets through, then the input waits
        ASSERT_EQ(0, Play(name));
        ASSERT_TRUE(WaitFor([] { return CapturedFrames() >= 44100 / 2; }, 5000));
        size_t before = CapturedFrames();
        in_->SetOutputTime(1500);
        EXPECT_EQ(1500, in_->GetOutputTime()) << "the position the seek goes to";
        OpenGate();
        ASSERT_TRUE(WaitFor([] { return Captured().closes > 0; }, 10000));
        Capture pcm = Captured();
        ASSERT_EQ(1u, pcm.flushes.size());
        const CapturedFlush& flush = pcm.flushes[0];
        EXPECT_EQ(before, flush.frame);
        // The frame holding 1.5 s (exact for constant bit rate, the table of contents for
        // the other).
        EXPECT_LE(flush.timeMs, 1500);
        EXPECT_GT(flush.timeMs, 1500 - kFrameMs);
        // What follows the flush is the sound of that time, at once: the chirp's pitch tells
        // the time, its level that no silence or noise comes first.
        const size_t window = 4410;
        double hz = FrequencyHz(pcm, flush.frame, window);
        double heardMs = ((hz - kChirpStart) / kChirpRate) * 1000 - window / 2 / 44.1;
        EXPECT_NEAR(flush.timeMs, heardMs, 100) << hz << " Hz";
        EXPECT_NEAR(-6.0, LevelDb(pcm, flush.frame, 1152), 1.0);
        in_->Stop();
    }
}

TEST_F(PluginPlayback, SeekResumesAtTheFrameOfThatTime) {
    // Layer I frames (384 samples) pad by a four-byte slot: the frame computed for 60 ms
    // starts three bytes before where the bit rate alone puts it.
    const size_t kLayer1Frame = 384;
    Capture whole = Decode("tone.mp1");
    PlayThrough(CaptureOutput());
    ResetCapture(4);  // one piece, then the input waits
    ASSERT_EQ(0, Play("tone.mp1"));
    ASSERT_TRUE(WaitFor([] { return CapturedFrames() > 0; }, 5000));
    in_->SetOutputTime(60);  // in frame 6
    OpenGate();
    ASSERT_TRUE(WaitFor([] { return Captured().closes > 0; }, 10000));
    Capture pcm = Captured();
    ASSERT_EQ(1u, pcm.flushes.size());
    EXPECT_EQ((int)(6 * kLayer1Frame * 1000 / 44100), pcm.flushes[0].timeMs);
    EXPECT_EQ(whole.samples.size() / whole.channels - 6 * kLayer1Frame,
              pcm.samples.size() / pcm.channels - pcm.flushes[0].frame)
        << "the rest of the file from frame 6 follows the flush";
}

TEST_F(PluginPlayback, PositionIsTheSeekUntilTheOutputHasFollowed) {
    PlayThrough(CaptureOutput());
    ResetCapture(44100 / 2 * 4);  // half a second, then the input waits
    DelayFlushes(300);  // a slow output: the old position would show meanwhile
    ASSERT_EQ(0, Play("cbr.mp3"));
    ASSERT_TRUE(WaitFor([] { return CapturedFrames() >= 44100 / 2; }, 5000));
    in_->SetOutputTime(1500);
    int lowest = 1500, highest = 0;
    WaitFor(
        [&] {
            int position = in_->GetOutputTime();
            lowest = std::min(lowest, position);
            highest = std::max(highest, position);
            return false;
        },
        500);
    EXPECT_EQ(1u, Captured().flushes.size());
    EXPECT_GT(lowest, 1500 - kFrameMs) << "the position went back to before the seek";
    EXPECT_EQ(1500, highest);
}

TEST_F(PluginPlayback, SeekWhilePlayingMovesThePosition) {
    Out_Module* out = plugins_.output;
    ASSERT_EQ(0, Play("cbr.mp3"));
    ASSERT_TRUE(WaitFor([&] { return in_->GetOutputTime() > 200; }, 3000));
    in_->SetOutputTime(1500);
    Sleep(50);  // Wine's null device runs ahead of the clock on the wall
    int position = in_->GetOutputTime();
    EXPECT_GE(position, 1500 - 30);
    EXPECT_LE(position, 1500 + 500);
    EXPECT_NE(0, out->IsPlaying());
}

TEST_F(PluginPlayback, PauseHoldsThePosition) {
    Out_Module* out = plugins_.output;
    ASSERT_EQ(0, Play("cbr.mp3"));
    ASSERT_TRUE(WaitFor([&] { return in_->GetOutputTime() > 300; }, 3000));
    in_->Pause();
    EXPECT_EQ(1, in_->IsPaused());
    Sleep(100);
    int held = in_->GetOutputTime();
    Sleep(800);
    EXPECT_NEAR(held, in_->GetOutputTime(), 20);
    EXPECT_NE(0, out->IsPlaying()) << "a paused stream is still playing";
    in_->UnPause();
    EXPECT_EQ(0, in_->IsPaused());
    Sleep(500);
    EXPECT_GT(in_->GetOutputTime(), held + 250);
}

TEST_F(PluginPlayback, EqualizerShapesTheDecodedSound) {
    const struct {
        const char* name;
        int band0, preamp;
        double changeDb, toleranceDb;
    } cases[] = {
        {"tone60.mp3", kPlus12Db, kNeutral, 12.0, 1.0},  // the 60 Hz band lifts 60 Hz
        {"tone3k.mp3", kPlus12Db, kNeutral, 0.0, 1.0},  // and leaves 3 kHz alone
        {"tone3k.mp3", kNeutral, kMinus20Db, -20.0, 0.5},  // the preamplifier
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " band " << c.band0 << " preamp " << c.preamp);
        Equalize(0, kNeutral, kNeutral);
        Capture flat = Decode(c.name);
        Equalize(1, c.band0, c.preamp);
        Capture shaped = Decode(c.name);
        ASSERT_EQ(flat.samples.size(), shaped.samples.size());
        const size_t from = 44100 / 5, count = 44100 * 3 / 5;  // the steady middle
        ASSERT_GT(flat.samples.size() / 2, from + count);
        EXPECT_NEAR(c.changeDb, LevelDb(shaped, from, count) - LevelDb(flat, from, count),
                    c.toleranceDb);
    }
}

TEST_F(PluginPlayback, BoostedFullScaleToneSaturatesWithoutWrapping) {
    Capture flat = Decode("full.mp3");
    Equalize(1, kNeutral, kPlus20Db);
    Capture loud = Decode("full.mp3");
    ASSERT_EQ(flat.samples.size(), loud.samples.size());
    size_t clipped = 0;
    for (size_t i = 0; i < flat.samples.size(); ++i) {
        long wanted = std::lround(flat.samples[i] * 10.0);
        wanted = wanted > 32767 ? 32767 : wanted < -32768 ? -32768 : wanted;
        if (wanted == 32767 || wanted == -32768) ++clipped;
        ASSERT_EQ(wanted, loud.samples[i]) << "sample " << i;
    }
    EXPECT_GT(clipped, flat.samples.size() / 2);
}

TEST_F(PluginPlayback, EqualizerChangeActsFromTheNextPiece) {
    PlayThrough(CaptureOutput());
    const size_t gateFrames = 44100 / 4;
    ResetCapture(gateFrames * 4);
    ASSERT_EQ(0, Play("tone3k.mp3"));
    ASSERT_TRUE(WaitFor([&] { return CapturedFrames() >= gateFrames; }, 5000));
    size_t at = CapturedFrames();
    Equalize(1, kNeutral, kMinus20Db);
    OpenGate();
    ASSERT_TRUE(WaitFor([] { return Captured().closes > 0; }, 10000));
    Capture pcm = Captured();
    const size_t piece = kMaxOutputWrite / 4;
    EXPECT_NEAR(-20.0, LevelDb(pcm, at, piece) - LevelDb(pcm, at - piece, piece), 0.5);
}

TEST_F(PluginPlayback, NothingHoldsTheFileOnceItHasPlayed) {
    PlayThrough(CaptureOutput());
    ResetCapture();
    ASSERT_EQ(0, Play("cbr.mp3"));
    ASSERT_TRUE(WaitFor([] { return Captured().closes > 0; }, 10000));
    // The host sees the end (the output no longer plays) and has nothing to stop: the file
    // is free for another program, even one that wants it to itself.
    EXPECT_TRUE(WaitFor([] { return FileIsFree(Fixture("cbr.mp3")); }, 1000));
    EXPECT_NEAR(3000, in_->GetLength(), 200) << "the length stays known";
}

TEST_F(PluginPlayback, OutputOpensAfreshAfterCallsWhileClosed) {
    // A pause that comes just after a stream ended (the input passes it on) or a flush with
    // no stream: the next stream starts unpaused at 0 and plays out.
    Out_Module* out = plugins_.output;
    out->Close();
    out->Pause(1);
    out->Flush(5000);
    ASSERT_GE(out->Open(44100, 2, 16, -1, -1), 0);
    EXPECT_EQ(0, out->GetOutputTime());
    std::vector<char> silence(kMaxOutputWrite);
    ASSERT_EQ(0, out->Write(silence.data(), (int)silence.size()));
    EXPECT_TRUE(WaitFor([&] { return out->IsPlaying() == 0; }, 3000));
    EXPECT_EQ(0, out->Pause(0)) << "it was not paused";
    out->Close();
}

// What the input tells the host's hooks about the stream.
struct StreamReport {
    int bitRate, sampleRate, channels, synched;  // SetInfo
    int infoChannels, infoRate;  // VSASetInfo
    int initRate;  // SAVSAInit
};
StreamReport g_report;

TEST_F(PluginPlayback, TellsTheHostTheFormatOfTheStream) {
    g_report = StreamReport{};
    in_->SetInfo = [](int bitRate, int sampleRate, int channels, int synched) {
        g_report.bitRate = bitRate, g_report.sampleRate = sampleRate;
        g_report.channels = channels, g_report.synched = synched;
    };
    in_->VSASetInfo = [](int channels, int sampleRate) {
        g_report.infoChannels = channels, g_report.infoRate = sampleRate;
    };
    in_->SAVSAInit = [](int, int sampleRate) { g_report.initRate = sampleRate; };
    Capture pcm = Decode("slow.mp3");  // 16 kbit/s, 8000 Hz, mono
    in_->SetInfo = nullptr;
    in_->VSASetInfo = nullptr;
    in_->SAVSAInit = nullptr;
    EXPECT_EQ(8000, pcm.sampleRate);
    EXPECT_NEAR(16, g_report.bitRate, 1);  // kbit/s
    EXPECT_EQ(8, g_report.sampleRate);  // kHz
    EXPECT_EQ(1, g_report.channels);
    EXPECT_EQ(1, g_report.synched);
    EXPECT_EQ(1, g_report.infoChannels);
    EXPECT_EQ(8000, g_report.infoRate);
    EXPECT_EQ(8000, g_report.initRate);
}

TEST_F(PluginPlayback, StopLeavesNoThreadBehind) {
    PlayThrough(CaptureOutput());
    ResetCapture(44100);  // a quarter of a second, then the input waits mid-stream
    int before = ThreadCount();
    ASSERT_EQ(0, Play("cbr.mp3"));
    ASSERT_TRUE(WaitFor([] { return CapturedFrames() >= 44100 / 4; }, 5000));
    EXPECT_EQ(before + 1, ThreadCount());
    in_->Stop();
    EXPECT_EQ(before, ThreadCount());
    EXPECT_EQ(1, Captured().closes);
}

// A read that does not come back (a dead network share) for longer than Stop and Quit wait:
// both return within their bound, the host closes the output, and the threads left behind end
// by themselves once their reads return, writing nothing more.
TEST_F(PluginPlayback, StopAndQuitGiveUpOnAThreadStuckInARead) {
    const int kHeldMs = (int)kInputStopWaitMs * 6;
    const int kSlackMs = 500;
    const DWORD kReachReadMs = 300;
    PlayThrough(CaptureOutput());
    ResetCapture();
    const int threads = ThreadCount();
    HeldReads reads(plugins_.inputLibrary, kHeldMs);
    ASSERT_TRUE(reads.Holding()) << "the input library has no read seam";
    int stopMs, quitMs;
    {
        ASSERT_EQ(0, Play("cbr.mp3"));
        // Time for the thread to reach its first read and wait there: a Stop before that finds
        // a thread that has not read yet, which ends at once.
        Sleep(kReachReadMs);
        CallOnThread stop([&] { in_->Stop(); });
        stopMs = stop.Wait(kHeldMs);
    }
    EXPECT_EQ(1, Captured().closes) << "Stop closed the output itself";
    {
        ASSERT_EQ(0, Play("tone.mp1"));
        CallOnThread quit([&] { in_->Quit(); });
        quitMs = quit.Wait(kHeldMs);
    }
    EXPECT_EQ(2, Captured().closes);
    EXPECT_NE(-1, stopMs);
    EXPECT_GE(stopMs, (int)kInputStopWaitMs - kSlackMs) << "the thread was not held in its read";
    EXPECT_LE(stopMs, (int)kInputStopWaitMs + kSlackMs);
    EXPECT_NE(-1, quitMs);
    EXPECT_LE(quitMs, (int)kInputStopWaitMs + kSlackMs);
    reads.Release();
    EXPECT_TRUE(WaitFor([&] { return ThreadCount() == threads; }, 5000)) << "the threads ended";
    Capture after = Captured();
    EXPECT_TRUE(after.samples.empty()) << "a stopped thread wrote to the output";
    EXPECT_EQ(2, after.closes);
    // A file plays as before.
    EXPECT_EQ(1, Decode("tone.mp1").closes);
}

// Play leaves the walk over every frame of a long file of varying rate without an information
// frame to the decoding thread: while that walk is held, the host already has Play's answer and
// the length the first frame's rate gives, and the true length once the walk is done; a seek
// asked for meanwhile lands where it should.
TEST_F(PluginPlayback, PlayLeavesTheWalkOverTheFramesToTheDecodingThread) {
    const int kHeldMs = 5000;
    std::string path = Fixture("vbr_long.mp3");
    int trueMs = 0;
    in_->GetFileInfo(&path[0], nullptr, &trueMs);
    ASSERT_GT(trueMs, 60000) << "the file is minutes long";
    PlayThrough(CaptureOutput());
    ResetCapture();
    HeldReads reads(plugins_.inputLibrary, kHeldMs);
    ASSERT_TRUE(reads.Holding()) << "the input library has no read seam";
    ASSERT_EQ(0, Play("vbr_long.mp3"));
    // Its first frame says 320 kbit/s, the rest are far lower: the estimate is much shorter.
    const int estimate = in_->GetLength();
    EXPECT_GT(estimate, 0);
    EXPECT_LT(estimate, trueMs / 2) << "the frames were walked before Play returned";
    in_->SetOutputTime(trueMs / 4);
    reads.Release();
    EXPECT_TRUE(WaitFor([&] { return in_->GetLength() == trueMs; }, 10000))
        << "the thread's walk gave " << in_->GetLength() << " ms, not " << trueMs;
    EXPECT_TRUE(WaitFor([&] { return in_->GetOutputTime() >= trueMs / 4; }, 5000));
    in_->Stop();
}

// The host's shut-down (Quit both, free both libraries) while the decoding thread is stuck in a
// read of the waveOut output's stream: it returns within the bound, and the thread, when its read
// comes back, reaches neither the output library nor code of its own that is gone: it keeps its
// library loaded until it has ended.
TEST_F(PluginPlayback, BothLibrariesMayGoWhileAThreadIsStuckInARead) {
    const int kHeldMs = (int)kInputStopWaitMs * 6;
    HeldReads reads(plugins_.inputLibrary, kHeldMs);
    ASSERT_TRUE(reads.Holding()) << "the input library has no read seam";
    ASSERT_EQ(0, Play("cbr.mp3"));
    int unloadMs;
    {
        CallOnThread unload([&] { UnloadPlugins(&plugins_); });
        unloadMs = unload.Wait(kHeldMs);
    }
    in_ = nullptr;
    EXPECT_NE(-1, unloadMs);
    EXPECT_LE(unloadMs, (int)kInputStopWaitMs + 500);
    EXPECT_EQ(nullptr, GetModuleHandleW(L"out_velmora.dll"));
    reads.Release();
    // The sound system keeps threads of its own after waveOut was used: the library's going
    // tells that its thread ended.
    EXPECT_TRUE(WaitFor([] { return GetModuleHandleW(L"in_velmora.dll") == nullptr; }, 5000))
        << "the thread ended and let its library go";
    plugins_ = LoadPlugins();
    ASSERT_TRUE(plugins_.input && plugins_.output);
    in_ = plugins_.input;
    EXPECT_EQ(1, Decode("cbr.mp3").closes);
}

// Disables the manager's codecs for as long as it lives, as on a Windows without them.
struct DisabledDecoders {
    explicit DisabledDecoders(std::vector<HACMDRIVERID> d) : drivers(std::move(d)) {
        EnableDecoders(drivers, false);
    }
    ~DisabledDecoders() { EnableDecoders(drivers, true); }
    std::vector<HACMDRIVERID> drivers;
};

TEST_F(PluginPlayback, PlayFailsCleanlyWithoutADecoder) {
    // Layer III is the system's to decode: without its codec a file is refused, nothing runs.
    std::vector<HACMDRIVERID> decoders = MpegDecoders();
    ASSERT_FALSE(decoders.empty()) << "Wine's MPEG decoder is missing";
    PlayThrough(CaptureOutput());
    ResetCapture();
    int before = ThreadCount(), layer3, threads;
    {
        DisabledDecoders off(decoders);
        layer3 = Play("cbr.mp3");
        threads = ThreadCount();
    }
    EXPECT_GT(layer3, 0);
    EXPECT_EQ(before, threads);
    EXPECT_EQ(0, Captured().opens) << "the output was not even opened";
    EXPECT_TRUE(FileIsFree(Fixture("cbr.mp3")));
    EXPECT_EQ(0, Play("cbr.mp3")) << "and with a decoder it plays";
}

TEST_F(PluginPlayback, PlaysLayers1And2WithoutTheSystemsDecoder) {
    // As on a stock Windows, whose manager has no codec for Layers I and II: the files play to
    // their end all the same, the sound the own decoder makes of them.
    std::vector<HACMDRIVERID> layer12 = DecodersOf(WAVE_FORMAT_MPEG);
    ASSERT_FALSE(layer12.empty()) << "Wine's MPEG decoder is missing";
    DisabledDecoders off(layer12);
    const struct {
        std::string path;
        int sampleRate, channels;
        double toneHz;  // the tone's pitch, 0 for the chirp and the sums of tones
    } files[] = {
        {Fixture("chirp.mp2"), 44100, 2, 0},
        {Fixture("tone.mp1"), 44100, 1, 400},
        {Layer12Fixture("l2_24k_joint_64_crc.mp2"), 24000, 2, 0},
        {Layer12Fixture("l2_16k_dual_64.mp2"), 16000, 2, 0},
        {Layer12Fixture("l1_11k_mono_48.mp1"), 11025, 1, 0},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.path);
        FileAudio audio;
        ASSERT_TRUE(ReadAudio(f.path, &audio));
        std::vector<int16_t> system;
        EXPECT_FALSE(DecodeAcm(audio, &system)) << "the manager still decodes the layer";
        int length = -1;
        std::string path = f.path;
        in_->GetFileInfo(&path[0], nullptr, &length);
        Capture pcm = DecodePath(f.path);
        ASSERT_EQ(1, pcm.closes) << "played to its end";
        EXPECT_EQ(f.sampleRate, pcm.sampleRate);
        EXPECT_EQ(f.channels, pcm.channels);
        size_t frames = pcm.samples.size() / pcm.channels;
        EXPECT_NEAR(length, frames * 1000.0 / pcm.sampleRate,
                    audio.stream.samplesPerFrame * 1000.0 / pcm.sampleRate);
        EXPECT_EQ(DecodeOwn(audio), pcm.samples);
        EXPECT_GT(LevelDb(pcm, frames / 4, frames / 2), -20.0) << "sound, not silence";
        if (f.toneHz > 0) EXPECT_NEAR(f.toneHz, FrequencyHz(pcm, frames / 4, frames / 2), 2.0);
    }
}

TEST_F(PluginPlayback, PlayRefusesWhatItCannotPlay) {
    PlayThrough(CaptureOutput());
    ResetCapture();
    int threads = ThreadCount();
    std::string missing = Fixture("no such file.mp3");
    EXPECT_EQ(-1, in_->Play(&missing[0]));
    std::string text = Fixture("not_audio.mp3");
    EXPECT_GT(in_->Play(&text[0]), 0);
    // No output to play through: by then the file and a decoder are open.
    in_->outMod = nullptr;
    EXPECT_GT(Play("cbr.mp3"), 0);
    in_->outMod = CaptureOutput();
    EXPECT_EQ(threads, ThreadCount());
    EXPECT_TRUE(FileIsFree(Fixture("cbr.mp3"))) << "the file is not left open";
    EXPECT_EQ(0, Captured().opens);
    EXPECT_EQ(0, in_->GetLength());
    int length = -1;
    in_->GetFileInfo(&text[0], nullptr, &length);
    EXPECT_EQ(0, length);
}

// A whole file's bytes at a UTF-8 path, or nothing.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    HANDLE file = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    LARGE_INTEGER size = {};
    DWORD got = 0;
    if (GetFileSizeEx(file, &size)) bytes.resize((size_t)size.QuadPart);
    if (!bytes.empty() &&
        (!ReadFile(file, bytes.data(), (DWORD)bytes.size(), &got, nullptr) || got != bytes.size()))
        bytes.clear();
    CloseHandle(file);
    return bytes;
}

bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    HANDLE file =
        CreateFileW(Utf8ToWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD wrote = 0;
    bool whole = WriteFile(file, bytes.data(), (DWORD)bytes.size(), &wrote, nullptr) &&
                 wrote == bytes.size();
    CloseHandle(file);
    return whole;
}

// An ID3v2.3 tag of TPE1 and TIT2 in UTF-16 with byte-order marks.
std::vector<uint8_t> Utf16Tag(const std::string& artist, const std::string& title) {
    std::vector<uint8_t> frames;
    for (const auto& frame : {std::make_pair("TPE1", artist), std::make_pair("TIT2", title)}) {
        std::vector<uint8_t> body = {1, 0xFF, 0xFE};
        for (char16_t unit : Utf8ToUtf16(frame.second.c_str())) {
            body.push_back((uint8_t)(unit & 0xFF));
            body.push_back((uint8_t)(unit >> 8));
        }
        const uint32_t size = (uint32_t)body.size();
        frames.insert(frames.end(), frame.first, frame.first + 4);
        for (int shift = 24; shift >= 0; shift -= 8) frames.push_back((uint8_t)(size >> shift));
        frames.insert(frames.end(), {0, 0});
        frames.insert(frames.end(), body.begin(), body.end());
    }
    const uint32_t size = (uint32_t)frames.size();
    std::vector<uint8_t> tag = {'I', 'D', '3', 3, 0, 0};
    for (int shift = 21; shift >= 0; shift -= 7) tag.push_back((uint8_t)((size >> shift) & 0x7F));
    tag.insert(tag.end(), frames.begin(), frames.end());
    return tag;
}

// The host hands the library UTF-8 paths: a file named in Cyrillic or Japanese gives its length
// and its title (from a UTF-16 tag, or its name), and plays to its end.
TEST_F(PluginPlayback, FilesNamedInAnyScriptPlayWithTheirTitles) {
    wchar_t temp[MAX_PATH] = L"";
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    const std::string folder = WideToUtf8(temp) + "velmora plug-in Ünïcödé";
    CreateDirectoryW(Utf8ToWide(folder).c_str(), nullptr);
    const std::vector<uint8_t> chirp = ReadAll(Fixture("chirp.mp2"));
    ASSERT_FALSE(chirp.empty());
    std::vector<uint8_t> tagged = Utf16Tag("Кино", "Группа крови");
    tagged.insert(tagged.end(), chirp.begin(), chirp.end());
    const struct {
        const char* name;
        const std::vector<uint8_t>* bytes;
        const char* title;
    } files[] = {
        {"坂本龍一 - Energy Flow.mp2", &chirp, "坂本龍一 - Energy Flow"},
        {"Кино.mp2", &tagged, "Кино - Группа крови"},
    };
    std::string plain = Fixture("chirp.mp2");
    int plainLength = -1;
    in_->GetFileInfo(&plain[0], nullptr, &plainLength);
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        std::string path = folder + "\\" + f.name;
        ASSERT_TRUE(WriteAll(path, *f.bytes));
        char title[2048] = "";
        int length = -1;
        in_->GetFileInfo(&path[0], title, &length);
        EXPECT_STREQ(f.title, title);
        EXPECT_EQ(plainLength, length);
        PlayThrough(CaptureOutput());
        ResetCapture();
        EXPECT_EQ(0, in_->Play(&path[0]));
        EXPECT_TRUE(WaitFor([] { return Captured().closes > 0; }, 10000));
        in_->Stop();
        EXPECT_NEAR(plainLength, CapturedFrames() * 1000.0 / 44100, kFrameMs);
        DeleteFileW(Utf8ToWide(path).c_str());
    }
    RemoveDirectoryW(Utf8ToWide(folder).c_str());
}

}  // namespace
