#include "browser/size_summary.h"

#include <climits>
#include <cstdio>

#include "base/messages.h"

namespace {

// Below nine kilobytes a total reads best in plain bytes; the unit changes at 9,00 KB.
const uint64_t kBytesLimit = 9216;
const uint64_t kKilobyte = 1024;
const double kPerKilobyte = 1.0 / 1024;
const double kPerMegabyte = 1.0 / (1024 * 1024);
const double kHundredths = 100;

// Whole units and hundredths of x, both truncated; beyond what "%d" holds the figure stops.
void SplitUnits(double x, int* whole, int* hundredths) {
    if (x >= (double)INT_MAX) {
        *whole = INT_MAX;
        *hundredths = 0;
        return;
    }
    *whole = (int)x;
    *hundredths = (int)((x - *whole) * kHundredths);
}

}  // namespace

int SizeSummary(int count, uint64_t total, SummaryForm form, char* out, size_t cap) {
    if (cap == 0) return 0;
    int selection = form == kSummarySelection;
    int wanted;
    if (total < kBytesLimit) {
        wanted = snprintf(out, cap, Msg(selection ? kMsgSelectedBytes : kMsgListBytes), count,
                          (int)total);
    } else {
        int kilobytes = total / kKilobyte < kKilobyte;
        double x = (double)total * (kilobytes ? kPerKilobyte : kPerMegabyte);
        int whole, hundredths;
        SplitUnits(x, &whole, &hundredths);
        MessageId id = kilobytes ? (selection ? kMsgSelectedKilobytes : kMsgListKilobytes)
                                 : (selection ? kMsgSelectedMegabytes : kMsgListMegabytes);
        wanted = snprintf(out, cap, Msg(id), count, whole, hundredths);
    }
    if (wanted < 0) {
        out[0] = 0;
        return 0;
    }
    return (size_t)wanted < cap ? wanted : (int)(cap - 1);
}
