#pragma once
// The bar marks that carry a byte of the options record: which set, which command, which byte.
// The close reads the options back from them (MainWindow::optionsFromMarks), the pane rules read the
// view, preview and tile marks through them (PaneVisibility).
#include <cstdint>
#include <span>

struct Options;
struct WindowBars;
class CommandBars;

class OptionMarks {
public:
    struct Mark {
        CommandBars* WindowBars::*set;
        int id;
        std::uint8_t Options::*flag;
    };

    // Every mark with a byte of its own; the column toggles (on the tree's bar and the three
    // file-row lists' bars) are read by read alone.
    static std::span<const Mark> all();
    // The mark that carries this byte; it must be one of all().
    static const Mark& of(std::uint8_t Options::*flag);
    // Whether that mark is checked; false while its set or control is missing.
    static bool checked(const WindowBars& bars, std::uint8_t Options::*flag);
    // Takes every byte a mark carries from the mark, the column marks and the largest-files count
    // included. A mark not found (a load that failed before the bars were built) leaves its byte
    // as it is, so such a close does not clear the options.
    static void read(const WindowBars& bars, Options& options);
    // Makes every mark a switch (CommandControl::setSwitch): those above, the tree's view mark and
    // the column toggles. Called once the bars are built.
    static void declareSwitches(const WindowBars& bars);
};
