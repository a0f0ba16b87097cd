#pragma once

// The HTTP client's interface: what a request is and how its body, progress
// and outcome come back. The program's client is ModuleClient
// (services/http/module_client.h), which loads the libcurl engine, CurlClient
// (services/http/curl_client.h), at the first request; tests hand the
// application others that fail on purpose.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/cookie.h"
#include "base/result.h"

namespace hv::http {

// Receives the response body piece by piece as it arrives, on the network
// thread. An error ends the transfer and becomes its failure.
using BodySink = std::function<Result<void>(std::string_view piece)>;

// Called once when a transfer has ended: with the final response's status, or
// with the description of what failed. The response status is a success: a
// 404 with its page is a complete transfer.
using Completion = std::function<void(Result<long> status)>;

// Reports a transfer's progress on the network thread, at least about once a
// second: bytes of the body so far, and its whole size when announced.
// Returning false ends the transfer as cancelled.
using Progress = std::function<bool(std::uint64_t received, std::optional<std::uint64_t> total)>;

struct Request {
  std::string url;
  std::string user_agent{};  // none when empty
  // The cookies the client may send; each is sent only where a browser would
  // send it, so a redirect to another host gets only that host's.
  std::vector<Cookie> cookies{};
  Progress progress{};  // none when empty
};

// Fetches addresses with GET.
class Client {
 public:
  virtual ~Client() = default;

  // Starts a GET of `url`. Callable from any thread, returns at once. `sink`
  // and `done` may run on another thread; when the request cannot even be
  // started, `done` runs at once on the calling thread.
  virtual void get(Request request, BodySink sink, Completion done) = 0;

  // A GET of `url` with nothing added.
  void get(const std::string& url, BodySink sink, Completion done) {
    get(Request{.url = url}, std::move(sink), std::move(done));
  }
};

// A client that the program stops as it quits.
class StoppableClient : public Client {
 public:
  // Ends the transfers still running (each completes with a failure); a
  // later get completes at once with a failure.
  virtual void stop() = 0;
};

}  // namespace hv::http
