#pragma once
// The three logs in the data folder: "Quolmar.log" (scan results, deletions), "error.log"
// (error reports) and "debug.log" (failing system calls). Each entry is appended with one write()
// and the file is closed again, so a log is complete on disk after every entry. A log must be a
// regular file: anything else in its place (a FIFO, a device) counts as a failure to write it.
// Declared here beside the error report, defined in foundation/report/ like it.
#include "foundation/text/TextValue.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

// Appends date, " - " and the text to "Quolmar.log".
void LogProtokoll(std::string_view text);

// Appends the text to "error.log", with date and " - " in front when withDate, and an empty line
// after it when withBlankLine. Never reports a failure: it is the error report's own writer.
void LogError(std::string_view text, bool withBlankLine, bool withDate);

// One line in "error.log" (date, " - ", "ERROR: ", routine, ": not saved, the old file is kept: ",
// why) for a file that could not be replaced; why is the writer's error, which names the file.
// When the log cannot take the line either (on a full disk it mostly sits on the same one), the
// line goes to stderr instead. Never reports a failure of its own.
void LogNotSaved(std::string_view routine, std::string_view why);

// Appends date, " - ", the routine text and ", " + each value to "debug.log".
void LogDebug(std::string_view routineText, std::initializer_list<TextValue> values = {});

// The present local time as the logs write it ("General Date": the short date, a blank, the long time).
std::string logDateTime();

// Where the first failure of each log goes instead of the error report, as one line ("cannot write
// the log PATH: reason"); the command line prints it. nullptr: the error report again.
void setLogFailureReporter(std::function<void(const std::string&)> reporter);

// Lets tests start from a clean state: failures are reported once per run and log file.
void resetLogFailureMemory();
