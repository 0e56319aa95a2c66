// The plug-in test harness.
#include "plugin_harness.h"

#include <tlhelp32.h>

#include <cmath>
#include <cstring>
#include <mutex>

#include "tags/text_convert.h"

namespace vp {

namespace {

std::mutex g_lock;
Capture g_capture;
size_t g_gateBytes = SIZE_MAX;
int g_baseMs = 0;
int g_flushDelayMs = 0;

size_t CapturedBytes() { return g_capture.samples.size() * sizeof(int16_t); }

void Nothing(HWND) {}
void NothingAtAll() {}

int CaptureOpen(int sampleRate, int channels, int bitsPerSample, int, int) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_capture.sampleRate = sampleRate;
    g_capture.channels = channels;
    g_capture.bitsPerSample = bitsPerSample;
    ++g_capture.opens;
    g_baseMs = 0;
    return 0;
}

void CaptureClose() {
    std::lock_guard<std::mutex> lock(g_lock);
    ++g_capture.closes;
}

int CaptureCanWrite() {
    std::lock_guard<std::mutex> lock(g_lock);
    return CapturedBytes() < g_gateBytes ? 1 << 20 : 0;
}

int CaptureWrite(char* buffer, int length) {
    if (length > kMaxOutputWrite || CaptureCanWrite() < length) return 1;
    std::lock_guard<std::mutex> lock(g_lock);
    const int16_t* samples = (const int16_t*)buffer;
    g_capture.samples.insert(g_capture.samples.end(), samples, samples + length / 2);
    return 0;
}

int CaptureIsPlaying() { return 0; }  // nothing is ever held back
int CapturePause(int) { return 0; }
void CaptureSetVolume(int) {}
void CaptureSetPan(int) {}

void CaptureFlush(int timeMs) {
    int delay;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        delay = g_flushDelayMs;
    }
    Sleep(delay);
    std::lock_guard<std::mutex> lock(g_lock);
    size_t frame = g_capture.channels ? g_capture.samples.size() / g_capture.channels : 0;
    g_capture.flushes.push_back(CapturedFlush{frame, timeMs});
    g_baseMs = timeMs;
}

int CaptureTime() {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_capture.sampleRate || !g_capture.channels) return g_baseMs;
    size_t since = g_capture.samples.size() / g_capture.channels;
    if (!g_capture.flushes.empty()) since -= g_capture.flushes.back().frame;
    return g_baseMs + (int)(since * 1000 / g_capture.sampleRate);
}

char g_description[] = "capture";

Out_Module g_captureModule = {
    kOutModuleVersion, g_description, 65536,           nullptr,          nullptr,
    Nothing,           Nothing,       NothingAtAll,    NothingAtAll,     CaptureOpen,
    CaptureClose,      CaptureWrite,  CaptureCanWrite, CaptureIsPlaying, CapturePause,
    CaptureSetVolume,  CaptureSetPan, CaptureFlush,    CaptureTime,      CaptureTime,
};

}  // namespace

Plugins LoadPlugins() {
    Plugins p = {};
    p.inputLibrary = LoadLibraryW(L"" VELMORA_PLUGIN_DIR L"\\in_velmora.dll");
    p.outputLibrary = LoadLibraryW(L"" VELMORA_PLUGIN_DIR L"\\out_velmora.dll");
    if (!p.inputLibrary || !p.outputLibrary) return p;
    auto getIn = (InModuleGetter)(void*)GetProcAddress(p.inputLibrary, kInModuleExport);
    auto getOut = (OutModuleGetter)(void*)GetProcAddress(p.outputLibrary, kOutModuleExport);
    if (!getIn || !getOut) return p;
    p.input = getIn();
    p.output = getOut();
    p.output->hDllInstance = p.outputLibrary;
    p.output->Init();
    p.input->hDllInstance = p.inputLibrary;
    p.input->outMod = p.output;
    p.input->Init();
    return p;
}

void UnloadPlugins(Plugins* p) {
    if (p->input) p->input->Quit();
    if (p->output) p->output->Quit();
    if (p->inputLibrary) FreeLibrary(p->inputLibrary);
    if (p->outputLibrary) FreeLibrary(p->outputLibrary);
    *p = Plugins{};
}

std::string Fixture(const char* name) { return std::string(VELMORA_PLUGIN_FIXTURES) + "\\" + name; }

Out_Module* CaptureOutput() { return &g_captureModule; }

void ResetCapture(size_t gateBytes) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_capture = Capture{};
    g_gateBytes = gateBytes;
    g_baseMs = 0;
    g_flushDelayMs = 0;
}

void DelayFlushes(int ms) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_flushDelayMs = ms;
}

void OpenGate() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_gateBytes = SIZE_MAX;
}

Capture Captured() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_capture;
}

size_t CapturedFrames() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_capture.channels ? g_capture.samples.size() / g_capture.channels : 0;
}

