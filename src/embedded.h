#pragma once

// Files compiled into the program at build time (cmake/Embed.cmake).

#include <optional>
#include <string_view>
#include <vector>

namespace hv {

struct EmbeddedFile {
  std::string_view name;
  std::string_view data;
};

}  // namespace hv

// Declares the lookup functions that cmake/EmbedGenerate.cmake defines for one
// namespace of embedded files.
#define HV_DECLARE_EMBEDDED_FILES(ns)                                        \
  namespace ns {                                                             \
  const std::vector<::hv::EmbeddedFile>& embedded_files();                   \
  std::optional<std::string_view> embedded_file(std::string_view name);     \
  }

// lumo.json and shell.json, one pair per program variant.
HV_DECLARE_EMBEDDED_FILES(hv::config_files)
// The page scripts and stylesheets, by file name.
HV_DECLARE_EMBEDDED_FILES(hv::page_scripts)
// The files of dist/, served under the program's own content origin.
HV_DECLARE_EMBEDDED_FILES(hv::dist)
// Other resources: the window icon.
HV_DECLARE_EMBEDDED_FILES(hv::assets)
