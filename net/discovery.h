#pragma once
// Finding games beyond one broadcast domain.
//
// A broadcast to 255.255.255.255 leaves by one interface only (the default
// route's), and no router passes it on. So a host announces on every LAN it
// is on, to each interface's own broadcast address as well, and to every
// machine the player listed by address; a joining machine asks each listed
// machine directly with a GameQuery, which a host answers with what it
// would broadcast (its Announce, or the AnnounceRunning of a match with a
// slot the computer plays), sent to the asker alone. A machine of the older
// wire, which knows no GameQuery, passes it over as a type it does not know.
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

namespace QUILO {

// Each text as an IPv4 address, in order, each once. One that is not IPv4,
// cannot be resolved or names no other machine gets one line on `err` and
// is left out.
std::vector<uint32_t> ResolveHostAddresses(const std::vector<std::string>& texts, std::FILE* err);

}  // namespace QUILO
