// In-memory audio records for the batch tests: tags are set directly, no disk is involved.
#pragma once
#include <cstdlib>
#include <cstring>
#include <string>

#include "batch/field_codes.h"
#include "tags/audio_file.h"

struct Record {
    AudioFile audio;

    Record() {
        memset(&audio, 0, sizeof audio);
        Reset(&audio);
    }
    ~Record() { Release(&audio); }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    // Reads a file as the folder scan does: both tags and the first frame; the file is closed.
    void Scan(const std::string& path) {
        Open(&audio, path.c_str(), 0);
        ReadId3v1(&audio);
        ReadId3v2(&audio);
        ScanFrames(&audio, 1, 256);
        Close(&audio);
    }
    // An ID3v1 block as read from a file that has one (Reset leaves no marker).
    void MarkV1() { memcpy(audio.id3v1, "TAG", 3); }
    void V1(Id3v1Field field, const char* text) {
        MarkV1();
        SetId3v1Text(&audio, field, text);
    }
    // Sets (creating when missing) a known frame with the body layout its identifier uses.
    void Frame(uint32_t id, const char* text) {
        SetFrameText(&audio, FindFrame(&audio, id, 1), id, text);
    }
    // Appends a frame with exactly these body bytes.
    void RawFrame(uint32_t id, const std::string& body) {
        int index = AddFrame(&audio);
        audio.frames[index].identifier = id;
        audio.frames[index].size = (uint32_t)body.size();
        audio.frames[index].data = (uint8_t*)malloc(body.size());
        memcpy(audio.frames[index].data, body.data(), body.size());
    }
    // Frame text, or "<none>" when the frame is absent.
    std::string FrameOf(uint32_t id) const {
        char text[kPathSize];
        if (FindFrameText(&audio, id, text, sizeof text) < 0) return "<none>";
        return text;
    }
    std::string Column(char code, const char* subfolder = nullptr) const {
        char text[kPathSize];
        ColumnText(subfolder, &audio, code, text, sizeof text);
        return text;
    }
};
