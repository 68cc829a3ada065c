#pragma once
// Every address of an outside web service is built here, so one switch can
// point them all at the local stand-in server (tools/sim-web).
//
// QUORVEX_SIM_WEB, read once, names the stand-in, e.g. http://127.0.0.1:18090.
// While it is in force "https://<host><path>" becomes "<stand-in>/<host><path>".
// Only a plain-http loopback address is accepted, so the switch can never send
// the program's traffic unencrypted to another machine.
#include <string>
#include <string_view>

namespace quorvex::util {

// The address to use for an https URL of an outside service. Anything that is
// not an https URL (user-entered http addresses, other schemes) comes back as given.
std::string outsideUrl(std::string_view httpsUrl);

// The same for a host and a path beginning with "/" (or empty).
std::string outsideUrl(std::string_view host, std::string_view path);

// The stand-in's base in force, without a trailing "/"; empty when none.
std::string simWebBase();

// The accepted form of a QUORVEX_SIM_WEB value: the base without a trailing
// "/", or empty when the value is not a loopback http address with a port.
std::string parseSimWebBase(std::string_view value);

// True for "host:port" with a loopback host (127.x, localhost, [::1]) and a
// port from 1 to 65535: the only form a stand-in switch accepts.
bool isLoopbackHostPort(std::string_view hostPort);

// The built-in pool's stratum address: host:3433, or the local stand-in pool
// named by QUORVEX_SIM_POOL (a loopback host:port, read once) when that is set.
const std::string& builtinPoolUrl();

// The accepted form of a QUORVEX_SIM_POOL value: trimmed loopback host:port, else empty.
std::string parseSimPoolAddress(std::string_view value);

// Tests point the program at a stand-in started on a free port (an empty base
// turns the switch off); this takes the place of the environment value.
void setSimWebBaseForTesting(std::string_view base);

}  // namespace quorvex::util
