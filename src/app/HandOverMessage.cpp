/*
 * Builds and reads the hand-over message. encodeHandOver writes the magic, the body length, the
 * count and the length-prefixed paths. HandOverReader::feed buffers socket chunks, checks the
 * magic and the body length from the header, waits for exactly header plus body bytes, then passes
 * the body to parseHandOverBody, which rejects anything that does not add up. The reader's state
 * is final once it is Complete or Invalid.
 */
#include "app/HandOverMessage.h"

#include "foundation/files/FileOperations.h"

#include <algorithm>

namespace {

// Low byte first: 0x01020304 is appended as 04 03 02 01.
void putU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The caller must ensure at + 4 <= in.size(); the unsigned char cast stops bytes of 0x80 and above
// from being sign-extended.
std::uint32_t getU32(std::string_view in, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

bool validPath(std::string_view path) {
    return !path.empty() && path[0] == '/' && path.find('\0') == std::string_view::npos;
}

} // namespace

std::vector<std::string> absoluteArguments(const std::vector<std::string>& arguments,
                                           const std::string& workingFolder) {
    std::vector<std::string> result;
    const bool folderKnown = !workingFolder.empty() && workingFolder[0] == '/';
    for (const std::string& argument : arguments) {
        if (argument.empty()) continue;
        if (argument[0] == '/') {
            result.push_back(argument);
            continue;
        }
        if (!folderKnown) continue;
        std::string_view rest = argument;
        // "././/docs" loses each "./" and the slashes after it, leaving "docs"; "." alone ends as
        // empty and yields the working folder itself.
        while (rest.starts_with("./")) {
            rest.remove_prefix(2);
            while (rest.starts_with("/"))
                rest.remove_prefix(1);
        }
        if (rest == ".") rest = {};
        result.push_back(rest.empty() ? workingFolder : joinPath(workingFolder, rest));
    }
    return result;
}

std::string encodeHandOver(const std::vector<std::string>& paths) {
    std::string body;
    std::uint32_t count = 0;
    std::string items;
    for (const std::string& path : paths) {
        // The check counts the count field, the items so far, the new length field and the path;
        // the first path that does not fit ends the list, even if later ones are shorter.
        if (4 + items.size() + 4 + path.size() > kHandOverMaxBody) break;
        putU32(items, static_cast<std::uint32_t>(path.size()));
        items += path;
        ++count;
    }
    putU32(body, count);
    body += items;

    std::string message(kHandOverMagic);
    putU32(message, static_cast<std::uint32_t>(body.size()));
    message += body;
    return message;
}

std::optional<std::vector<std::string>> parseHandOverBody(std::string_view body) {
    if (body.size() < 4) return std::nullopt;
    const std::uint32_t count = getU32(body, 0);
    // Each path takes at least its length field: a larger count cannot be honest.
    if (count > (body.size() - 4) / 4) return std::nullopt;
    std::vector<std::string> paths;
    paths.reserve(count);
    std::size_t at = 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (body.size() - at < 4) return std::nullopt;
        const std::uint32_t length = getU32(body, at);
        at += 4;
        // Comparing against the bytes remaining, rather than at + length, cannot overflow.
        if (length > body.size() - at) return std::nullopt;
        std::string_view path = body.substr(at, length);
        if (!validPath(path)) return std::nullopt;
        paths.emplace_back(path);
        at += length;
    }
    if (at != body.size()) return std::nullopt;
    return paths;
}

HandOverReader::State HandOverReader::feed(std::string_view bytes) {
    if (m_state != State::NeedMore) {
        // An empty feed after the end returns the state unchanged.
        if (!bytes.empty()) m_state = State::Invalid; // nothing may follow a message
        return m_state;
    }
    m_buffer.append(bytes);
    if (!m_bodyLength) {
        // Check the magic as soon as its bytes are in, so a stranger is refused early.
        const std::size_t have = std::min(m_buffer.size(), kHandOverMagic.size());
        // Partial magic is compared as it arrives: after 2 bytes, "QL" is checked against "QL".
        if (std::string_view(m_buffer).substr(0, have) != kHandOverMagic.substr(0, have))
            return m_state = State::Invalid;
        if (m_buffer.size() < kHandOverHeaderSize) return m_state;
        const std::uint32_t length = getU32(m_buffer, 4);
        if (length > kHandOverMaxBody) return m_state = State::Invalid;
        m_bodyLength = length;
    }
    const std::size_t total = kHandOverHeaderSize + *m_bodyLength;
    if (m_buffer.size() < total) return m_state;
    // Extra bytes arriving in the same chunk as the message's end also make it Invalid.
    if (m_buffer.size() > total) return m_state = State::Invalid;
    std::optional<std::vector<std::string>> paths =
        parseHandOverBody(std::string_view(m_buffer).substr(kHandOverHeaderSize));
    if (!paths) return m_state = State::Invalid;
    m_paths = std::move(*paths);
    m_buffer.clear();
    return m_state = State::Complete;
}
