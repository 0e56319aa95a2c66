// The shape the ID3v1 and ID3v2 pages share: a tag box, fields with red marks, Restore, Save
// and Remove spaces, each page's own part described by one record and driven by one set of
// message handlers.
#pragma once
#include <windows.h>

#include "base/messages.h"
#include "pages/page_common.h"

// What one tag page is made of.
struct TagPage {
    MessageId caption;  // text of the page's runs, caption of their prompts
    int tagBox;  // ticked: a save writes the tag; unticked: it removes it
    int rewriteBox;  // the ReWrite box, 0 for none; ticked, it enables Save by itself
    int restoreButton, saveButton, trimButton;
    FieldMarks* marks;  // the fields' controls in field order, with their marks
    int genreField;  // the field that is the genre drop-down
    int genreTyped;  // 1 when the genre box takes typed text, which marks it as well
    int trimNeedsTagBox;  // 1 when Remove spaces does nothing while the tag box is unticked
    // Characters a field takes, 0 for no limit; nullptr when no field is limited.
    int (*fieldLimit)(int field);
    // Reads the page's tag from an opened file; 1 when the file has one.
    int (*readTag)(AudioFile* audio);
    // Fills the fields from a tag that readTag found.
    void (*showTag)(HWND page, const AudioFile* audio);
    // Gathers the fields and the boxes and runs the save over the selection.
    void (*save)(HWND page, const FieldMarks* marks);
    // Removes the trailing spaces of one opened file's tag.
    FileStep trimFile;
    ChangeKind trimChange;  // how Remove spaces is kept for Undo
};

// Dialog procedure of a tag page described by shape.
INT_PTR TagPageProc(const TagPage* shape, HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
