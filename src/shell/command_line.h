// The program's one command-line argument: a folder to show at start instead of the first
// fixed disk, as a shortcut, "Open with" or a command prompt passes it.
#pragma once

// Puts into out (kPathSize bytes) the folder named by the command line (the text after the
// program's name): the quoted text up to its closing quote, or else the whole line, without
// surrounding blanks, with forward slashes as backslashes and without trailing backslashes,
// except the one of a drive root (D: and D:\ give D:\). 1 when a path is named; 0 and the
// empty text for a blank line or a path longer than kPathSize - 1 bytes of UTF-8 (never cut
// short).
// Whether the path is a folder is for the caller to find out.
int FolderArgument(const char* commandLine, char* out);
