/*
 * Decodes the two JSON configuration documents into LumoConfig and ShellSettings. Each record is
 * described by a table of key names and readers; a key's reader stores the value straight into the
 * output struct or descends into a nested record. The helpers return nothing and check for no
 * failure: errors stay with the Reader, and json::decode turns the outcome into a Result.
 */
#include "app/config.h"

#include "base/json/reader.h"
#include "base/json/record.h"

namespace hv {
namespace {

using json::Reader;

// These two have the signature that read_platform_specific expects, so that they can be passed to
// it as function pointers.
void read_string(Reader& reader, std::string& out) { out = reader.read_string(); }
void read_bool(Reader& reader, bool& out) { out = reader.read_bool(); }

// Appends to `out` without clearing it, so `out` must start empty, as the default-constructed
// vectors of the config structs do.
void read_strings(Reader& reader, std::vector<std::string>& out) {
  json::read_array(reader, [&](Reader& r) { out.push_back(r.read_string()); });
}

// Reads all three platforms with the same `read`, though current() returns only the linux member:
// a missing or mistyped macos value still fails the whole document. T is deduced from `read` too,
// so it must be a function pointer; a lambda would not match.
template <class T>
void read_platform_specific(Reader& reader, PlatformSpecific<T>& out, void (*read)(Reader&, T&)) {
  json::read_record(reader, "struct PlatformSpecific",
                    {{"macos", [&](Reader& r) { read(r, out.macos); }},
                     {"linux", [&](Reader& r) { read(r, out.linux); }},
                     {"windows", [&](Reader& r) { read(r, out.windows); }}});
}

void read_window(Reader& reader, WindowConfig& out) {
  json::read_record(reader, "struct WindowConfig",
                    {{"url", [&](Reader& r) { out.url = r.read_string(); }},
                     {"transparent", [&](Reader& r) { out.transparent = r.read_bool(); }},
                     {"fullscreen", [&](Reader& r) { out.fullscreen = r.read_bool(); }},
                     {"width", [&](Reader& r) { out.width = r.read_f64(); }},
                     {"height", [&](Reader& r) { out.height = r.read_f64(); }},
                     {"resizable", [&](Reader& r) { out.resizable = r.read_bool(); }},
                     {"url_type", [&](Reader& r) { out.url_type = r.read_string(); }}});
}

void read_lumo_config(Reader& reader, LumoConfig& out) {
  json::read_record(
      reader, "struct LumoConfig",
      {{"windows",
        [&](Reader& r) {
          // The entry is added first and then filled in place. The reference from emplace_back
          // would dangle if the vector grew, but read_window finishes before the next element is
          // added.
          json::read_array(r, [&](Reader& w) { read_window(w, out.windows.emplace_back()); });
        }},
       {"user_agent", [&](Reader& r) { read_platform_specific(r, out.user_agent, read_string); }},
       {"menu", [&](Reader& r) { read_platform_specific(r, out.menu, read_bool); }},
       {"system_tray", [&](Reader& r) { read_platform_specific(r, out.system_tray, read_bool); }}});
}

void read_remote_access_rule(Reader& reader, RemoteAccessRule& out) {
  json::read_record(reader, "struct RemoteDomainAccessScope",
                    {{"scheme", [&](Reader& r) { out.scheme = r.read_string(); }},
                     {"domain", [&](Reader& r) { out.domain = r.read_string(); }},
                     {"windows", [&](Reader& r) { read_strings(r, out.windows); }},
                     {"enablePageBridge", [&](Reader& r) { out.enable_page_bridge = r.read_bool(); }}});
}

// The settings the shell acts on, at their places in the document. Settings
// that this shell has no use for (the build commands, the content security
// policy, the updater, the bundle's icon list) are skipped like unknown keys.
void read_shell_settings(Reader& reader, ShellSettings& out) {
  // The readers are built from the inside out, since the table of `shell` and the last call name
  // the earlier ones. They write into the one `out` at whatever depth they run, which flattens the
  // nested document: shell.allowlist.fs.scope, for example, ends up in file_scope.
  auto package = [&](Reader& r) {
    // The false marks productName as optional; when the key is absent, product_name stays unset
    // and the command line falls back to the program's name.
    json::read_record(r, "struct PackageConfig",
                      {{"productName", [&](Reader& p) { out.product_name = p.read_string(); }, false},
                       {"version", [&](Reader& p) { out.version = p.read_string(); }}});
  };
  auto build = [&](Reader& r) {
    json::read_record(r, "struct BuildConfig",
                      {{"distDir", [&](Reader& b) { out.frontend_dist = b.read_string(); }}});
  };
  auto bundle = [&](Reader& r) {
    json::read_record(r, "struct BundleConfig",
                      {{"identifier", [&](Reader& b) { out.identifier = b.read_string(); }}});
  };
  auto security = [&](Reader& r) {
    json::read_record(r, "struct SecurityConfig", {{"remoteDomainAccess", [&](Reader& s) {
                                                      json::read_array(s, [&](Reader& e) {
                                                        read_remote_access_rule(
                                                            e, out.remote_access.emplace_back());
                                                      });
                                                    }}});
  };
  auto allowlist = [&](Reader& r) {
    json::read_record(r, "struct AllowlistConfig",
                      {{"fs", [&](Reader& a) {
                          json::read_record(a, "struct FsAllowlistConfig",
                                            {{"scope", [&](Reader& f) { read_strings(f, out.file_scope); }}});
                        }}});
  };
  auto system_tray = [&](Reader& r) {
    json::read_record(r, "struct SystemTrayConfig",
                      {{"iconPath", [&](Reader& t) { out.tray_icon = t.read_string(); }}});
  };
  auto shell = [&](Reader& r) {
    json::read_record(r, "struct ShellConfig",
                      {{"bundle", bundle},
                       {"security", security},
                       {"allowlist", allowlist},
                       {"systemTray", system_tray},
                       {"withGlobalPageBridge", [&](Reader& s) { out.global_page_bridge = s.read_bool(); }}});
  };
  json::read_record(reader, "struct Config", {{"package", package}, {"build", build}, {"shell", shell}});
}

}  // namespace

Result<LumoConfig> parse_lumo_config(std::string_view json) {
  return json::decode<LumoConfig>(json, read_lumo_config);
}

Result<ShellSettings> parse_shell_settings(std::string_view json) {
  return json::decode<ShellSettings>(json, read_shell_settings);
}

}  // namespace hv
