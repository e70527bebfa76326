#include "foundation/desktop/ExecFieldCodes.h"

#include <algorithm>

namespace {

bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

bool isReserved(char c) {
    static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    return kReserved.find(c) != std::string_view::npos;
}

// The argument with %f %u %c %k (and %%) put in place; list codes and unknown codes drop out.
std::string expandInline(std::string_view arg, const std::string* file, const ExecContext& context) {
    std::string out;
    for (size_t i = 0; i < arg.size(); ++i) {
        if (arg[i] != '%' || i + 1 == arg.size()) {
            out += arg[i];
            continue;
        }
        switch (arg[++i]) {
        case '%':
            out += '%';
            break;
        case 'f':
        case 'u':
            if (file) out += *file;
            break;
        case 'c':
            out += context.name;
            break;
        case 'k':
            out += context.entryPath;
            break;
        default:
            break;
        }
    }
    return out;
}

} // namespace

bool splitExecLine(std::string_view exec, std::vector<std::string>& arguments, std::string* error) {
    arguments.clear();
    std::string current;
    bool inArgument = false;
    size_t i = 0;
    while (i < exec.size()) {
        char c = exec[i];
        if (isSeparator(c)) {
            if (inArgument) arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
            ++i;
            continue;
        }
        inArgument = true;
        if (c != '"') {
            current += c;
            ++i;
            continue;
        }
        ++i; // opening quote
        bool closed = false;
        while (i < exec.size()) {
            char q = exec[i];
            if (q == '"') {
                closed = true;
                ++i;
                break;
            }
            if (q == '\\' && i + 1 < exec.size() &&
                std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
                current += exec[i + 1];
                i += 2;
                continue;
            }
            current += q;
            ++i;
        }
        if (!closed) {
            if (error) *error = "unclosed quote in \"" + std::string(exec) + "\"";
            arguments.clear();
            return false;
        }
    }
    if (inArgument) arguments.push_back(std::move(current));
    if (error) error->clear();
    return true;
}

std::vector<std::vector<std::string>> expandExecLine(const std::vector<std::string>& arguments,
                                                     const std::vector<std::string>& files,
                                                     const ExecContext& context) {
    // A single-file code anywhere makes one command line per file. A line without any file code
    // is given the files as if it ended in %f: a program that names no file code still opens them.
    bool perFile = false;
    bool listCode = false;
    for (const std::string& a : arguments)
        for (size_t i = 0; i + 1 < a.size(); ++i) {
            if (a[i] != '%') continue;
            if (a[i + 1] == 'f' || a[i + 1] == 'u') perFile = true;
            if (a[i + 1] == 'F' || a[i + 1] == 'U') listCode = true;
            ++i; // "%%" is no code
        }
    const bool appendFile = !perFile && !listCode && !files.empty();
    perFile = perFile || appendFile;

    std::vector<std::vector<std::string>> lines;
    const size_t count = perFile ? std::max<size_t>(files.size(), 1) : 1;
    for (size_t n = 0; n < count; ++n) {
        const std::string* file = perFile && n < files.size() ? &files[n] : nullptr;
        std::vector<std::string> line;
        for (const std::string& a : arguments) {
            if (a == "%F" || a == "%U") {
                line.insert(line.end(), files.begin(), files.end());
            } else if (a == "%f" || a == "%u") {
                if (file) line.push_back(*file);
            } else if (a == "%i") {
                if (!context.icon.empty()) {
                    line.push_back("--icon");
                    line.push_back(context.icon);
                }
            } else if (a.size() == 2 && a[0] == '%' && a[1] != '%' && a[1] != 'c' && a[1] != 'k') {
                // deprecated or unknown code standing alone: the argument drops out
            } else {
                line.push_back(expandInline(a, file, context));
            }
        }
        if (appendFile) line.push_back(*file);
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string quoteExecArgument(std::string_view argument) {
    std::string doubled;
    for (char c : argument) {
        doubled += c;
        if (c == '%') doubled += '%';
    }
    bool quote = doubled.empty();
    for (char c : doubled)
        if (isReserved(c)) quote = true;
    if (!quote) return doubled;
    std::string out = "\"";
    for (char c : doubled) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

std::string joinExecLine(const std::vector<std::string>& arguments) {
    std::string out;
    for (const std::string& a : arguments) {
        if (!out.empty()) out += ' ';
        out += quoteExecArgument(a);
    }
    return out;
}

std::string unescapeExecPercent(std::string_view argument) {
    std::string out;
    for (size_t i = 0; i < argument.size(); ++i) {
        out += argument[i];
        if (argument[i] == '%' && i + 1 < argument.size() && argument[i + 1] == '%') ++i;
    }
    return out;
}
