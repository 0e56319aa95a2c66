/*
 * Window-free helpers behind the playback panel: they format the time text, map a slider click to
 * a position in 64-bit arithmetic, look up each state's control enables in a table, and map the
 * input's play results to messages.
 */
#include "playback/panel_rules.h"

#include <cstdio>

#include "plugin_api/input_play.h"

namespace {
const uint32_t kMsPerMinute = 60000;
const uint32_t kMsPerSecond = 1000;
const uint32_t kSecondsPerMinute = 60;
}  // namespace

void PanelTimeText(uint32_t positionMs, uint32_t lengthMs, char* out, size_t size) {
    // Example: 125300 ms gives 125300/60000 = 2 minutes and 125300/1000 % 60 = 5 seconds, so the
    // text reads "02:05".
    std::snprintf(out, size, "%02u:%02u / %02u:%02u", (unsigned)(positionMs / kMsPerMinute),
                  (unsigned)(positionMs / kMsPerSecond % kSecondsPerMinute),
                  (unsigned)(lengthMs / kMsPerMinute),
                  (unsigned)(lengthMs / kMsPerSecond % kSecondsPerMinute));
}

uint32_t ChannelClickPosition(int x, int left, int right, uint32_t minimum, uint32_t maximum) {
    if (right <= left || maximum <= minimum) return minimum;
    uint64_t offset = x > left ? (uint64_t)(x - left) : 0;
    // Example: x 150 in the channel [100, 300) with range 0..60000 gives offset 50, and 0 +
    // 60000*50/200 = 15000.
    uint64_t position = minimum + (uint64_t)(maximum - minimum) * offset / (uint64_t)(right - left);
    return position > UINT32_MAX ? UINT32_MAX : (uint32_t)position;
}

PanelControls ControlsOfState(PanelState state) {
    static const PanelControls kTable[] = {
        // play   pause  stop   slider timeText
        {false, false, false, false, false},  // no selection
        {true, false, false, false, true},  // a row selected, idle
        {false, true, true, true, true},  // playing
        {true, false, true, true, true},  // paused
    };
    // state indexes the rows in enum order, so the table's rows must stay in PanelState's order.
    return kTable[state];
}

MessageId PlayFailureMessage(int inputResult) {
    switch (inputResult) {
        case kInputPlayMissing: return kMsgPlayMissing;
        case kInputPlayNotMpeg: return kMsgPlayNotMpeg;
        case kInputPlayNoDecoder: return kMsgPlayNoDecoder;
        case kInputPlayNoOutput: return kMsgPlayNoSoundDevice;
        default: return kMsgPlayFailed;
    }
}
