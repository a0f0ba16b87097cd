#include "services/http/curl_client.h"

#include <curl/curl.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/callback_guard.h"
#include "base/utf8.h"

namespace hv::http {
namespace {

constexpr long kMaxRedirects = 10;
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kLowSpeedBytesPerSecond = 1;
constexpr long kLowSpeedSeconds = 60;
constexpr long kReceiveBufferBytes = 256 * 1024;
// How often a running transfer is looked at when nothing arrives, so that
// its progress is reported about once a second.
constexpr int kBusyPollMilliseconds = 1000;
// How often a transfer libcurl has not reported on is asked for its progress.
constexpr auto kWaitingReportInterval = std::chrono::milliseconds(500);
// As browsers do: more transfers wait for a connection instead of opening
// sockets (and the files they fill) without bound.
constexpr long kMaxConnectionsPerHost = 6;
constexpr long kMaxConnections = 16;
// A connection kept for reuse is closed once nothing has run for this long.
constexpr auto kIdleConnectionLifetime = std::chrono::seconds(5);

struct MultiCleanup {
  void operator()(CURLM* multi) const noexcept { curl_multi_cleanup(multi); }
};
struct EasyCleanup {
  void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
};
struct UrlCleanup {
  void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The scheme of an absolute address, in lower case; none when `url` does not
// begin with one.
std::optional<std::string> url_scheme(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_ascii_letter(url[0])) return std::nullopt;
  std::string scheme;
  for (char c : url.substr(0, colon)) {
    bool allowed = is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!allowed) return std::nullopt;
    scheme += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return scheme;
}

// Only absolute http and https addresses are fetched; libcurl would otherwise
// guess a scheme for an address without one.
Result<void> check_url(const std::string& url) {
  auto scheme = url_scheme(url);
  if (!scheme) return Error{"Cannot fetch " + abbreviate(url) + ": not an absolute address"};
  if (*scheme != "http" && *scheme != "https") {
    return Error{"Refusing to fetch " + abbreviate(url) + ": only http and https addresses are fetched"};
  }
  std::unique_ptr<CURLU, UrlCleanup> parsed(curl_url());
  if (!parsed) return Error{"Cannot parse the address " + abbreviate(url) + ": out of memory"};
  if (CURLUcode code = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0); code != CURLUE_OK) {
    return Error{"Cannot parse the address " + abbreviate(url) + ": " + curl_url_strerror(code)};
  }
  return {};
}

// `cookie` as a line of the cookie-file format libcurl reads; none when a
// field holds a character that would break the line.
std::optional<std::string> cookie_line(const Cookie& cookie) {
  for (const std::string* field : {&cookie.domain, &cookie.path, &cookie.name, &cookie.value}) {
    if (field->find_first_of("\t\r\n") != std::string::npos) return std::nullopt;
  }
  const bool subdomains = !cookie.domain.empty() && cookie.domain.front() == '.';
  return cookie.domain + '\t' + (subdomains ? "TRUE" : "FALSE") + '\t' +
         (cookie.path.empty() ? "/" : cookie.path) + '\t' + (cookie.secure ? "TRUE" : "FALSE") + '\t' +
         std::to_string(cookie.expires) + '\t' + cookie.name + '\t' + cookie.value;
}

// Hands a transfer its outcome. An exception from the completion must not
// reach libcurl's loop; it is reported and the loop goes on.
void complete(const Completion& done, Result<long> outcome) noexcept {
  guard_callback("a request's completion", [&] { done(std::move(outcome)); });
}

struct Transfer {
  std::unique_ptr<CURL, EasyCleanup> easy;
  BodySink sink;
  Completion done;
  Progress progress;
  bool cancelled = false;
  std::uint64_t received = 0;
  std::optional<std::uint64_t> total;
  std::chrono::steady_clock::time_point last_report = std::chrono::steady_clock::now();
  std::optional<Error> sink_error;
  char error_buffer[CURL_ERROR_SIZE] = {};

  static std::size_t write_cb(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto* transfer = static_cast<Transfer*>(user);
    try {
      if (auto written = transfer->sink(std::string_view(data, size * count)); !written) {
        transfer->sink_error = written.error();
        return 0;
      }
    } catch (const std::exception& error) {
      transfer->sink_error = Error{std::string("Cannot take the response body: ") + error.what()};
      return 0;
    }
    return size * count;
  }

  static int progress_cb(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) noexcept {
    auto* transfer = static_cast<Transfer*>(user);
    if (total > 0) transfer->total = static_cast<std::uint64_t>(total);
    transfer->received = static_cast<std::uint64_t>(now);
    return transfer->report() ? 0 : 1;
  }

