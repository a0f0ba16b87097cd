#include "util.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "embedded.h"
#include "fatal.h"
#include "utf8.h"

namespace hv {

void fatal(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::exit(EXIT_FAILURE);
}

std::pair<LumoConfig, ShellSettings> get_lumo_config() {
  return get_lumo_config(config_files::embedded_file("lumo.json").value_or(""),
                         config_files::embedded_file("shell.json").value_or(""));
}

std::pair<LumoConfig, ShellSettings> get_lumo_config(std::string_view lumo_json,
                                                     std::string_view shell_json) {
  auto config = parse_lumo_config(lumo_json);
  if (!config) fatal("Failed to parse lumo config: " + config.error().message);
  auto settings = parse_shell_settings(shell_json);
  if (!settings) fatal("Failed to parse shell settings: " + settings.error().message);
  return {std::move(config.value()), std::move(settings.value())};
}

std::optional<std::filesystem::path> user_config_dir() {
  // Relative values are invalid by the XDG base directory rules and ignored.
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  if (config_home != nullptr && config_home[0] == '/') return std::filesystem::path(config_home);
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / ".config";
  return std::nullopt;
}

std::filesystem::path get_data_dir(ShellSettings settings) {
  if (!settings.product_name) fatal("Failed to get data dirname: the shell settings have no product name");
  auto config_dir = user_config_dir();
  if (!config_dir) fatal("Failed to get data dirname");
  auto path = *config_dir / *settings.product_name;
  // Whatever already exists there is accepted as it is; only a missing entry
  // is created, and never its parents.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 && ::mkdir(path.c_str(), 0777) != 0) {
    fatal("Can't create dir " + path.string());
  }
  return path;
}

namespace {

// `text` as a double-quoted JavaScript string literal. Text without quotes,
// backslashes or line breaks comes out unchanged between the quotes.
std::string js_string_literal(std::string_view text) {
  std::string literal = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    switch (c) {
      case '"':
        literal += "\\\"";
        break;
      case '\\':
        literal += "\\\\";
        break;
      case '\n':
        literal += "\\n";
        break;
      case '\r':
        literal += "\\r";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[7];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          literal += escape;
        } else if (text.substr(i, 3) == "\xE2\x80\xA8" || text.substr(i, 3) == "\xE2\x80\xA9") {
          // U+2028 and U+2029 end a line inside a script.
          literal += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
          i += 2;
        } else {
          literal += c;
        }
    }
  }
  literal += '"';
  return literal;
}

}  // namespace

std::string get_download_message(NoticeKind kind) {
  const char* lang = std::getenv("LANG");
  std::string_view value = lang == nullptr ? std::string_view() : std::string_view(lang);
  bool chinese = value.size() >= 2 && value.substr(0, 2) == "zh" && is_valid_utf8(value);
  switch (kind) {
    case NoticeKind::Started:
      return chinese ? "开始下载中~" : "Start downloading~";
    case NoticeKind::Saved:
      return chinese ? "下载成功，已保存到下载目录~" : "Download successful, saved to download directory~";
    case NoticeKind::Failed:
      return chinese ? "下载失败，请检查你的网络连接~"
                     : "Download failed, please check your network connection~";
  }
  return {};
}

void show_toast(shell::Window& window, const std::string& message) {
  // A window that refuses the script (it is closing, or the program is
  // shutting down) shows no toast; the download goes on regardless.
  (void)window.evaluate_script("lumoToast(" + js_string_literal(message) + ");");
}

}  // namespace hv
