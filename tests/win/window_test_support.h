// The real main window for the window tests: made once per suite, driven by messages.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "test_support.h"

// Dispatches every message waiting in the thread's queue.
void Pump();
// Makes the hidden strings plain, registers the class and creates and shows the main window,
// at its stored placement or as it was created, with the folder given at start (as the command
// line gives it to the entry); false when it could not be made. The About box that a first
// start posts is taken out of the queue unless firstStartAbout asks for it, so that a suite
// does not stop at a dialog it did not expect.
bool OpenMainWindow(bool storedPlacement, const char* startFolder = nullptr,
                    bool firstStartAbout = false);
// Destroys the main window, if it is still there, and dispatches what that leaves.
void CloseMainWindow();
// The undo journal's folder the window tests use unless a test names another (SetUndoFolder):
// one of the test process's own, so that nothing depends on what an earlier run left behind.
std::string TestJournalFolder();
// Selects the rows (all others deselected), focuses the first, and tells the page.
void Select(std::initializer_list<int> rows);
// The tabs of the main window, in the order it shows them.
enum PageTab { kTabId3v1, kTabId3v2, kTabMakeTags, kTabCopyTags, kTabRename, kTabMpegInfo };
// Selects a tab as a click on it does: the tab control reports the change to the main window.
void ShowTab(int tab);
// Text of a control of the current page (UTF-8, as every text inside the program).
std::string Text(int id);
// Puts text (UTF-8) into a control of the current page, as typing it does.
void Type(int id, const std::string& text);

// Runs action, which opens a modal dialog, and from inside the dialog's message loop runs
// script on that dialog once it shows (a visible dialog of this thread owned by owner, or by
// any window when owner is null); the script must close it. Whether the script ran.
bool WithDialog(HWND owner, const std::function<void()>& action,
                const std::function<void(HWND dialog)>& script);
// Text of a window (UTF-16, as the program's own texts reach the screen).
std::wstring WindowText(HWND window);

// Rows of the file list.
int RowCount();
// Text of a row's first column, the file name (UTF-8).
std::string RowText(int row);
// Removes every row, releasing its record.
void ClearRows();
// Adds a row for the file at path (UTF-8) as the scan of its folder would, read into its
// record: with no tree node current the row's subfolder carries the whole folder, so RowPath
// gives path.
void AddRow(const std::string& path);
// Closes the branch of the drive path is on, as a user would, so that folders made since it was
// opened show when it opens again.
void CollapseDriveOf(const std::string& path);
// Shows a folder (UTF-8) as typing it into the path box does, after closing its drive's
// branch.
void ShowFolderOf(const std::string& folder);
// The path of the folder tree's current node (UTF-8), "" without one.
std::string CurrentPath();
// The text of a folder tree node (UTF-8).
std::string NodeText(HTREEITEM node);
// A click on the heading of a list column, as the list reports it to the main window.
void ClickHeading(int column);
// Enabled state of a control of the current page.
bool Enabled(int id);
// Text of a status-bar part.
std::wstring StatusText(int part);

// A prompt as the page tests see it.
struct PromptSeen {
    std::wstring text, caption;
    HWND owner;
};
// Prompts shown since the test began, and the answers still to give, in order (IDYES once they
// run out).
extern std::vector<PromptSeen> g_prompts;
extern std::deque<int> g_answers;

// The tag and batch pages' fixture: the main window made once per suite, then for each test the
// English interface, no current tree node, an empty list, every prompt recorded and answered
// from g_answers, and a fresh temporary folder.
class PageTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;
    // Writes bytes into name (UTF-8) in the test folder and adds its row; the file's path
    // (UTF-8).
    std::string Put(const std::string& name, const vt::Bytes& bytes);
    vt::TempDir dir;
};

// --- files named in any script ---------------------------------------------------------------
// test_support's file helpers reach the disk through std::filesystem's narrow form, which under
// Windows is not UTF-8; these take and give UTF-8 and go through the W calls.

// The UTF-8 path of name (UTF-8) in dir.
std::string PathIn(const vt::TempDir& dir, const std::string& name);
// Writes bytes into the file at path (UTF-8), replacing it; false on failure.
bool WriteFileAt(const std::string& path, const vt::Bytes& bytes);
// Whether a file or folder is at path (UTF-8).
bool ExistsAt(const std::string& path);
// Makes the folder at path (UTF-8); false on failure.
bool MakeFolderAt(const std::string& path);
// Names (UTF-8, sorted by their bytes) of the entries of folder (UTF-8).
std::vector<std::string> NamesIn(const std::string& folder);
// The whole file at path (UTF-8); empty when it cannot be read.
vt::Bytes ReadFileAt(const std::string& path);
// The Unix path of a Windows path (UTF-8) under Wine; "" on Windows.
std::string UnixPathOf(const std::string& path);
