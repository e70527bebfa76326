#pragma once
// What the error report and the logs are written through. showErrorReport (ErrorReport.h) and the
// Log functions (Logs.h) are defined here, below every room that calls them, and hand each call to
// the writer set here. foundation/report/ sets the one that builds the report and writes the log
// files, at every start (installReporting in foundation/report/Reporting.h), so no room links
// upward to report or log. Until a writer is set, every report and every log entry goes to stderr
// as it is, so nothing raised early is lost.
#include "foundation/errors/ErrorReport.h"

#include <span>
#include <string_view>

class ReportWriter {
public:
    virtual ~ReportWriter() = default;
    // Counts, builds, logs and shows the report. Never throws.
    virtual void report(const ErrorSite& site, const ReportedError& error,
                        std::span<const TextValue> values) noexcept = 0;
    // One entry of a log, by the rules of Logs.h; text is the entry without date and " - ".
    virtual void logActivity(std::string_view text) = 0;
    virtual void logError(std::string_view text, bool withBlankLine, bool withDate) = 0;
    virtual void logNotSaved(std::string_view text) = 0;
    virtual void logDebug(std::string_view text) = 0;
};

// The writer every report and log entry goes to from now on; nullptr: stderr again. The writer
// must outlive its use.
void setReportWriter(ReportWriter* writer);
