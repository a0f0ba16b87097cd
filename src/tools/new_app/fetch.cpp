/*
 * Performs single HTTP downloads through libcurl. Fetcher::get creates a handle for each call and
 * blocks until the transfer ends, while two callbacks share a Transfer with it: one collects the
 * body and enforces the size limit, the other polls for signals. After the transfer the causes of
 * failure are told apart, from the most specific to the general, before the status is looked at.
 */
#include "tools/new_app/fetch.h"

#include <curl/curl.h>

#include <memory>

namespace hv::tools {
namespace {

constexpr long kMaxRedirects = 10;
constexpr long kConnectTimeoutSeconds = 10;
// Covers the whole transfer, with connecting and redirects, not each step of it.
constexpr long kTotalTimeoutSeconds = 30;

struct EasyCleanup {
  void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
};

// The state behind the callbacks' `void*`. It lives on get's stack, which is enough because
// curl_easy_perform returns only when the callbacks are done.
struct Transfer {
  std::string body;
  std::size_t max_bytes = 0;
  bool too_large = false;
  HeldSignals* signals = nullptr;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto& transfer = *static_cast<Transfer*>(user);
  const auto bytes = size * count;
  // Tested before appending, so the body never grows past the limit; a body of exactly max_bytes
  // is accepted. Returning fewer bytes than were offered makes libcurl abort the transfer.
  if (transfer.body.size() + bytes > transfer.max_bytes) {
    transfer.too_large = true;
    return 0;
  }
  transfer.body.append(data, bytes);
  return bytes;
}

// A value other than zero makes libcurl abort, which is how a signal ends a download that is still
// running.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
  return static_cast<Transfer*>(user)->signals->arrived() ? 1 : 0;
}

std::string size_text(std::size_t bytes) {
  if (bytes >= 1024 * 1024) return std::to_string(bytes / (1024 * 1024)) + " MiB";
  return std::to_string(bytes / 1024) + " KiB";
}

}  // namespace

Result<Fetched> Fetcher::get(const std::string& url, std::size_t max_bytes, std::string_view what) {
  const std::string subject = std::string(what) + " " + url;
  std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
  if (!easy) return Error{"cannot fetch " + subject + ": out of memory"};
  Transfer transfer{.body = {}, .max_bytes = max_bytes, .too_large = false, .signals = &signals_};
  char error[CURL_ERROR_SIZE] = "";
  CURL* handle = easy.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, kTotalTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, user_agent_.c_str());
  curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
  // libcurl calls the progress function only with this switched off.
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
  // Keeps libcurl from using signals for its own timeouts.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  const CURLcode done = curl_easy_perform(handle);
  // Has to come first: libcurl reports the abort as a mere write error, and only the flag knows
  // the reason.
  if (transfer.too_large) return Error{subject + " sends more than " + size_text(max_bytes)};
  if (done == CURLE_TOO_MANY_REDIRECTS) {
    return Error{subject + " redirects more than " + std::to_string(kMaxRedirects) + " times (a loop?)"};
  }
  if (done != CURLE_OK) {
    return Error{subject + " does not answer: " + (error[0] ? std::string(error) : curl_easy_strerror(done))};
  }
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  char* final_url = nullptr;
  curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &final_url);
  char* type = nullptr;
  curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &type);
  // Redirects have been followed by now, so anything outside 200 to 299 is no usable answer.
  if (status < 200 || status > 299) {
    return Error{subject + " answers with the error " + std::to_string(status)};
  }
  // The address and type belong to the handle and are copied into strings before it is cleaned up;
  // either may be null.
  return Fetched{final_url ? final_url : url, type ? type : "", std::move(transfer.body)};
}

}  // namespace hv::tools
