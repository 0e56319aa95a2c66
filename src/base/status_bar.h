// The main window's status bar: what each of its four parts shows.
#pragma once

enum StatusPart {
    kStatusListSummary,       // the list's file count and size
    kStatusSelectionSummary,  // the selection's count and size
    kStatusActivity,          // a run's text, or the folder a scan is searching
    kStatusProgress,          // a run's progress bar
    kStatusPartCount
};
