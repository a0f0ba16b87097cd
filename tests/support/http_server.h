#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests and benchmarks: one thread
// accepts, one thread serves each connection, one request per connection.
// Paths are answered from a table; a path not in it gets 404 "not found".

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace hv::test {

struct Response {
  // How the answer ends: complete; cut off (the connection closes after half
  // of the announced body); or reset (the connection is reset after half).
  enum class Ending { Complete, CutOff, Reset };

  int status = 200;
  std::string body{};
  std::vector<std::pair<std::string, std::string>> headers{};  // besides Content-Length
  // When non-zero the body is this many bytes of pattern_byte(0), (1), ...
  // instead of `body`, produced while sending: for bodies too large to hold.
  std::uint64_t generated_size = 0;
  Ending ending = Ending::Complete;
  std::size_t piece_size = 256 * 1024;  // the body is sent in pieces of this size
  std::chrono::milliseconds pause{0};   // waited before each piece
  // When valid, the headers are sent at once and the body waits until it is ready.
  std::shared_future<void> gate{};
};

// Byte `index` of a generated body.
inline char pattern_byte(std::uint64_t index) { return static_cast<char>(index % 251); }

// A redirect to `location`.
Response redirect(std::string location);

class HttpServer {
 public:
  HttpServer();
  // Stops accepting, ends slow answers at their next piece, joins all threads.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  void route(const std::string& path, Response response);
  // http://127.0.0.1:<port><path>
  std::string url(std::string_view path) const;
  // How many requests for `path` have arrived.
  int requests(const std::string& path) const;
  // The head of the last request for `path` (request line and headers),
  // empty when none arrived.
  std::string last_head(const std::string& path) const;

 private:
  void accept_loop();
  void serve(int fd);
  void send_body(int fd, const Response& response);

  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Response, std::less<>> routes_;
  std::map<std::string, int, std::less<>> counts_;
  std::map<std::string, std::string, std::less<>> heads_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

// A port on 127.0.0.1 on which nothing listens (bound once, then released).
std::uint16_t closed_port();

}  // namespace hv::test
