/*
 * Checks what parse_command_line makes of the arguments after the program name: a run with or
 * without an address, a text to print, or misuse. The helpers fix the product, version and program
 * name that the expected texts contain.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace hv {
namespace {

ShellSettings settings() {
  ShellSettings settings;
  settings.product_name = "Mail";
  settings.version = "2.3.4";
  return settings;
}

CommandLine parse(std::vector<std::string_view> arguments) {
  return parse_command_line(arguments, "mail-app", settings());
}

TEST(CommandLine, NoOptionsRunsAsAlways) {
  const auto command_line = parse({});
  EXPECT_EQ(command_line.action, CommandLineAction::Run);
  EXPECT_EQ(command_line.text, "");
}

TEST(CommandLine, VersionAndHelp) {
  EXPECT_EQ(parse({"--version"}).action, CommandLineAction::PrintVersion);
  EXPECT_EQ(parse({"--version"}).text, "Mail 2.3.4\n");
  const auto help = parse({"--help"});
  EXPECT_EQ(help.action, CommandLineAction::PrintHelp);
  // Searching backwards from position 0 can match only at the start, so this tests that the help
  // begins with the usage line.
  EXPECT_EQ(help.text.rfind("Usage: mail-app [--help | --version | ADDRESS]\n", 0), 0u) << help.text;
}

TEST(CommandLine, OneAddressRunsWithIt) {
  for (std::string_view address : {"https://mail.example.com/inbox", "mailto:someone@example.org"}) {
    const auto command_line = parse({address});
    EXPECT_EQ(command_line.action, CommandLineAction::Run);
    EXPECT_EQ(command_line.address, address);
  }
  EXPECT_EQ(parse({}).address, "");
}

TEST(CommandLine, AnythingElseIsMisuseNamingTheWrongArgument) {
  // Each row pairs arguments with the one the message must quote. An option has to stand alone, so
  // "--version --help" names the second; with two addresses the first is named. "example" has no
  // scheme, and "-x:y" is refused for its leading dash despite the colon.
  const struct {
    std::vector<std::string_view> arguments;
    const char* named;
  } cases[] = {
      {{"--bogus"}, "\"--bogus\""},
      {{"-v"}, "\"-v\""},
      {{"https://example.com/", "https://example.org/"}, "\"https://example.com/\""},
      {{"example"}, "\"example\""},
      {{"-x:y"}, "\"-x:y\""},
      {{"--version", "--help"}, "\"--help\""},
      {{"--help", "x"}, "\"x\""},
      {{"x", "--help"}, "\"x\""},
      {{"--version="}, "\"--version=\""},
  };
  for (const auto& c : cases) {
    const auto command_line = parse(c.arguments);
    EXPECT_EQ(command_line.action, CommandLineAction::Misused);
    EXPECT_NE(command_line.text.find(std::string("unknown option ") + c.named), std::string::npos)
        << command_line.text;
    // Misuse also repeats the usage, after the line naming the argument or before it; the order is
    // left open.
    EXPECT_NE(command_line.text.find("Usage: mail-app"), std::string::npos);
  }
}

}  // namespace
}  // namespace hv
