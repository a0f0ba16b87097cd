#pragma once

// The program's own content origin, lumo://localhost/: the files of dist/
// compiled into the program.

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace hv::shell::gtk {

inline constexpr const char* kContentScheme = "lumo";

// Serves the content origin in every web view of `context`.
void register_content_scheme(WebKitWebContext* context);

// A window's start address resolved against the content origin (the shell's
// kOwnOrigin) by URI reference resolution: absolute addresses stay as they
// are, relative ones name the program's own files. The build step that
// writes the desktop files resolves it the same way.
Result<std::string> resolve_content_address(const std::string& address);

// The embedded file's name for a request path ("/", "/a/b.css"), or none when
// the path leaves the served tree.
std::optional<std::string> content_file_name(std::string_view path);

// The MIME type served for a file name, by its extension.
std::string_view content_mime_type(std::string_view name);

}  // namespace hv::shell::gtk
