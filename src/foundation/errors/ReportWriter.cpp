/*
 * Routes every error report and log entry through one replaceable writer held in an atomic
 * pointer. The pointer starts at a stderr writer, so entries raised before any writer is set still
 * appear. The free functions of ErrorReport.h and Logs.h each load the pointer and pass the call
 * on, and the log functions assemble their text first. The count of memory shortfalls is kept here
 * alongside.
 */
#include "foundation/errors/ReportWriter.h"

#include "foundation/errors/Logs.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace {

// The writer while none is set: one report or log entry a write to stderr.
class StderrWriter final : public ReportWriter {
public:
    void report(const ErrorSite& site, const ReportedError& error,
                std::span<const TextValue> values) noexcept override {
        // A failure to build the line, such as running out of memory, is swallowed so the method
        // keeps its noexcept promise.
        try {
            std::string line = "Err: " + std::to_string(error.number) + " - " + error.description + " (";
            line += site.module;
            line += '.';
            line += site.routine;
            line += " line " + std::to_string(site.line) + ")";
            for (const auto& v : values)
                line += ", " + v.text();
            write(line);
        } catch (...) {
        }
    }
    void logActivity(std::string_view text) override { write(text); }
    // The stderr writer ignores the date and blank-line flags and writes each text as given, one
    // per line.
    void logError(std::string_view text, bool, bool) override { write(text); }
    void logNotSaved(std::string_view text) override { write(text); }
    void logDebug(std::string_view text) override { write(text); }

private:
    static void write(std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
    }
};

constinit StderrWriter g_stderrWriter;
constinit std::atomic<ReportWriter*> g_writer{&g_stderrWriter};
constinit std::atomic<unsigned> g_memoryShortfalls{0};

} // namespace

void setReportWriter(ReportWriter* writer) {
    // A null writer puts the stderr writer back, so g_writer is never null.
    g_writer = writer ? writer : &g_stderrWriter;
}

void showErrorReport(const ErrorSite& site, std::string_view error,
                     std::initializer_list<TextValue> values) noexcept {
    try {
        g_writer.load()->report(site, ReportedError{0, std::string(error)},
                                std::span(values.begin(), values.size()));
    } catch (...) {
    }
}

void showErrorReport(const ErrorSite& site, int number, std::string_view description,
                     std::initializer_list<TextValue> values) noexcept {
    try {
        g_writer.load()->report(site, ReportedError{number, std::string(description)},
                                std::span(values.begin(), values.size()));
    } catch (...) {
    }
}

void showErrorReport(const ErrorSite& site, const ReportedError& error,
                     std::span<const TextValue> values) noexcept {
    // Calls report() directly, since it is declared noexcept, without the try block that the two
    // overloads above need to catch a failing string copy.
    g_writer.load()->report(site, error, values);
}

unsigned memoryShortfalls() noexcept {
    return g_memoryShortfalls.load();
}

void countMemoryShortfall() noexcept {
    ++g_memoryShortfalls;
}

void logActivity(std::string_view text) {
    g_writer.load()->logActivity(text);
}

void logErrorEntry(std::string_view text, bool withBlankLine, bool withDate) {
    g_writer.load()->logError(text, withBlankLine, withDate);
}

void logFileNotSaved(std::string_view routine, std::string_view why) {
    std::string text = "ERROR: ";
    text += routine;
    text += ": not saved, the old file is kept: ";
    text += why;
    g_writer.load()->logNotSaved(text);
}

void logDebugEntry(std::string_view routineText, std::initializer_list<TextValue> values) {
    std::string text(routineText);
    for (const auto& v : values) {
        text += ", ";
        text += v.text();
    }
    g_writer.load()->logDebug(text);
}
