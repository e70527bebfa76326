// Exec lines: any line splits or says why not, and expands to command lines no longer in all than
// its arguments for each line and its files once. Arguments written with joinExecLine split back to
// themselves, and expanding them changes none of them: no text of theirs becomes a field code, so
// the files only come in at the end, one command line each, as for any line without a file code.
// A file name is put in as it is, never expanded.
#include "FuzzSupport.h"

#include "foundation/desktop/ExecFieldCodes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::string line(in.text());
    const ExecContext context{std::string(in.text()), std::string(in.text()), std::string(in.text())};
    const std::string fileList(in.text());
    std::vector<std::string> files;
    for (std::size_t start = 0; start < fileList.size();) {
        const std::size_t end = std::min(fileList.find('\n', start), fileList.size());
        files.push_back(fileList.substr(start, end - start));
        start = end + 1;
    }
    const std::vector<std::string> literal = in.texts();

    std::vector<std::string> arguments;
    std::string error;
    if (splitExecLine(line, arguments, &error)) {
        FUZZ_CHECK(error.empty());
        const auto lines = expandExecLine(arguments, files, context);
        FUZZ_CHECK(!lines.empty() && lines.size() <= std::max<std::size_t>(files.size(), 1));
        // Every file goes in once: a line holds its arguments (%i two), and the files in pieces.
        std::size_t total = 0;
        for (const auto& l : lines)
            total += l.size();
        FUZZ_CHECK(total <= lines.size() * (2 * arguments.size() + 1) + files.size());
    } else {
        FUZZ_CHECK(arguments.empty() && !error.empty());
    }

    const std::string joined = joinExecLine(literal);
    std::vector<std::string> back;
    FUZZ_CHECK(splitExecLine(joined, back));
    FUZZ_CHECK(back.size() == literal.size());
    for (std::size_t i = 0; i < back.size(); ++i)
        FUZZ_CHECK(unescapeExecPercent(back[i]) == literal[i]);
    const auto expanded = expandExecLine(back, files, context);
    FUZZ_CHECK(expanded.size() == std::max<std::size_t>(files.size(), 1));
    for (std::size_t i = 0; i < expanded.size(); ++i) {
        std::vector<std::string> expected = literal;
        if (i < files.size()) expected.push_back(files[i]);
        FUZZ_CHECK(expanded[i] == expected);
    }

    // "%f" alone takes each file whole, one command line per file.
    const auto perFile = expandExecLine({"%f"}, files, context);
    for (std::size_t i = 0; i < files.size(); ++i)
        FUZZ_CHECK(perFile[i] == std::vector<std::string>{files[i]});
    return 0;
}
