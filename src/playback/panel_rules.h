// The playback panel's rules that need no window: its time text, where a click in the
// position slider's channel seeks to, and which controls each state enables.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/messages.h"

// Room for the longest time text: two ten-digit minute counts and the separators.
const size_t kPanelTimeTextSize = 40;

// "mm:ss / mm:ss" of a position and a length in milliseconds; minutes are not limited to 59 and
// no hours are shown, so a file of 100 minutes reads "100:00".
void PanelTimeText(uint32_t positionMs, uint32_t lengthMs, char* out, size_t size);

// The position a click at x in the slider's channel [left, right) seeks to: minimum plus the
// range times the click's share of the channel. Left of the channel gives the minimum; right of
// it lies past the maximum, which the slider clamps. The multiplication is 64-bit, so long files
// on wide sliders do not wrap.
uint32_t ChannelClickPosition(int x, int left, int right, uint32_t minimum, uint32_t maximum);

enum PanelState { kPanelNoSelection, kPanelIdle, kPanelPlaying, kPanelPaused };

// Which of the panel's controls a state enables.
struct PanelControls {
    bool play, pause, stop, slider, timeText;
};
// The states table: no selection, a row selected and idle, playing, paused.
PanelControls ControlsOfState(PanelState state);

// The status-bar text that says why the input's Play (input_play.h) did not start a file.
MessageId PlayFailureMessage(int inputResult);
