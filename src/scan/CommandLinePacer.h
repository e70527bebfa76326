#pragma once
// The pacer of the command-line export: there are no events to pump.
#include "scan/Pacer.h"

class CommandLinePacer final : public Pacer {
public:
    void pace() override {}
};
