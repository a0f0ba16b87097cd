/*
 * Answers requests for the program's own scheme from files embedded in the program. A request goes
 * from serve_cb to serve, which checks the host, has content_file_name turn the path into a file
 * name, looks that up and passes the bytes to finish with a type chosen by extension. Whatever
 * fails on the way ends in the same 404. No state is kept between requests.
 */
#include "shell_gtk/web/content_scheme.h"

#include <array>
#include <utility>

#include "base/callback_guard.h"
#include "base/embedded.h"
#include "shell/bridge_access.h"
#include "shell_gtk/gobject_ptr.h"

HV_DECLARE_EMBEDDED_FILES(hv::dist)

namespace hv::shell::gtk {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kMimeTypes{{
    {".html", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".json", "application/json"},
    {".txt", "text/plain; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".ico", "image/x-icon"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".wasm", "application/wasm"},
}};

void finish(WebKitURISchemeRequest* request, std::string_view body, int status, std::string_view mime_type) {
  // Embedded data lives as long as the program, so the stream need not copy it.
  GObjectPtr<GInputStream> stream(
      g_memory_input_stream_new_from_data(body.data(), static_cast<gssize>(body.size()), nullptr));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body.size())));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  // A string_view need not end in NUL, which the C calls below require.
  std::string type(mime_type);
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  // As headers too, so that the page's fetch() sees the type like any server's.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", type.c_str());
  // The response takes ownership of the headers, so they are not released here.
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve(WebKitURISchemeRequest* request) {
  static constexpr std::string_view kNotFound = "Not found";
  // ENCODED keeps the path's percent escapes, so content_file_name decodes them exactly once:
  // "/a%2520b.css" names "a%20b.css", not "a b.css".
  g_autoptr(GUri) uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  std::optional<std::string> name;
  if (uri && g_strcmp0(g_uri_get_host(uri), "localhost") == 0) name = content_file_name(g_uri_get_path(uri));
  std::optional<std::string_view> data;
  if (name) data = dist::embedded_file(*name);
  if (!data) {
    finish(request, kNotFound, 404, "text/plain; charset=utf-8");
    return;
  }
  finish(request, *data, 200, content_mime_type(*name));
}

void serve_cb(WebKitURISchemeRequest* request, gpointer) {
  guard_callback("serving the program's own content", [&] { serve(request); });
}

}  // namespace

Result<std::string> resolve_content_address(const std::string& address) {
  // The trailing slash gives the base a root path: "a/b.html" becomes the origin followed by
  // "/a/b.html".
  const std::string origin = std::string(kOwnOrigin) + "/";
  g_autoptr(GError) error = nullptr;
  g_autofree char* resolved =
      g_uri_resolve_relative(origin.c_str(), address.c_str(), G_URI_FLAGS_NONE, &error);
  if (!resolved) return Error{"cannot resolve the address \"" + address + "\": " + error->message};
  return std::string(resolved);
}

// Decodes before checking, so "/%2e%2e/x" is refused just as "/../x" is. Malformed escapes and an
// escaped NUL make the decoding fail and give none. Leading slashes are dropped and a folder means
// its index: "/" gives "index.html", "/docs/" gives "docs/index.html".
std::optional<std::string> content_file_name(std::string_view path) {
  g_autofree char* decoded = g_uri_unescape_string(std::string(path).c_str(), nullptr);
  if (!decoded) return std::nullopt;
  std::string name(decoded);
  while (!name.empty() && name.front() == '/') name.erase(0, 1);
  if (name.empty() || name.back() == '/') name += "index.html";
  std::string_view rest = name;
  while (!rest.empty()) {
    auto slash = rest.find('/');
    auto segment = rest.substr(0, slash);
    // An empty segment is refused too, so "/a//b.css" gives none; names are never normalized.
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
  }
  return name;
}

std::string_view content_mime_type(std::string_view name) {
  for (const auto& [extension, type] : kMimeTypes) {
    // The name must be longer than the extension: "app.js" matches, a file called just ".js" falls
    // through to the generic type. The comparison is case-sensitive.
    if (name.size() > extension.size() && name.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

void register_content_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kContentScheme, serve_cb, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure, so pages of the own origin get secure-context features; CORS-enabled
  // so they may fetch their own files.
  webkit_security_manager_register_uri_scheme_as_secure(security, kContentScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kContentScheme);
}

}  // namespace hv::shell::gtk
