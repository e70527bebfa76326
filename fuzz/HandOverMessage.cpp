// The hand-over message: any bytes, whole or in pieces, are taken or refused the same way; a body
// that parses is exactly what the sender writes for its paths; what a sender writes for absolute
// arguments arrives whole.
#include "FuzzSupport.h"

#include "app/HandOverMessage.h"

namespace {

// Feeds the bytes in pieces of the given sizes (cycled), then the rest.
HandOverReader::State feedInPieces(std::string_view bytes, std::string_view sizes, HandOverReader& reader) {
    std::size_t k = 0;
    while (!bytes.empty()) {
        const std::size_t n =
            sizes.empty() ? bytes.size() : 1 + static_cast<unsigned char>(sizes[k++ % sizes.size()]);
        reader.feed(bytes.substr(0, n));
        bytes.remove_prefix(std::min(n, bytes.size()));
    }
    return reader.state();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    // The sender's side: its working folder and its arguments (one a line); the pieces the
    // message arrives in; then the message itself, whatever bytes it holds.
    const std::string workingFolder(in.text());
    std::vector<std::string> arguments;
    const std::string_view argumentLines = in.text();
    for (std::size_t start = 0; start < argumentLines.size();) {
        const std::size_t end = std::min(argumentLines.find('\n', start), argumentLines.size());
        arguments.emplace_back(argumentLines.substr(start, end - start));
        start = end + 1;
    }
    const std::string sizes(in.text());
    const std::string message(in.rest());

    HandOverReader whole, pieces;
    whole.feed(message);
    FUZZ_CHECK(feedInPieces(message, sizes, pieces) == whole.state());
    if (whole.state() == HandOverReader::State::Complete) {
        FUZZ_CHECK(pieces.paths() == whole.paths());
        FUZZ_CHECK(encodeHandOver(whole.paths()) == message);
    }
    if (message.size() >= kHandOverHeaderSize) {
        const std::string_view body = std::string_view(message).substr(kHandOverHeaderSize);
        if (const auto paths = parseHandOverBody(body)) {
            for (const std::string& p : *paths)
                FUZZ_CHECK(!p.empty() && p[0] == '/' && p.find('\0') == std::string::npos);
            FUZZ_CHECK(encodeHandOver(*paths).substr(kHandOverHeaderSize) == body);
        }
    }

    const std::vector<std::string> absolute = absoluteArguments(arguments, workingFolder);
    bool sendable = true;
    for (const std::string& p : absolute) {
        FUZZ_CHECK(!p.empty() && p[0] == '/');
        sendable = sendable && p.find('\0') == std::string::npos;
    }
    HandOverReader receiver;
    const std::string sent = encodeHandOver(absolute);
    FUZZ_CHECK(feedInPieces(sent, sizes, receiver) ==
               (sendable ? HandOverReader::State::Complete : HandOverReader::State::Invalid));
    if (sendable) FUZZ_CHECK(receiver.paths() == absolute);
    return 0;
}
