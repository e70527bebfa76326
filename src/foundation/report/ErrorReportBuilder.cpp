/*
 * Builds the plain-text error report from an error, its site and the gathered SystemFacts.
 * buildErrorReport writes one "Key: value" line per fact, with memory figures in MB formatted in
 * the report's own separators. composeErrorReport appends the run's lines and one Debug line per
 * value, and appendedReportText joins reports that are shown together.
 */
#include "foundation/report/ErrorReportBuilder.h"

#include "foundation/formats/SizeTexts.h"

namespace {

const char* boolText(bool b) {
    return b ? "True" : "False";
}

// "###,##0.00 MB" in the report's separators.
std::string megabytes(std::uint64_t bytes, const NumberSeparators& sep) {
    // The unsigned count goes through formatSize's integral template, which saturates at the int64
    // maximum; 1048576 bytes show as 1.00 MB.
    return formatSize(SizeMB, bytes, true, false, sep);
}

std::string freeOfTotal(std::uint64_t avail, std::uint64_t total, const NumberSeparators& sep) {
    return megabytes(avail, sep) + " Free / " + megabytes(total, sep) + " Total";
}

} // namespace

std::string errorText(const ReportedError& error) {
    return std::to_string(error.number) + " - " + error.description;
}

std::string buildErrorReport(const ErrorSite& site, const ReportedError& error, const SystemFacts& facts) {
    const auto& m = facts.memory;
    const auto& sep = facts.separators;
    std::string r;
    // Error 429 puts the missing-component text first, followed by a blank line.
    if (error.number == 429) r += facts.componentMissingText + "\n\n";
    r += "Time: " + facts.time + "\n";
    r += "App: " + facts.appTitle + " " + facts.appVersion + "\n";
    r += "Modul: " + std::string(site.module) + "\n";
    r += "Func: " + std::string(site.routine) + "\n";
    r += "Line: " + std::to_string(site.line) + "\n";
    r += "Err: " + errorText(error) + "\n";
    r += "Path: " + facts.programPath + "\n";
    r += "AppUp: " + facts.appUp + "\n";
    r += "SysUp: " + facts.sysUp + "\n";
    r += "OS: " + facts.os.longName + " Version: " + facts.os.versionText + " ID: " + facts.os.platformId +
         "\n";
    r += std::string("64bit: ") + boolText(facts.is64Bit) + "\n";
    r += "PhysRAM: " + freeOfTotal(m.availPhys, m.totalPhys, sep) + "\n";
    r += "MemLoad: " + std::to_string(m.memoryLoad) + "%\n";
    r += "RAM used: " + megabytes(facts.workingSet, sep) + "\n";
    r += "Pagefile: " + freeOfTotal(m.availPageFile, m.totalPageFile, sep) + "\n";
    r += "VirtMem: " + freeOfTotal(m.availVirtual, m.totalVirtual, sep) + "\n";
    r += "CPU: " + facts.cpu + "\n";
    r += "Screen: " + facts.screen + "\n";
    if (!facts.commandLine.empty()) r += "Command: " + facts.commandLine + "\n";
    r += std::string("Portable: ") + (facts.portable ? "1" : "0") + "\n";
    r += "User: " + facts.user + "\n";
    // The last line has no newline, because composeErrorReport starts each line it adds with one.
    r += "Comp: " + facts.computer;
    return r;
}

std::string composeErrorReport(const ErrorSite& site, const ReportedError& error,
                               std::span<const TextValue> values, const SystemFacts& facts, int errCount) {
    std::string r = buildErrorReport(site, error, facts);
    r += "\nDatapath: " + facts.dataPath;
    r += std::string("\nAdmin: ") + boolText(facts.admin);
    r += "\nErrcount: " + std::to_string(errCount);
    r += "\nLang: " + std::to_string(facts.lang);
    r += "\nStop:" + std::to_string(facts.stopStatus);
    // Debug lines are numbered from 0, in the order of the values.
    for (size_t i = 0; i < values.size(); ++i)
        r += "\nDebug" + std::to_string(i) + ": " + values[i].text();
    return r;
}

std::string appendedReportText(const std::string& shown, const std::string& added) {
    // Reports are separated by a blank line. An empty first report yields the added one alone.
    if (shown.empty()) return added;
    return shown + "\n\n" + added;
}
