// The entry point of the program's HTTP module: the libcurl engine, made for
// the program that loads it (services/http/module_client.h). Its name is
// kModuleEntry's.

#include <exception>
#include <string>
#include <type_traits>

#include "services/http/curl_client.h"
#include "services/http/module.h"

extern "C" __attribute__((visibility("default"))) hv::http::StoppableClient* harbovane_http_client_v1(
    std::string* why) noexcept {
  try {
    return new hv::http::CurlClient();
  } catch (const std::exception& error) {
    *why = std::string("cannot start the network thread: ") + error.what();
    return nullptr;
  }
}

static_assert(std::is_same_v<decltype(&harbovane_http_client_v1), hv::http::ModuleEntry>);
