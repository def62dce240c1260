#!/usr/bin/env python3
"""Every header under host/ can live beside <windows.h>.

The SDL host's files see <windows.h> on Windows (SDL's own headers include it), and with it a
few hundred macros named like ordinary words: CreateWindow, PostMessage, min, ERROR, near. A
host header that uses one of those names, as a declaration or otherwise, turns into something
else there, so none may. The list holds the macros of <windows.h> (and of the headers it
includes by default) that an engine's names could plausibly collide with, and the few plain
functions whose names the host once had. Comments and strings are not code and are skipped.
Usage: windows_names.py SOURCE_ROOT
"""

import pathlib
import re
import sys

# Macros: each stands for a function's A or W form, or a constant, or a keyword's stand-in.
MACROS = """
    CreateWindow CreateWindowEx DefWindowProc CallWindowProc RegisterClass UnregisterClass
    PostMessage SendMessage GetMessage PeekMessage DispatchMessage TranslateMessage
    RegisterWindowMessage MessageBox FindWindow GetClassName SetWindowText GetWindowText
    GetWindowLong SetWindowLong GetClassLong SetClassLong GetProp SetProp RemoveProp
    CreateDialog DialogBox LoadImage LoadIcon LoadCursor LoadBitmap LoadMenu LoadString
    LoadAccelerators LoadLibrary GetModuleFileName GetModuleHandle CreateFont
    CreateFontIndirect GetObject DrawText DrawState TextOut GetTextMetrics GetTextFace
    GetTextExtentPoint EnumFonts AddFontResource CreateDC CreateIC ResetDC StartDoc
    ChangeDisplaySettings EnumDisplaySettings EnumDisplayDevices GetMonitorInfo
    MapVirtualKey GetKeyNameText VkKeyScan CopyFile MoveFile MoveFileEx DeleteFile
    CreateFile CreateDirectory RemoveDirectory GetFileAttributes FindFirstFile FindNextFile
    SearchPath GetCurrentDirectory SetCurrentDirectory GetTempPath GetTempFileName
    GetEnvironmentVariable SetEnvironmentVariable GetCommandLine CreateEvent OpenEvent
    CreateMutex CreateSemaphore CreateProcess OutputDebugString FormatMessage GetUserName
    GetComputerName PlaySound ShellExecute ExtractIcon GetCurrentTime Yield ZeroMemory
    CopyMemory FillMemory MoveMemory SecureZeroMemory GetFreeSpace ReportEvent
    StartService GetLocaleInfo CharNext CharUpper CharLower wsprintf lstrlen lstrcpy
    lstrcmp min max near far NEAR FAR ERROR OPAQUE TRANSPARENT DELETE IN OUT OPTIONAL
    ABSOLUTE RELATIVE DIFFERENCE CALLBACK WINAPI CONST VOID TRUE FALSE RGB LOWORD HIWORD
    MAKELONG INFINITE MAX_PATH STRICT interface small hyper
""".split()
# Functions: not macros, but a header of ours that declares one beside them invites confusion
# in every file that sees both.
FUNCTIONS = "DestroyWindow CloseWindow".split()
# Families of constants.
PREFIXES = re.compile(r"^(VK|WM|MB|SW|IDC|IDI|CS|WS|SM)_[A-Z0-9_]+$")

NAMES = set(MACROS) | set(FUNCTIONS)
IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.DOTALL)


def code_of(text):
    """The text without its comments, strings and preprocessor lines (where <...> names files)."""
    text = NOT_CODE.sub(" ", text)
    return "\n".join(line for line in text.splitlines() if not line.lstrip().startswith("#"))


def problems(root):
    for header in sorted((root / "host").rglob("*.h")):
        relative = header.relative_to(root).as_posix()
        code = code_of(header.read_text(errors="replace"))
        for name in sorted(set(IDENTIFIER.findall(code))):
            if name in NAMES or PREFIXES.match(name):
                yield f"{relative}: uses {name}, which <windows.h> defines"


def main():
    found = list(problems(pathlib.Path(sys.argv[1])))
    for line in found:
        print(line)
    if found:
        sys.exit(1)
    print("host headers live beside <windows.h>")


if __name__ == "__main__":
    main()
