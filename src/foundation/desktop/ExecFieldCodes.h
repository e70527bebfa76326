#pragma once
// The command line of a desktop entry ("Exec=") as an argument list: split by its quoting rules,
// field codes expanded, and written back. Programs are started with such lists, never through a
// shell, so nothing in a file name can become a command.
//
// Quoting: arguments are separated by blanks; an argument in double quotes may hold blanks, and
// inside the quotes a backslash makes the next '"', '`', '$' or '\' plain. The Exec value is a
// string value of the file, so its string escapes (\s, \\, ...) are undone before this splitting.
#include <string>
#include <string_view>
#include <vector>

// Splits an Exec value (string escapes already undone) into arguments, field codes untouched.
// False with error set when a quote is not closed.
bool splitExecLine(std::string_view exec, std::vector<std::string>& arguments, std::string* error = nullptr);

// What the field codes %i, %c and %k stand for.
struct ExecContext {
    std::string icon;      // the entry's Icon: %i gives "--icon" and it, or nothing when empty
    std::string name;      // the entry's Name in the user's language: %c
    std::string entryPath; // the desktop entry's own file: %k
};

// Expands the field codes of a split command line for these files (absolute paths or URLs), as
// GLib launches them: each %f or %u takes the next file, each %F or %U every file left (each an
// argument of its own; inside a longer argument the first joins the text before, the last the text
// after); a line that takes no file gets the next one as its last argument, as if it ended in %f;
// while files are left, another command line follows. So "%f" gives one command line per file and
// "%F" one with every file; one line and no file when none are given. Every file goes in once.
// %% is "%"; %i %c %k as ExecContext says (%i standing alone only); %d %D %n %N %v %m and unknown
// codes drop out.
std::vector<std::vector<std::string>> expandExecLine(const std::vector<std::string>& arguments,
                                                     const std::vector<std::string>& files,
                                                     const ExecContext& context = {});

// One argument as an Exec value takes it: in double quotes when it is empty or holds a reserved
// character (blank, tab, line break, " ' \ > < ~ | & ; $ * ? # ( ) `), with " ` $ \ escaped
// inside; every "%" doubled, so no text becomes a field code.
std::string quoteExecArgument(std::string_view argument);
// The arguments joined by blanks, each through quoteExecArgument.
std::string joinExecLine(const std::vector<std::string>& arguments);

// The argument with "%%" turned back into "%" (what a literal argument written by
// quoteExecArgument reads as).
std::string unescapeExecPercent(std::string_view argument);
