#!/usr/bin/env python3
"""The build's two source checks fail on what they are there to keep out, and pass otherwise.

tools/layers check and tools/wide-calls run over a small tree made here (VELMORA_SOURCE_ROOT):
first a clean one, which both must pass; then the same tree with an include that goes the
wrong way between two declared folders and with ANSI calls, generic and lowercase, which each
check must refuse, naming the file and line.
"""
import os
import subprocess
import sys
import tempfile

TOOLS = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                     "tools")


def write(root, relative, text):
    path = os.path.join(root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def run(tool, root, *args):
    env = dict(os.environ, VELMORA_SOURCE_ROOT=root)
    done = subprocess.run([sys.executable, os.path.join(TOOLS, tool), *args], env=env,
                          capture_output=True, text=True)
    return done.returncode, done.stderr


def main():
    problems = []

    def expect(what, outcome, code, *named):
        rc, said = outcome
        if rc != code or any(n not in said for n in named):
            problems.append(f"{what}: exit {rc}, said {said.strip()!r}; expected exit {code}"
                            f" naming {list(named)}")

    with tempfile.TemporaryDirectory() as root:
        write(root, "src/layers.txt", "tags:\nbase: tags\n")
        write(root, "src/tags/text.h", "#pragma once\nint Length(const char* text);\n")
        write(root, "src/base/window.cpp",
              '#include "tags/text.h"\n'
              "// MessageBoxA( in a comment is no call\n"
              "int Show() { return MessageBoxW(nullptr, L\"x\", L\"y\", 0); }\n")
        expect("layers, clean tree", run("layers", root, "check"), 0)
        expect("wide-calls, clean tree", run("wide-calls", root), 0)

        write(root, "src/tags/text.cpp", '#include "tags/text.h"\n#include "base/window.h"\n')
        write(root, "src/base/window.cpp",
              '#include "tags/text.h"\n'
              "int Show() { return MessageBoxA(nullptr, \"x\", \"y\", 0); }\n"
              "void Copy(char* to) { lstrcpyA(to, \"x\"); }\n")
        expect("layers, an include the wrong way", run("layers", root, "check"), 1,
               "src/tags/text.cpp:2")
        expect("wide-calls, ANSI calls", run("wide-calls", root), 1,
               "src/base/window.cpp:2: MessageBoxA", "src/base/window.cpp:3: lstrcpyA")

        os.makedirs(os.path.join(root, "src", "stray"))
        expect("layers, an undeclared folder", run("layers", root, "check"), 1, "src/stray")

    for p in problems:
        print(p)
    print(f"source checks: {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
