#pragma once
// One key binding of a command-bar set: the key with its modifiers runs the command of that id.
//
// Modifier flags: 4 Shift, 8 Ctrl, 16 Alt (any sum). Key codes: 112-123 are F1-F12; any other code
// is the Unicode code point of an upper-case character ('A' 65, '5' 53, 'Ä' 196).
struct KeyBinding {
    int modifierFlags = 0;
    int keyCode = 0;
    int id = 0;
};

enum : int {
    kKeyFlagShift = 4,
    kKeyFlagControl = 8,
    kKeyFlagAlt = 16,
};
