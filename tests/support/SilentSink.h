#pragma once
// An error sink that drops every report: for tests that provoke trapped faults on purpose, so that
// no error dialog waits for a click. Set it with setErrorSink and reset it with nullptr.
#include "foundation/report/Reporting.h"

#include <string>

class SilentSink final : public ErrorSink {
public:
    void showReport(const std::string&) override {}
};
