#pragma once

// The program's HTTP client: one network thread drives every transfer through
// libcurl's multi interface, so a transfer waiting for the network holds no
// thread and any number run at once. GET only, http and https only (also for
// redirects), at most 10 redirects, only the cookies a request brings (each
// host gets only its own, also after a redirect), the system's certificate
// store, a connect time-out of 30 s, and a transfer that moves under 1 byte/s
// for 60 s is given up. At most 6 connections per host and 16 in all; further
// transfers wait for one. Connections kept for reuse close after 5 s without
// transfers. While nothing runs, the network thread sleeps until a request
// comes.

#include <memory>

#include "services/http/client.h"

namespace hv::http {

class CurlClient final : public StoppableClient {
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
  void stop() override;

 private:
  // libcurl's handles and the network thread, kept out of this header so
  // that only the client's own file sees libcurl.
  class Engine;
  std::unique_ptr<Engine> engine_;
};

}  // namespace hv::http
