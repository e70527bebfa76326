// The command line: any arguments give the export's settings or one usage error of one line; the
// output file, the folders and the delimiter options account for every argument after the switch.
#include "FuzzSupport.h"

#include "app/CommandLine.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::vector<std::string> args = in.texts();

    const CommandLineExport parsed = parseExportCommandLine(args);
    FUZZ_CHECK(parsed.exportMode == isExportCommandLine(args));
    FUZZ_CHECK(std::none_of(parsed.usageError.begin(), parsed.usageError.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    }));
    FUZZ_CHECK(fuzz::validUtf8(parsed.usageError));
    FUZZ_CHECK(parsed.delimiter >= 0 && parsed.delimiter <= 9);
    FUZZ_CHECK(parsed.levels >= 0);
    if (parsed.exportMode && parsed.usageError.empty()) {
        // Without a usage error every "-d" argument is a delimiter option; the first other one is
        // the output file, the rest are folders in their order.
        std::vector<std::string> others;
        for (std::size_t i = 1; i < args.size(); ++i)
            if (!args[i].starts_with("-d")) others.push_back(args[i]);
        FUZZ_CHECK(parsed.outputFile == (others.empty() ? std::string() : others.front()));
        if (!others.empty()) others.erase(others.begin());
        FUZZ_CHECK(parsed.folders == others);
    }
    (void)hasMisplacedExportSwitch(args);

    std::deque<std::string> queue;
    queueArgumentFolders(args, queue);
    FUZZ_CHECK(queue.size() <= args.size());
    return 0;
}
