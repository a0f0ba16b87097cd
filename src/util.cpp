#include "util.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "embedded.h"
#include "fatal.h"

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

// The number after a stem's last "-", when that text is one or more decimal
// digits, optionally after one "+", with a value the counter can advance
// from. A suffix holding the counter's largest value, 4294967295, is not
// advanced (there is no next number); the name gets a fresh "-1" instead.
std::optional<std::uint32_t> counter_suffix(std::string_view stem, std::size_t dash) {
  std::string_view digits = stem.substr(dash + 1);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (value == std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return value;
}

// The next candidate's file name: the stem's counter advanced, or "-1"
// appended to a stem that has none; the extension is put back unchanged.
std::string next_file_name(std::string_view name) {
  std::size_t dot = name.rfind('.');
  bool has_extension = dot != std::string_view::npos && dot != 0;
  std::string_view stem = has_extension ? name.substr(0, dot) : name;
  std::string_view extension = has_extension ? name.substr(dot + 1) : std::string_view();

  std::string next;
  std::size_t dash = stem.rfind('-');
  std::optional<std::uint32_t> counter =
      dash == std::string_view::npos ? std::nullopt : counter_suffix(stem, dash);
  if (counter) {
    next.append(stem.substr(0, dash)).append("-").append(std::to_string(*counter + 1));
  } else {
    next.append(stem).append("-1");
  }
  if (has_extension) next.append(".").append(extension);
  return next;
}

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (byte < 0x80) {
      ++i;
      continue;
    } else if ((byte & 0xE0) == 0xC0) {
      length = 2, code = byte & 0x1Fu;
    } else if ((byte & 0xF0) == 0xE0) {
      length = 3, code = byte & 0x0Fu;
    } else if ((byte & 0xF8) == 0xF0) {
      length = 4, code = byte & 0x07u;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not Unicode.
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
    i += length;
  }
  return true;
}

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

std::string check_file_or_append(const std::string& path) {
  std::string candidate = path;
  // A symbolic link counts as taken even when it leads nowhere: writing
  // through it would put the file outside the chosen directory.
  struct stat status;
  while (::lstat(candidate.c_str(), &status) == 0) {
    std::size_t slash = candidate.rfind('/');
    std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    candidate = candidate.substr(0, name_start) + next_file_name(std::string_view(candidate).substr(name_start));
  }
  return candidate;
}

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
      return chinese ? "下载失败，请检查你的网络连接~" : "Download failed, please check your network connection~";
  }
  return {};
}

void show_toast(shell::Window& window, const std::string& message) {
  // A window that refuses the script (it is closing, or the program is
  // shutting down) shows no toast; the download goes on regardless.
  (void)window.evaluate_script("lumoToast(" + js_string_literal(message) + ");");
}

}  // namespace hv
