#pragma once

// Files compiled into the program at build time (cmake/Embed.cmake). Each
// layer declares the namespaces of the files it embeds.

#include <optional>
#include <span>
#include <string_view>
#include <utility>

// Declares what cmake/EmbedGenerate.cmake defines for one namespace of
// embedded files: a file's bytes by its name, none for an unknown name; and
// every file as (name, bytes), in the order they were listed.
#define HV_DECLARE_EMBEDDED_FILES(ns)                                              \
  namespace ns {                                                                   \
  std::optional<std::string_view> embedded_file(std::string_view name);            \
  std::span<const std::pair<std::string_view, std::string_view>> embedded_files(); \
  }