  // Reports the progress so far; false when the transfer is to end.
  bool report() noexcept {
    last_report = std::chrono::steady_clock::now();
    try {
      if (progress(received, total)) return true;
    } catch (const std::exception& error) {
      sink_error = Error{std::string("Cannot report the progress: ") + error.what()};
      return false;
    }
    cancelled = true;
    return false;
  }

  // The outcome of a transfer that libcurl reports as done with `code`.
  Result<long> outcome(CURLcode code) const {
    if (sink_error) return *sink_error;
    if (cancelled) return Error{"The transfer was cancelled"};
    if (code != CURLE_OK) return Error{error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code)};
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    return status;
  }
};

}  // namespace

class CurlClient::Engine {
 public:
  // Starts the network thread.
  Engine();
  ~Engine() { stop(); }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void get(Request request, BodySink sink, Completion done);
  void stop();

 private:
  static Result<std::unique_ptr<CURLM, MultiCleanup>> new_multi();
  Result<std::unique_ptr<Transfer>> prepare(Request request, BodySink sink, Completion done);
  void run() noexcept;
  // How long the network thread may sleep when nothing arrives.
  int poll_milliseconds(bool connections_kept, std::chrono::steady_clock::time_point last_busy) const;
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

CurlClient::CurlClient() : engine_(std::make_unique<Engine>()) {}

CurlClient::~CurlClient() = default;

void CurlClient::get(Request request, BodySink sink, Completion done) {
  engine_->get(std::move(request), std::move(sink), std::move(done));
}

void CurlClient::stop() { engine_->stop(); }

CurlClient::Engine::Engine() {
  // Thread-safe in this libcurl; later calls only count references.
  if (CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    broken_ = Error{std::string("Cannot start libcurl: ") + curl_easy_strerror(code)};
    return;
  }
  if (auto created = new_multi(); created) {
    multi_ = std::move(created.value());
  } else {
    broken_ = created.error();
    return;
  }
  thread_ = std::thread([this] { run(); });
}

Result<std::unique_ptr<CURLM, MultiCleanup>> CurlClient::Engine::new_multi() {
  std::unique_ptr<CURLM, MultiCleanup> multi(curl_multi_init());
  if (!multi) return Error{"Cannot start libcurl: no multi handle"};
  CURLMcode code = CURLM_OK;
  auto set = [&](CURLMoption option, long value) {
    if (code == CURLM_OK) code = curl_multi_setopt(multi.get(), option, value);
  };
  set(CURLMOPT_MAX_HOST_CONNECTIONS, kMaxConnectionsPerHost);
  set(CURLMOPT_MAX_TOTAL_CONNECTIONS, kMaxConnections);
  set(CURLMOPT_MAXCONNECTS, kMaxConnections);
  if (code != CURLM_OK) return Error{std::string("Cannot set up libcurl: ") + curl_multi_strerror(code)};
  return multi;
}

void CurlClient::Engine::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    curl_multi_wakeup(multi_.get());
  }
  thread_.join();
}

Result<std::unique_ptr<Transfer>> CurlClient::Engine::prepare(Request request, BodySink sink,
                                                              Completion done) {
  const std::string& url = request.url;
  if (broken_) return *broken_;
  if (auto checked = check_url(url); !checked) return checked.error();

  auto transfer = std::make_unique<Transfer>();
  transfer->easy.reset(curl_easy_init());
  if (!transfer->easy) return Error{"Cannot create a request for " + abbreviate(url) + ": out of memory"};
  transfer->sink = std::move(sink);
  transfer->done = std::move(done);
  transfer->progress = std::move(request.progress);

  CURL* easy = transfer->easy.get();
  CURLcode code = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (code == CURLE_OK) code = curl_easy_setopt(easy, option, value);
  };
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_HTTPGET, 1L);
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, kMaxRedirects);
  set(CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  set(CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
  set(CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  set(CURLOPT_ERRORBUFFER, transfer->error_buffer);
  set(CURLOPT_WRITEFUNCTION, &Transfer::write_cb);
  set(CURLOPT_WRITEDATA, transfer.get());
  if (!request.user_agent.empty()) set(CURLOPT_USERAGENT, request.user_agent.c_str());
  if (transfer->progress) {
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &Transfer::progress_cb);
    set(CURLOPT_XFERINFODATA, transfer.get());
  }
  if (!request.cookies.empty()) {
    // libcurl's own cookie engine decides, for every hop, which cookies match.
    set(CURLOPT_COOKIEFILE, "");
    for (const auto& cookie : request.cookies) {
      if (auto line = cookie_line(cookie)) set(CURLOPT_COOKIELIST, line->c_str());
    }
  }
  if (code != CURLE_OK) {
    return Error{"Cannot set up the request for " + abbreviate(url) + ": " + curl_easy_strerror(code)};
  }
  return transfer;
}

void CurlClient::Engine::get(Request request, BodySink sink, Completion done) {
  auto transfer = prepare(std::move(request), std::move(sink), done);
  if (!transfer) {
    done(transfer.error());
    return;
  }
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      pending_.push_back(std::move(transfer.value()));
      curl_multi_wakeup(multi_.get());
      return;
    }
  }
  done(Error{"The request was cancelled: the HTTP client stopped"});
}

