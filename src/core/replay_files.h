#pragma once
// The names of the replay files the game keeps in its replays folder that more than one
// folder reads or writes.

#include <string>
#include <string_view>

namespace torvex {

/// The challenge record holder's lap, as the challenge screen fetched it to race against:
/// `folder`/record-ID.replay, ID being `challengeId` with every byte but ASCII letters, digits,
/// '-' and '_' written %XX, so that no id names another folder or another id's file.
inline std::string ChallengeGhostFile(const std::string& folder, std::string_view challengeId) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string name;
    for (char c : challengeId) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                           byte == '-' || byte == '_';
        if (plain) {
            name += c;
        } else {
            name += '%';
            name += kHex[byte >> 4];
            name += kHex[byte & 15];
        }
    }
    return folder + "/record-" + name + ".replay";
}

}  // namespace torvex
