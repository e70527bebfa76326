#include "foundation/desktop/ExecFieldCodes.h"

#include <utility>

namespace {

bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

bool isReserved(char c) {
    static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    return kReserved.find(c) != std::string_view::npos;
}

// The files to open, taken in order over the command lines: each %f or %u takes the next, each %F
// or %U all that are left.
struct FileQueue {
    const std::vector<std::string>& files;
    std::size_t next = 0;

    bool empty() const { return next == files.size(); }
    const std::string* takeOne() { return empty() ? nullptr : &files[next++]; }
};

// The argument with its codes put in place, appended to line: %f %u %c %k (and %%) within the
// argument, %F and %U as the files left, the first joined to the text before and the last to the
// text after, the others arguments of their own; %i and unknown codes drop out.
void expandInline(std::string_view arg, FileQueue& queue, const ExecContext& context,
                  std::vector<std::string>& line) {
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
            if (const std::string* file = queue.takeOne()) out += *file;
            break;
        case 'F':
        case 'U':
            for (bool first = true; const std::string* file = queue.takeOne(); first = false) {
                if (!first) line.push_back(std::exchange(out, {}));
                out += *file;
            }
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
    line.push_back(std::move(out));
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
    std::vector<std::vector<std::string>> lines;
    FileQueue queue{files};
    do {
        const std::size_t before = queue.next;
        std::vector<std::string> line;
        for (const std::string& a : arguments) {
            if (a == "%F" || a == "%U") {
                while (const std::string* file = queue.takeOne())
                    line.push_back(*file);
            } else if (a == "%f" || a == "%u") {
                if (const std::string* file = queue.takeOne()) line.push_back(*file);
            } else if (a == "%i") {
                if (!context.icon.empty()) {
                    line.push_back("--icon");
                    line.push_back(context.icon);
                }
            } else if (a.size() == 2 && a[0] == '%' && a[1] != '%' && a[1] != 'c' && a[1] != 'k') {
                // deprecated or unknown code standing alone: the argument drops out
            } else {
                expandInline(a, queue, context, line);
            }
        }
        // A line that took no file is given one, as if it ended in %f.
        if (queue.next == before)
            if (const std::string* file = queue.takeOne()) line.push_back(*file);
        lines.push_back(std::move(line));
    } while (!queue.empty());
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
