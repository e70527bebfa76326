#pragma once
// The writer installReporting sets for the error report and the logs: the report is built, logged
// and shown by ErrorReport.cpp, the log entries are appended to the files in the data folder by
// Logs.cpp.
#include "foundation/errors/ReportWriter.h"

class FileReportWriter final : public ReportWriter {
public:
    void report(const ErrorSite& site, const ReportedError& error,
                std::span<const TextValue> values) noexcept override;
    void logActivity(std::string_view text) override;
    void logError(std::string_view text, bool withBlankLine, bool withDate) override;
    void logNotSaved(std::string_view text) override;
    void logDebug(std::string_view text) override;
};
