// The MPEG info page: the size of one selected file and the properties of its first audio
// frame, read-only. The texts come from MpegInfoTexts; this file only places them.
#include <windows.h>

#include <string>

#include "tags/text_convert.h"
#include "browser/browser.h"
#include "browser/file_list.h"
#include "pages/page_common.h"
#include "pages/tag_edits.h"
#include "resources/resource_ids.h"

namespace {

const int kBoxIds[kInfoBoxCount] = {
    IDC_INFO_SIZE, IDC_INFO_LENGTH,      IDC_INFO_VERSION,  IDC_INFO_BITRATE,  IDC_INFO_SAMPLING,
    IDC_INFO_CRC,  IDC_INFO_COPYRIGHTED, IDC_INFO_ORIGINAL, IDC_INFO_EMPHASIS, IDC_INFO_PRIVATE};
// A stream whose first frame lies further in than this is not worth the wait.
const int kInfoMissLimit = 10240;

void Refresh(HWND page) {
    int row = ShownRow();
    std::string texts[kInfoBoxCount];
    for (int id : kBoxIds) EnableWindow(GetDlgItem(page, id), row >= 0);
    if (row >= 0) {
        char path[kPathSize] = "";
        AudioFile audio;
        Reset(&audio);
        int found = 0;
        if (RowPath(CurrentNode(), row, path) && Open(&audio, path, 0))
            found = ScanFrames(&audio, 1, kInfoMissLimit);
        Close(&audio);
        MpegInfoTexts(&audio, found, texts);
        Release(&audio);
    }
    for (int box = 0; box < kInfoBoxCount; box++)
        SetDlgItemTextW(page, kBoxIds[box], Utf8ToWide(texts[box].c_str()).c_str());
}

}  // namespace

INT_PTR CALLBACK MpegInfoPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG: Refresh(page); return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == CMD_REFRESH) Refresh(page);
            return TRUE;
    }
    return FALSE;
}
