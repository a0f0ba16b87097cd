/*
 * Serves canned answers over real sockets. The constructor binds a port and starts the acceptor
 * thread, which gives each connection a thread running serve(). That reads the request head,
 * updates the counters and copies the matching response under mutex_, then sends without the lock,
 * so a slow answer does not block route() or other connections. The destructor sets stopping_,
 * which the accept loop, the gate wait and the sending loop check.
 */
#include "support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace hv::test {
namespace {

// Bounds how much of an endless head is kept. The size is tested before each read of up to 4096
// bytes, so the head can end slightly above it.
constexpr std::size_t kMaxRequestHead = 64 * 1024;

std::string reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    default: return "Status";
  }
}

bool send_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // send() may take just part of the data, hence the loop. MSG_NOSIGNAL turns a client that has
    // gone away into an error return; otherwise SIGPIPE could end the test process.
    ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

// The request target of a request head ("GET /path HTTP/1.1").
std::string request_path(const std::string& head) {
  // For "GET /a HTTP/1.1" the spaces are at 3 and 6, giving 6 - 3 - 1 = 2 characters from position
  // 4: "/a". A head without two spaces gives an empty path.
  auto first_space = head.find(' ');
  if (first_space == std::string::npos) return {};
  auto second_space = head.find(' ', first_space + 1);
  if (second_space == std::string::npos) return {};
  return head.substr(first_space + 1, second_space - first_space - 1);
}

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

Response redirect(std::string location) {
  Response response;
  response.status = 302;
  response.headers.emplace_back("Location", std::move(location));
  return response;
}

HttpServer::HttpServer() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  // Port 0 lets the kernel pick a free port; getsockname() then writes the chosen number back into
  // `address`.
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listen_fd_, 128) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listen_fd_);
    throw std::runtime_error(std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno));
  }
  port_ = ntohs(address.sin_port);
  // Started last, because the loop needs the listening socket.
  acceptor_ = std::thread([this] { accept_loop(); });
}

HttpServer::~HttpServer() {
  // Set before the shutdown, so that when accept4() wakes with an error the loop sees the flag and
  // returns instead of retrying.
  stopping_ = true;
  ::shutdown(listen_fd_, SHUT_RDWR);
  // After this join nothing adds to connections_, so the loop below needs no lock. The descriptor
  // is closed only once the acceptor has stopped using it.
  acceptor_.join();
  ::close(listen_fd_);
  for (auto& connection : connections_) connection.join();
}

// The key is compared with the request target exactly as sent, query string included: a request
// for "/a?x=1" does not match the route "/a". Routing a path again replaces its answer.
void HttpServer::route(const std::string& path, Response response) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(response);
}

std::string HttpServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

int HttpServer::requests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto found = counts_.find(path);
  return found == counts_.end() ? 0 : found->second;
}

std::string HttpServer::last_head(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto found = heads_.find(path);
  return found == heads_.end() ? std::string() : found->second;
}

void HttpServer::accept_loop() {
  for (;;) {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (stopping_) return;
      continue;
    }
    // A client that never finishes its request must not hold the server.
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::lock_guard lock(mutex_);
    // Finished threads stay in the list until the destructor joins them.
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

void HttpServer::serve(int fd) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestHead) {
    ssize_t received = ::recv(fd, buffer, sizeof buffer, 0);
    // The client closed, failed or hit the receive timeout before completing its head. The request
    // is dropped uncounted and without an answer.
    if (received <= 0) {
      ::close(fd);
      return;
    }
    head.append(buffer, static_cast<std::size_t>(received));
  }
  std::string path = request_path(head);
  Response response;
  {
    std::lock_guard lock(mutex_);
    // Counted before anything is sent, so a client that has its answer also finds its request in
    // requests().
    ++counts_[path];
    // The + 2 keeps the line break ending the last header line and drops the blank line and
    // whatever follows.
    heads_[path] = head.substr(0, head.find("\r\n\r\n") + 2);
    auto found = routes_.find(path);
    if (found != routes_.end()) {
      // A copy, so that a later route() cannot change an answer while it is being sent.
      response = found->second;
    } else {
      response.status = 404;
      response.body = "not found";
    }
  }
  // The full length is announced even when the ending cuts the body short; that mismatch is how
  // the client can tell.
  std::uint64_t length = response.generated_size != 0 ? response.generated_size : response.body.size();
  std::string reply_head = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) +
                           "\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n";
  for (const auto& [name, value] : response.headers) reply_head += name + ": " + value + "\r\n";
  reply_head += "\r\n";
  if (send_all(fd, reply_head.data(), reply_head.size())) send_body(fd, response);
  ::close(fd);
}

void HttpServer::send_body(int fd, const Response& response) {
  if (response.gate.valid()) {
    // Waits in short steps rather than blocking, so that a gate which never opens cannot hang the
    // destructor.
    while (response.gate.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
      if (stopping_) return;
    }
  }
  std::uint64_t length = response.generated_size != 0 ? response.generated_size : response.body.size();
  // The half is rounded down: of a 5 byte body 2 bytes are sent.
  std::uint64_t end = response.ending == Response::Ending::Complete ? length : length / 2;
  // A generated body is sent from a repeating buffer: byte k of it is
  // pattern_byte(k), so any offset starts at offset % 251 into it.
  std::string pattern;
  if (response.generated_size != 0) {
    // A piece can start up to 250 bytes into the pattern, so 251 extra bytes keep its end inside.
    // With the default piece size the second piece starts at 262144 % 251 = 100.
    pattern.resize(response.piece_size + 251);
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = pattern_byte(i);
  }
  // piece_size must not be 0, or offset would never advance.
  for (std::uint64_t offset = 0; offset < end && !stopping_;) {
    if (response.pause.count() > 0) std::this_thread::sleep_for(response.pause);
    auto size = static_cast<std::size_t>(std::min<std::uint64_t>(response.piece_size, end - offset));
    const char* data =
        response.generated_size != 0 ? pattern.data() + offset % 251 : response.body.data() + offset;
    if (!send_all(fd, data, size)) return;
    offset += size;
  }
  if (response.ending == Response::Ending::Reset) {
    // A zero linger time makes close() reset the connection.
    linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  }
}

// Binding to port 0 yields a free port number, which is read back before the socket is closed. The
// socket never listens.
std::uint16_t closed_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace hv::test
