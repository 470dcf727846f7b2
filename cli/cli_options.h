#pragma once
// The command line of one polariskop-cli command: its options are declared with CLI11 on
// options(); parse() collects the words, answers --help, and turns every argument that
// does not fit into a BadArgument that names the option and the value, as the commands'
// own checks of the values do. Values are collected as text; the commands convert them.
#include <CLI/CLI.hpp>
#include <map>
#include <string>
#include <utility>

#include "cli/cli_commands.h"

namespace pk {

// Arguments that do not fit the command: a sentence naming the option, the value and what
// is allowed.
class BadArgument {
 public:
  explicit BadArgument(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

enum class Parsed { Go, HelpAsked };

class CommandLine {
 public:
  explicit CommandLine(const Command& command);
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // Where the command declares its arguments and options.
  CLI::App& options() { return app_; }
  const CLI::App& options() const { return app_; }

  // Collects the words after the command's name. Throws BadArgument when they do not fit.
  Parsed parse(const Arguments& args);

  // After parse: whether the flag or option was given, and the values of the options that
  // take one value and were given, by option name ("--out"). An option that may be given
  // again and again (multi_option_policy TakeAll) is read from its results() instead.
  bool given(const std::string& name) const;
  std::map<std::string, std::string> values() const;

  // "usage: polariskop-cli NAME SYNOPSIS", one line or more, each ended.
  std::string usage() const;
  // The usage, what the command does, its arguments and options.
  std::string help() const;

  // The help on standard output; the exit status after it.
  int showHelp() const;
  // Why the arguments do not fit and the usage, on standard error; the exit status.
  int refuse(const BadArgument& bad) const;

 private:
  const Command& command_;
  CLI::App app_;
};

// The text as a whole number from lowest to highest, or a BadArgument naming the option,
// the range and the text.
int wholeNumberIn(const std::string& option, const std::string& text, int lowest, int highest);

// The text in lines of at most width characters, broken between words and where the text
// has a line break; every line after the first indented by so many blanks.
std::string wrapped(const std::string& text, size_t width, size_t indent);

}  // namespace pk
