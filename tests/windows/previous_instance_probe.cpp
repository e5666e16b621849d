// A later start, as far as one game per session goes: exits 10 when it found a game running
// (and asked it to come to the front), 20 when it is the first.
// Usage: previous_instance_probe <name of the game's objects>

#include "shell/previous_instance_win32.h"

#include <cwchar>
#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    PreviousInstanceWin32 instance(argv[1]);
    return instance.previousInstanceRunning() ? 10 : 20;
}
