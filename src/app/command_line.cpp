/*
 * Sorts the program's arguments into one of four actions and builds the text to print, without
 * printing or exiting itself. Only an empty list or a single recognised argument is accepted; the
 * rest falls through to the misuse message, which repeats the usage.
 */
#include "app/command_line.h"

namespace hv {
namespace {

std::string usage(std::string_view program, const ShellSettings& settings) {
  const std::string name = settings.product_name.value_or(std::string(program));
  return "Usage: " + std::string(program) + " [--help | --version | ADDRESS]\n" + "Shows " + name +
         " in a window of its own; a second launch brings that window forward.\n\n" +
         "  --help     print this help and exit\n" +
         "  --version  print the product name and version and exit\n" +
         "  ADDRESS    show this address of the site (or of a link scheme it handles) in the window;\n" +
         "             any other goes to the browser\n";
}

}  // namespace

CommandLine parse_command_line(std::span<const std::string_view> arguments, std::string_view program,
                               const ShellSettings& settings) {
  if (arguments.empty()) return {};
  if (arguments.size() == 1 && arguments.front() == "--version") {
    return {CommandLineAction::PrintVersion,
            settings.product_name.value_or(std::string(program)) + " " + settings.version + "\n"};
  }
  // A colon is what marks an address, so "tel:123" is taken and a bare word such as "report" is
  // refused as an unknown option.
  if (arguments.size() == 1 && !arguments.front().starts_with("-") &&
      arguments.front().find(':') != std::string_view::npos) {
    return {CommandLineAction::Run, {}, std::string(arguments.front())};
  }
  if (arguments.size() == 1 && arguments.front() == "--help") {
    return {CommandLineAction::PrintHelp, usage(program, settings)};
  }
  // Names the argument to blame: after a valid leading option it is the last one, so "--help -x"
  // reports "-x", while "-x --help" reports the first.
  const std::string_view wrong =
      arguments.size() == 1 || arguments.front() == "--help" || arguments.front() == "--version"
          ? arguments.back()
          : arguments.front();
  return {CommandLineAction::Misused, std::string(program) + ": unknown option \"" + std::string(wrong) +
                                          "\"\n" + usage(program, settings)};
}

}  // namespace hv
