#pragma once

// The HTTP client. CurlClient: one network thread drives every transfer
// through libcurl's multi interface, so a transfer waiting for the network
// holds no thread and any number run at once. GET only, http and https only (also for redirects),
// at most 10 redirects, only the cookies a request brings (each host gets
// only its own, also after a redirect), the system's certificate store, a
// connect time-out of 30 s, and a transfer that moves under 1 byte/s for 60 s
// is given up. At most 6 connections per host and 16 in all; further transfers
// wait for one. Connections kept for reuse close after 5 s without transfers.

#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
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

// Fetches addresses with GET. The program's client is CurlClient; tests hand
// the application others that fail on purpose.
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

class CurlClient final : public Client {
 public:
  // Starts the network thread.
  CurlClient();
  // Stops, unless that was done already.
  ~CurlClient() override;
  CurlClient(const CurlClient&) = delete;
  CurlClient& operator=(const CurlClient&) = delete;

  // `sink` and `done` run on the network thread; a request that cannot even
  // be started (an address that is not absolute http or https, or the client
  // has stopped) completes at once on the calling thread.
  void get(Request request, BodySink sink, Completion done) override;
  using Client::get;

  // Ends the transfers still running (each completes with a failure), then
  // the network thread. A later get completes at once with a failure.
  void stop();

 private:
  struct Transfer;
  struct MultiCleanup {
    void operator()(CURLM* multi) const noexcept { curl_multi_cleanup(multi); }
  };

  static Result<std::unique_ptr<CURLM, MultiCleanup>> new_multi();
  Result<std::unique_ptr<Transfer>> prepare(Request request, BodySink sink, Completion done);
  void run() noexcept;
  void start_pending();
  void finish_done();
  void report_waiting();
  void cancel_all();

  // Replaced only on the network thread with mutex_ held, so that get can
  // wake it from any thread.
  std::unique_ptr<CURLM, MultiCleanup> multi_;
  std::optional<Error> broken_;

  std::mutex mutex_;
  std::vector<std::unique_ptr<Transfer>> pending_;  // guarded by mutex_
  bool stopping_ = false;                           // guarded by mutex_

  std::map<CURL*, std::unique_ptr<Transfer>> running_;  // network thread only
  std::thread thread_;
};

}  // namespace hv::http
