// What the independent readers (tests/native/readers and the Python scripts the interop tests
// hand to mutagen and eyeD3) print, and how the tests run them: one "key<TAB>value as hex" line
// per field, so that any byte of a value comes through a pipe unchanged.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

typedef std::map<std::string, std::string> Fields;

// The bytes of hex (two digits a byte).
inline std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += (char)strtol(hex.substr(i, 2).c_str(), nullptr, 16);
    return out;
}

// The key lines of output, values decoded; a key given again has its values joined by a line
// break, in order. Lines without a tab (a reader's complaints) are left out.
inline Fields ParseReaderLines(const std::string& output) {
    Fields out;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::string key = line.substr(0, tab), value = Unhex(line.substr(tab + 1));
        if (out.count(key)) out[key] += "\n" + value;
        else out[key] = value;
    }
    return out;
}

// Everything cmd prints, its error output too; *status its exit status (-1: not started).
inline std::string RunCommand(const std::string& cmd, int* status) {
    std::string output;
    FILE* pipe = popen((cmd + " 2>&1").c_str(), "r");
    if (!pipe) {
        *status = -1;
        return output;
    }
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
    *status = pclose(pipe);
    return output;
}

// The TagLib reader program, or nullptr when the build found no TagLib.
inline const char* TaglibReader() {
#ifdef VELMORA_TAGLIB_READER
    return VELMORA_TAGLIB_READER;
#else
    return nullptr;
#endif
}