namespace {
struct DriverSearch {
    std::vector<DWORD> tags;
    std::vector<HACMDRIVERID> found;
};

BOOL CALLBACK CollectDecoder(HACMDRIVERID id, DWORD_PTR search, DWORD) {
    DriverSearch* s = (DriverSearch*)search;
    HACMDRIVER driver;
    if (acmDriverOpen(&driver, id, 0) != MMSYSERR_NOERROR) return TRUE;
    bool takes = false;
    for (DWORD tag : s->tags) {
        ACMFORMATTAGDETAILSA details = {};
        details.cbStruct = sizeof details;
        details.dwFormatTag = tag;
        if (acmFormatTagDetailsA(driver, &details, ACM_FORMATTAGDETAILSF_FORMATTAG) == 0)
            takes = true;
    }
    acmDriverClose(driver, 0);
    if (takes) s->found.push_back(id);
    return TRUE;
}

std::vector<HACMDRIVERID> DriversTaking(std::vector<DWORD> tags) {
    DriverSearch search = {tags, {}};
    acmDriverEnum(CollectDecoder, (DWORD_PTR)&search, ACM_DRIVERENUMF_DISABLED);
    return search.found;
}
}  // namespace

std::vector<HACMDRIVERID> MpegDecoders() {
    return DriversTaking({WAVE_FORMAT_MPEGLAYER3, WAVE_FORMAT_MPEG});
}

std::vector<HACMDRIVERID> DecodersOf(WORD formatTag) { return DriversTaking({formatTag}); }

void EnableDecoders(const std::vector<HACMDRIVERID>& drivers, bool enable) {
    for (HACMDRIVERID id : drivers)
        acmDriverPriority(id, 0, enable ? ACM_DRIVERPRIORITYF_ENABLE : ACM_DRIVERPRIORITYF_DISABLE);
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > (DWORD)timeoutMs) return condition();
        Sleep(10);
    }
    return true;
}

int ThreadCount() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    int count = 0;
    DWORD self = GetCurrentProcessId();
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == self) ++count;
    CloseHandle(snapshot);
    return count;
}

bool FileIsFree(const std::string& path) {
    HANDLE file = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

HeldReads::HeldReads(HMODULE inputLibrary, int limitMs) {
    hold_ = inputLibrary
                ? (InputHoldReads)(void*)GetProcAddress(inputLibrary, kInputHoldReadsExport)
                : nullptr;
    // A reference of the hold's own: the host may free the library meanwhile, and the seam is
    // called again to let the reads go.
    if (!hold_ || !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                      (LPCWSTR)(void*)hold_, &library_)) {
        hold_ = nullptr;
        return;
    }
    hold_(1);
    released_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    struct Watch {
        HANDLE released;
        int limitMs;
        InputHoldReads hold;
    };
    Watch* watch = new Watch{released_, limitMs, hold_};
    watchdog_ = CreateThread(
        nullptr, 0,
        [](void* parameter) -> DWORD {
            Watch* w = (Watch*)parameter;
            if (WaitForSingleObject(w->released, (DWORD)w->limitMs) == WAIT_TIMEOUT) w->hold(0);
            delete w;
            return 0;
        },
        watch, 0, nullptr);
}

HeldReads::~HeldReads() { Release(); }

void HeldReads::Release() {
    if (!hold_) return;
    SetEvent(released_);
    WaitForSingleObject(watchdog_, INFINITE);
    hold_(0);
    hold_ = nullptr;
    CloseHandle(watchdog_);
    CloseHandle(released_);
    FreeLibrary(library_);
    library_ = nullptr;
}

CallOnThread::CallOnThread(std::function<void()> call) : call_(std::move(call)) {
    start_ = GetTickCount();
    thread_ = CreateThread(
        nullptr, 0,
        [](void* parameter) -> DWORD {
            CallOnThread* self = (CallOnThread*)parameter;
            self->call_();
            InterlockedExchange(&self->tookMs_, (LONG)(GetTickCount() - self->start_));
            return 0;
        },
        this, 0, nullptr);
}

CallOnThread::~CallOnThread() {
    if (!thread_) return;
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
}

int CallOnThread::Wait(int limitMs) {
    if (!thread_ || WaitForSingleObject(thread_, (DWORD)limitMs) != WAIT_OBJECT_0) return -1;
    return (int)tookMs_;
}

double LevelDb(const Capture& c, size_t from, size_t count) {
    double sum = 0;
    for (size_t i = from; i < from + count; ++i) {
        double v = c.samples[i * c.channels] / 32768.0;
        sum += v * v;
    }
    return 10 * std::log10(sum / count + 1e-30) + 3.0103;  // a full-scale sine is 0 dB
}

double FrequencyHz(const Capture& c, size_t from, size_t count) {
    int rising = 0;
    for (size_t i = from + 1; i < from + count; ++i)
        if (c.samples[(i - 1) * c.channels] < 0 && c.samples[i * c.channels] >= 0) ++rising;
    return rising * (double)c.sampleRate / count;
}

}  // namespace vp
