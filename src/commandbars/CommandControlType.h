#pragma once
// The kinds of command-bar control, numbered as the bar builders pass them.
enum class CommandControlType : int {
    Button = 1,           // push button; shows a check mark when checked
    SplitButtonPopup = 4, // button with a drop-down popup of further controls
    Edit = 6,             // one-line edit box
    Custom = 7,           // hosts a widget of the window (the folder box)
    Label = 8,            // text only (the heading of a pane bar)
    CheckBox = 9,         // check box; in a popup a checkable entry
};

// Codes that an edit box raises through ControlNotify.
enum CommandNotifyCode : int {
    kNotifyKillFocus = 512, // the box lost the keyboard focus
    kNotifyChange = 768,    // the user changed the text (not raised for setText)
    kNotifySetFocus = 4104, // the box got the keyboard focus
};

// Icon number that shows no picture; -1 leaves the icon unset.
constexpr int kNoIcon = 9999;
