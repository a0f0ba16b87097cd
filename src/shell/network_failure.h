#pragma once

// Why a page's site could not be reached: failures of the network on the way
// to it. What the site itself answers, an HTTP error status included, is a
// page and no such failure.

#include <string>

namespace hv::shell {

enum class NetworkFailureKind {
  Refused,              // nothing listens at the site's address
  NoRoute,              // the network cannot reach it (down, or not joined yet)
  NameNotResolved,      // its name is unknown to the name service
  TimedOut,             // it did not answer in time
  SecureConnectionCut,  // the TLS handshake ended before it was done
};

struct NetworkFailure {
  NetworkFailureKind kind = NetworkFailureKind::Refused;
  std::string host;  // as the page's address names it, with the port it gives
};

}  // namespace hv::shell
