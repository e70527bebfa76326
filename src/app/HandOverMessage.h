#pragma once
// The message a second start sends to the running instance: its argument list as absolute paths.
// Bytes are kept exactly (UTF-8 expected, other bytes pass unchanged).
//
// Layout, all numbers unsigned 32-bit little-endian:
//   "QLHO"                      magic
//   body length                 bytes that follow this field
//   count                       number of paths
//   count x (length, bytes)     each path
// The receiver answers one byte, kHandOverAck, once it has taken the list.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kHandOverMagic = "QLHO";
inline constexpr char kHandOverAck = '\x06';
// Largest body accepted: far more than any command line, small enough to refuse a flood.
inline constexpr std::uint32_t kHandOverMaxBody = 4u * 1024 * 1024;
inline constexpr std::size_t kHandOverHeaderSize = 8;

// The arguments made absolute against the sender's working folder, so the running instance,
// whose working folder differs, finds the same folders. Absolute arguments pass unchanged;
// a relative one becomes workingFolder + "/" + argument with leading "./" pieces dropped ("."
// alone gives the working folder). Empty arguments are dropped, and so are relative ones when
// the working folder is unknown ("" or not absolute).
std::vector<std::string> absoluteArguments(const std::vector<std::string>& arguments,
                                           const std::string& workingFolder);

// The whole message. Paths that would push the body past kHandOverMaxBody are left off (the
// ones before them are sent).
std::string encodeHandOver(const std::vector<std::string>& paths);

// The body's paths, or nullopt when the body is not a valid one: counts and lengths that do not
// add up, bytes left over, a path that is empty, not absolute or holds a NUL.
std::optional<std::vector<std::string>> parseHandOverBody(std::string_view body);

// Takes a message in pieces as they arrive on the socket.
class HandOverReader {
public:
    enum class State { NeedMore, Complete, Invalid };

    // Adds received bytes. Invalid as soon as the header is wrong, the body is too long, bytes
    // arrive past the message's end, or the completed body does not parse; it stays Invalid.
    State feed(std::string_view bytes);
    State state() const { return m_state; }
    // The paths once Complete.
    const std::vector<std::string>& paths() const { return m_paths; }

private:
    State m_state = State::NeedMore;
    std::string m_buffer;
    std::optional<std::uint32_t> m_bodyLength;
    std::vector<std::string> m_paths;
};
