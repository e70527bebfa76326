#pragma once
// The three logs in the data folder: "Quolmar.log" (scan results, deletions), "error.log"
// (error reports) and "debug.log" (failing system calls). Each entry is appended with one write()
// and the file is closed again, so a log is complete on disk after every entry. A log must be a
// regular file: anything else in its place (a FIFO, a device) counts as a failure to write it.
// Like the error report, each call goes to the writer of ReportWriter.h: before foundation/report/
// sets it, the entry goes to stderr.
#include "foundation/text/TextValue.h"

#include <initializer_list>
#include <string_view>

// Appends date, " - " and the text to "Quolmar.log".
void logActivity(std::string_view text);

// Appends the text to "error.log", with date and " - " in front when withDate, and an empty line
// after it when withBlankLine. Never reports a failure: it is the error report's own writer.
void logErrorEntry(std::string_view text, bool withBlankLine, bool withDate);

// One line in "error.log" (date, " - ", "ERROR: ", routine, ": not saved, the old file is kept: ",
// why) for a file that could not be replaced; why is the writer's error, which names the file.
// When the log cannot take the line either (on a full disk it mostly sits on the same one), the
// line goes to stderr instead. Never reports a failure of its own.
void logFileNotSaved(std::string_view routine, std::string_view why);

// Appends date, " - ", the routine text and ", " + each value to "debug.log".
void logDebugEntry(std::string_view routineText, std::initializer_list<TextValue> values = {});
