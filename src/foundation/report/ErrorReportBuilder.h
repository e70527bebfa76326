#pragma once
// The text of an error report, built from a facts record so that it can be checked line by line.
#include "foundation/desktop/SystemFacts.h"
#include "foundation/errors/ErrorReport.h"
#include "foundation/text/TextValue.h"

#include <cstdint>
#include <span>
#include <string>

// Every fact a report holds, gathered now as showErrorReport gathers them (the providers' values
// included); a failing query leaves its fact empty. Defined with showErrorReport.
SystemFacts gatherReportFacts();

// The "Err: " value: the number, " - " and the description; "0 - " for an error without a number.
std::string errorText(const ReportedError& error);

// The report from "Time: " to "Comp: " (after text 2412 and an empty line for error 429); no line
// end after the last line.
std::string buildErrorReport(const ErrorSite& site, const ReportedError& error, const SystemFacts& facts);

// The whole report as logged and shown: buildErrorReport, then "Datapath: ", "Admin: ",
// "Errcount: " (errCount), "Lang: ", "Stop:" and one "Debug<i>: " line per value; no line end
// after the last line.
std::string composeErrorReport(const ErrorSite& site, const ReportedError& error,
                               std::span<const TextValue> values, const SystemFacts& facts, int errCount);

// A report added to one already shown: an empty line between them.
std::string appendedReportText(const std::string& shown, const std::string& added);
