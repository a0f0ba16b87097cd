#include "util.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fatal.h"

namespace hv {

void fatal(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::exit(EXIT_FAILURE);
}

std::pair<LumoConfig, ShellSettings> get_lumo_config() { fatal("get_lumo_config: not built yet"); }

std::filesystem::path get_data_dir(ShellSettings) { fatal("get_data_dir: not built yet"); }

std::string check_file_or_append(const std::string& path) { return path; }

std::string get_download_message(NoticeKind) { return {}; }

void show_toast(shell::Window&, const std::string&) {}

}  // namespace hv
