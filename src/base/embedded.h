#pragma once

// Files compiled into the program at build time (cmake/Embed.cmake). Each
// layer declares the namespaces of the files it embeds.

#include <optional>
#include <string_view>

// Declares the lookup that cmake/EmbedGenerate.cmake defines for one namespace
// of embedded files: the file's bytes by its name, none for an unknown name.
#define HV_DECLARE_EMBEDDED_FILES(ns)                                   \
  namespace ns {                                                        \
  std::optional<std::string_view> embedded_file(std::string_view name); \
  }
