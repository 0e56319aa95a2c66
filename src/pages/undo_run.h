// Edit > Undo and Edit > Redo: the newest change the program made to files taken back (or the
// change last taken back made again), as a run like the others: the progress bar, Escape, the
// guard against other commands, the prompts for files that cannot be written. A file changed
// since, or renamed and then moved or deleted, is left alone with a prompt that names it, and
// the others go on. Afterwards the list's rows, the tree's nodes and the current page show the
// files as they are now.
#pragma once
#include <windows.h>

#include <string>

#include "journal/journal.h"

// 1 when the command has a change to act on now: undo is on, the journal has one, and no run
// is going.
int UndoAvailable(JournalDirection direction);
// The label of the change the command would act on, in the current language; "" for none.
std::string UndoLabel(JournalDirection direction);
// Runs the command; its prompts are owned by owner. Nothing while a run is going.
void RunUndo(HWND owner, JournalDirection direction);
// Shows the message about journal entries set aside, when there are any (owner owns it).
void ReportSetAsideEntries(HWND owner);
