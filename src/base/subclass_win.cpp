#include "base/subclass.h"

#include <commctrl.h>

namespace {

// Every subclass of the program runs through this one procedure; the handler is the
// subclass's identifier in the chain, so the same handler is never installed twice on a window.
LRESULT CALLBACK Trampoline(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            UINT_PTR id, DWORD_PTR) {
    SubclassHandler handler = reinterpret_cast<SubclassHandler>(id);
    if (message == WM_NCDESTROY) {
        // The chain must be empty of us before the window is gone.
        RemoveWindowSubclass(window, Trampoline, id);
        return DefSubclassProc(window, message, wParam, lParam);
    }
    return handler(window, message, wParam, lParam);
}

}  // namespace

int SubclassControl(HWND window, SubclassHandler handler) {
    if (!window || !handler) return 0;
    return SetWindowSubclass(window, Trampoline, reinterpret_cast<UINT_PTR>(handler), 0) ? 1 : 0;
}

void RemoveSubclass(HWND window, SubclassHandler handler) {
    if (window && handler)
        RemoveWindowSubclass(window, Trampoline, reinterpret_cast<UINT_PTR>(handler));
}

LRESULT CallNextSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefSubclassProc(window, message, wParam, lParam);
}
