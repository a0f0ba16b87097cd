#pragma once

// The few arguments the program takes: the options only answer questions
// about the program and end it; an address is what the desktop hands the app
// from another program (its entry's %u), shown in its window.

#include <span>
#include <string>
#include <string_view>

#include "shell/settings.h"

namespace hv {

enum class CommandLineAction {
  Run,           // no options, or an address: start as always
  PrintVersion,  // --version: the text goes to standard output, status 0
  PrintHelp,     // --help: the usage to standard output, status 0
  Misused,       // anything else: the text goes to standard error, status 2
};

struct CommandLine {
  CommandLineAction action = CommandLineAction::Run;
  std::string text;     // what to print for every action but Run
  std::string address;  // of Run: the address given, if any
};

// Reads the arguments after the program's name. `program` names the program
// in the usage.
CommandLine parse_command_line(std::span<const std::string_view> arguments, std::string_view program,
                               const ShellSettings& settings);

}  // namespace hv
