// A tag moved between ID3v2.3 and ID3v2.4 by the frame table's rules (id3v2_frames.h): the date
// frames merged or split (TYER, TDAT and TIME <-> TDRC; TORY <-> TDOR), frames renamed (IPLS <->
// TIPL), frames the target version has no place for dropped, texts in encodings 2.3 lacks
// moved to UTF-16 and several values joined for 2.3 (split again for 2.4). Frames the program
// cannot read (compressed, encrypted) and frames the table does not list go across as they are.
#pragma once
#include "tags/audio_file.h"

// Moves the record's frame list to the version major (3 or 4) and marks the record so that
// the next write gives that version. 1 when done (also when it is that version already), 0
// when memory ran out on the way (the frames then partly moved) or major is neither.
int ConvertId3v2(AudioFile* audio, int major);
// For a file without an ID3v2 tag, the version its new tag gets (the setting of new tags,
// 3 or 4): the record's frame list is moved to it. A tag read from the file keeps its version:
// 0, nothing changed; 1 when the version was set.
int SetNewTagVersion(AudioFile* audio, int major);
