#pragma once

// Fetching what a site says of itself: one GET at a time, http and https
// only (also for redirects, at most ten), bounded in time and in size, and
// stopped by a signal that ends the run.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "tools/new_app/staging.h"

namespace hv::tools {

struct Fetched {
  std::string url;  // after redirects
  std::string content_type;
  std::string body;
};

class Fetcher {
 public:
  Fetcher(std::string user_agent, HeldSignals& signals)
      : user_agent_(std::move(user_agent)), signals_(signals) {}

  // The body of `url`, at most `max_bytes` long; `what` names it in errors
  // ("the site", "the manifest"...).
  Result<Fetched> get(const std::string& url, std::size_t max_bytes, std::string_view what);

 private:
  std::string user_agent_;
  HeldSignals& signals_;
};

}  // namespace hv::tools
