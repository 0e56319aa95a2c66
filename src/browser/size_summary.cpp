#include "browser/size_summary.h"

#include <climits>
#include <cstdio>
#include <string>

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

// A count with its thousands grouped: "12,408" in English, "12 408" in Russian (a
// no-break space, so the status bar never splits the figure).
std::string GroupedCount(int count) {
    const char* separator = LanguageIndex() == kLanguageRussian ? "\xC2\xA0" : ",";
    std::string digits = std::to_string(count < 0 ? 0 : count);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); i++) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += separator;
        grouped += digits[i];
    }
    return grouped;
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

int ScanStoppedText(int rows, int found, char* out, size_t cap) {
    if (cap == 0) return 0;
    int wanted = snprintf(out, cap, Msg(kMsgScanStopped), GroupedCount(rows).c_str(),
                          GroupedCount(found).c_str());
    if (wanted < 0) {
        out[0] = 0;
        return 0;
    }
    return (size_t)wanted < cap ? wanted : (int)(cap - 1);
}
