/*
 * Wraps one CLI11 application per command, so that wrong arguments are told in the commands' own
 * sentences where that is possible. The constructor prepares the application, the command declares
 * its options on options(), and parse() has to run before given() and values() can answer. A CLI11
 * error goes through describe(), which looks for the option it concerns, and leaves as a
 * BadArgument that refuse() prints with the usage.
 */
#include "cli/cli_options.h"

#include <iostream>
#include <sstream>

namespace pk {
namespace {

constexpr size_t kHelpColumn = 26;
constexpr size_t kHelpWidth = 80;

// A word no argument or option of the command takes.
std::string unexpected(const std::string& word) {
  if (word.size() > 1 && word[0] == '-') return "unknown option '" + word + "'";
  return "unexpected argument '" + word + "'";
}

// The option CLI11 names at the start of its message, if any (the longest name that fits).
const CLI::Option* optionNamedIn(const CLI::App& app, const std::string& message) {
  const CLI::Option* named = nullptr;
  size_t longest = 0;
  for (const CLI::Option* option : app.get_options()) {
    const std::string name = option->get_name();
    // The name has to end where the match ends: in "--output: ..." the five characters of "--out"
    // fit, but 'p' follows, so it does not count. Equal text also proves that the message is no
    // shorter than the name, which keeps the index in range.
    const bool starts = message.compare(0, name.size(), name) == 0 &&
                        (message.size() == name.size() || message[name.size()] == ':' ||
                         message[name.size()] == ' ');
    if (starts && name.size() > longest) {
      named = option;
      longest = name.size();
    }
  }
  return named;
}

// "--png FILE", "SCRIPT": the option as the synopsis writes it.
std::string spelled(const CLI::Option& option) {
  const std::string name = option.get_name();
  if (option.get_positional() || option.get_type_name().empty()) return name;
  return name + " " + option.get_type_name();
}

// What is wrong with the arguments, in the words of the commands' own checks.
std::string describe(const CLI::App& app, const CLI::ParseError& error) {
  // A word that no option takes may be what pushed the others out of place.
  const std::vector<std::string> extras = app.remaining();
  if (!extras.empty()) return unexpected(extras.front());
  const CLI::Option* option = optionNamedIn(app, error.what());
  if (option == nullptr) return error.what();
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    return spelled(*option) + " is missing";
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    // A repeated option is told apart first, by its count; of the rest, a flag has an expected
    // maximum of 0, and what remains lacks its value.
    if (option->count() > 1) return option->get_name() + " is given more than once";
    if (option->get_expected_max() == 0) return option->get_name() + " takes no value";
    return option->get_name() + " needs a value";
  }
  return error.what();
}

// The option list of the help: a positional argument shows by its name alone.
class HelpLayout : public CLI::Formatter {
 public:
  HelpLayout() {
    label("Positionals", "arguments");
    label("REQUIRED", "(required)");
    column_width(kHelpColumn);
  }
  std::string make_option_opts(const CLI::Option* option) const override {
    return option->get_positional() ? std::string() : CLI::Formatter::make_option_opts(option);
  }
  std::string make_option_desc(const CLI::Option* option) const override {
    return wrapped(option->get_description(), kHelpWidth - kHelpColumn, 0);
  }
};

}  // namespace

// Keeps a reference to the command, which therefore must outlive this object.
CommandLine::CommandLine(const Command& command) : command_(command) {
  app_.name(std::string("polariskop-cli ") + command.name);
  // CLI11 copies these defaults into an option when it is added, so the group is set before the
  // help flag and the command's own options.
  app_.option_defaults()->group("options");
  app_.set_help_flag("-h,--help", "show this help and exit");
  // Words no option takes are refused by parse, in the commands' words.
  app_.allow_extras();
}

Parsed CommandLine::parse(const Arguments& args) {
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // as CLI11 consumes them
  try {
    app_.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp is itself a ParseError, so it is caught before the general handler; otherwise
    // --help would be refused as a wrong argument.
    return Parsed::HelpAsked;
  } catch (const CLI::ParseError& error) {
    throw BadArgument(describe(app_, error));
  }
  // Because of allow_extras a parse with surplus words ends without an error, so they are looked
  // for here.
  const std::vector<std::string> extras = app_.remaining();
  if (!extras.empty()) throw BadArgument(unexpected(extras.front()));
  return Parsed::Go;
}

bool CommandLine::given(const std::string& name) const {
  return app_.get_option(name)->count() > 0;
}

std::map<std::string, std::string> CommandLine::values() const {
  std::map<std::string, std::string> values;
  for (const CLI::Option* option : app_.get_options()) {
    const bool repeatable = option->get_multi_option_policy() == CLI::MultiOptionPolicy::TakeAll;
    // Leaves out positionals, flags (expected maximum 0) and options that collect repeats; a count
    // above 0 guarantees a first entry in results().
    if (option->nonpositional() && option->get_expected_max() == 1 && !repeatable &&
        option->count() > 0) {
      values[option->get_name()] = option->results().front();
    }
  }
  return values;
}

std::string CommandLine::usage() const {
  const std::string first = "usage: " + app_.get_name() + " ";
  // With npos as the width no line is too long, so the synopsis breaks just at its own line
  // breaks. Later lines are indented by the prefix, for example 26 blanks under "usage:
  // polariskop-cli run ".
  return first + wrapped(command_.synopsis, std::string::npos, first.size()) + "\n";
}

std::string CommandLine::help() const {
  const HelpLayout layout;
  return usage() + wrapped(command_.summary, kHelpWidth, 0) + "\n" +
         layout.make_positionals(&app_) + layout.make_groups(&app_, CLI::AppFormatMode::Normal);
}

int CommandLine::showHelp() const {
  std::cout << help();
  return kExitDone;
}

int CommandLine::refuse(const BadArgument& bad) const {
  std::cerr << app_.get_name() << ": " << bad.text() << "\n" << usage();
  return kExitBadArguments;
}

int wholeNumberIn(const std::string& option, const std::string& text, int lowest, int highest) {
  size_t used = 0;
  int value = 0;
  try {
    // Throws for text without a number and for one beyond int; both end with used == 0. Otherwise
    // it stops at the first foreign character: "180x" gives used 3 against a size of 4 and is
    // refused below.
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || value < lowest || value > highest) {
    throw BadArgument(option + " must be a whole number from " + std::to_string(lowest) + " to " +
                      std::to_string(highest) + ", not '" + text + "'");
  }
  return value;
}

std::string wrapped(const std::string& text, size_t width, size_t indent) {
  std::vector<std::string> lines;
  std::istringstream paragraphs(text);
  for (std::string paragraph; std::getline(paragraphs, paragraph);) {
    std::istringstream words(paragraph);
    std::string line;
    for (std::string word; words >> word;) {
      // The 1 is the blank before the word: with width 10, "abcd" and "efghi" make exactly 10 and
      // share a line. A word longer than the width stands alone, unbroken, and the indent is not
      // counted.
      if (!line.empty() && line.size() + 1 + word.size() > width) {
        lines.push_back(line);
        line.clear();
      }
      line += (line.empty() ? "" : " ") + word;
    }
    lines.push_back(line);
  }
  std::string joined;
  for (const std::string& line : lines) {
    joined += (joined.empty() ? "" : "\n" + std::string(indent, ' ')) + line;
  }
  return joined;
}

}  // namespace pk
