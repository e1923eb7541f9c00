#pragma once

#include <string>
#include <string_view>

namespace ternvault::volume {

/// Where and as whom to log in.
struct MountUrl {
    std::string user;
    std::string password;
    /// Name or address, without brackets.
    std::string host;
    std::string share;
};

/// Reads `smb://user:password@host/share` in which nothing is percent-encoded: the share begins after the
/// last "/", the host after the last "@" before it, the password after the first ":". Throws
/// std::invalid_argument with the reason in words, also for a share that cannot be the name of a directory.
MountUrl parseMountUrl(std::string_view text);

} // namespace ternvault::volume