void CurlClient::Engine::run() noexcept {
  // Named for thread listings (top -H, bench/idle.py).
  pthread_setname_np(pthread_self(), "http");
  auto last_busy = std::chrono::steady_clock::now();
  bool connections_kept = false;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      // libcurl closes the connections it keeps only when a later transfer
      // looks for one; a fresh multi handle closes them all now.
      if (connections_kept && running_.empty() && pending_.empty() &&
          std::chrono::steady_clock::now() - last_busy >= kIdleConnectionLifetime) {
        if (auto fresh = new_multi(); fresh) {
          multi_ = std::move(fresh.value());
          connections_kept = false;
        }
      }
    }
    start_pending();
    if (!running_.empty()) {
      last_busy = std::chrono::steady_clock::now();
      connections_kept = true;
    }
    int still_running = 0;
    curl_multi_perform(multi_.get(), &still_running);
    finish_done();
    report_waiting();
    curl_multi_poll(multi_.get(), nullptr, 0, poll_milliseconds(connections_kept, last_busy), nullptr);
  }
  cancel_all();
}

int CurlClient::Engine::poll_milliseconds(bool connections_kept,
                                          std::chrono::steady_clock::time_point last_busy) const {
  if (!running_.empty()) return kBusyPollMilliseconds;
  // Idle: a get or stop wakes the thread, so it sleeps until the kept
  // connections are due to close, or for good.
  if (!connections_kept) return INT_MAX;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(last_busy + kIdleConnectionLifetime -
                                                                 std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 1));
}

void CurlClient::Engine::start_pending() {
  std::vector<std::unique_ptr<Transfer>> incoming;
  {
    std::lock_guard lock(mutex_);
    incoming.swap(pending_);
  }
  for (auto& transfer : incoming) {
    CURL* easy = transfer->easy.get();
    if (CURLMcode code = curl_multi_add_handle(multi_.get(), easy); code != CURLM_OK) {
      complete(transfer->done, Error{std::string("Cannot start the request: ") + curl_multi_strerror(code)});
      continue;
    }
    running_.emplace(easy, std::move(transfer));
  }
}

void CurlClient::Engine::finish_done() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    auto node = running_.extract(message->easy_handle);
    if (node.empty()) continue;
    CURLcode code = message->data.result;
    curl_multi_remove_handle(multi_.get(), node.key());
    // `message` is invalid after the removal; only `code` is used from here on.
    auto& transfer = *node.mapped();
    complete(transfer.done, transfer.outcome(code));
  }
}

// libcurl reports nothing of a transfer still waiting for a connection: it
// is asked here, so that a transfer cancelled meanwhile ends now rather than
// once a connection frees up.
void CurlClient::Engine::report_waiting() {
  const auto due = std::chrono::steady_clock::now() - kWaitingReportInterval;
  for (auto entry = running_.begin(); entry != running_.end();) {
    auto& transfer = *entry->second;
    if (!transfer.progress || transfer.last_report > due || transfer.report()) {
      ++entry;
      continue;
    }
    curl_multi_remove_handle(multi_.get(), entry->first);
    auto ended = std::move(entry->second);
    entry = running_.erase(entry);
    complete(ended->done, ended->outcome(CURLE_ABORTED_BY_CALLBACK));
  }
}

void CurlClient::Engine::cancel_all() {
  std::vector<std::unique_ptr<Transfer>> ended;
  {
    std::lock_guard lock(mutex_);
    ended.swap(pending_);
  }
  for (auto& [easy, transfer] : running_) {
    curl_multi_remove_handle(multi_.get(), easy);
    ended.push_back(std::move(transfer));
  }
  running_.clear();
  for (auto& transfer : ended) {
    complete(transfer->done, Error{"The request was cancelled: the HTTP client stopped"});
  }
}

}  // namespace hv::http
