// The option tables read as text: the usage text wrapped to the terminal, the man page's
// sections in roff, the README's table of refused combinations. Every sentence here is written
// once, for both the terminal and the manual.
#include "host/command/usage_text.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "host/command/key_table.h"
#include "host/session/options.h"

namespace {
// Tables of options, keys, exit statuses and refused combinations go in, and one finished string
// comes out for each reader: terminal, manual or README. For the terminal, UsageText sends each
// row through Entry, which picks a layout and leaves the line breaking to Wrapped. For the manual,
// ManPage escapes the same rows with Roff and puts them into the template's markers. Sentence
// phrases a refused combination for both of these, while CombinationsMarkdown builds table cells
// from the same rule. Nothing is kept between calls, and the rows only borrow their strings, so
// the tables must outlive them.
struct TextRow {
  const char* term;
  const char* text;  // one sentence or more
};

// The key table's rows as the text's rows.
std::vector<TextRow> KeyRows() {
  // Label and help are paired by index, so playerKeyHelp must keep the order and length of
  // playerKeyRows.
  std::vector<TextRow> rows;
  for (int r = 0; r < playerKeyRowCount; ++r) rows.push_back({playerKeyRows[r].label, playerKeyHelp[r]});
  return rows;
}

const TextRow exitRows[] = {
    {"0", "The show ended, or what was asked was answered."},
    {"1", "The run failed: a screenshot, state or exported file not written, a screenshot or state tick "
          "never reached, the encoder failing, the display lost, or the output not writable."},
    {"2", "A bad command line or output path, found before anything starts."},
    {"129, 131, 143", "A capture ended by SIGHUP, SIGQUIT or SIGTERM: no file written."},
    {"130", "Ctrl-C: a capture keeps the frames encoded so far (a second Ctrl-C keeps none)."},
    {"200", "The show's own run-time error (an arithmetic fault)."},
};

constexpr const char* description =
    "tavo: plays a 3\u00bd-minute real-time show of software 3D, plasma and a tracker song";
constexpr const char* showArgument = "-0 or 0 switches sound off; -1 to -9 or 1 to 9 selects the DMA channel.";
constexpr const char* tickNote = "A tick is 1/50 s of show time; the show is 10788 ticks (3:35).";
constexpr const char* noDisplayNote =
    "With no display to open a window on, tavo says so and renders the show to a video file with ffmpeg "
    "instead (refused with window options); --headless or --capture FILE choose yourself.";
constexpr const char* captureNote =
    "A capture replaces FILE, shows a progress line on a terminal and works at --fps 1 to 1000 in every format.";

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): the ½ in description is two
// bytes but one character.
size_t Characters(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// "a, b or c" (or "and" as last).
std::string Listed(std::span<const char* const> items, const char* last, const char* quote = "") {
  std::string text;
  for (size_t k = 0; k < items.size(); ++k) {
    // The last word replaces the comma before the final item: three items give "a, b or c", two
    // give "a or b", one stands alone.
    if (k > 0) text += k + 1 == items.size() ? std::string(" ") + last + " " : ", ";
    text += std::string(quote) + items[k] + quote;
  }
  return text;
}

// The reason is set straight after the option names, so it must read as a verb phrase with no full
// stop; the colon and the stop are added here.
std::string Sentence(const RefusedCombination& rule) {
  std::string text = Listed(rule.options, "or") + " " + rule.reason + ": not " +
                     (rule.kind == CombinationKind::with ? "with " : "without ") + Listed(rule.others, "or");
  if (rule.unless) text += std::string(", unless with ") + rule.unless;
  return text + ".";
}

std::string Left(const OptionHelp& option) {
  return std::string(option.name) + (option.argument ? std::string(" ") + option.argument : "");
}

// "  term" then the text in a column (below the term when the term is too wide or the line too narrow).
std::string Entry(const std::string& term, const char* text, int width, int column) {
  const std::string lead = "  " + term;
  // At least two blanks must separate term and text. With column 24 a term of 20 characters still
  // fits (2 + 20 + 2 = 24) and one of 21 moves the text below. The test also keeps the padding
  // count in the next return from going negative.
  if (static_cast<int>(Characters(lead)) + 2 > column) return lead + "\n" + Wrapped(text, width, std::string(column, ' '), column);
  return Wrapped(text, width, lead + std::string(column - Characters(lead), ' '), column);
}

// roff: a backslash and a minus escaped, a line that would start with a control character guarded.
std::string Roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '-') out += "\\-";
    else out += c;
  }
  // The guard \& prints nothing but stops roff from taking the line as a request. Only the start
  // of the string is checked, so callers begin each text on a line of its own.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::string RoffList(const TextRow* rows, size_t count) {
  std::string out;
  for (size_t k = 0; k < count; ++k) out.append(".TP\n.B ").append(Roff(rows[k].term)).append("\n").append(Roff(rows[k].text)).append("\n");
  return out;
}

// Markdown: each option named in text as code.
std::string Coded(std::string_view text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const bool option = text.substr(at, 2) == "--";
    // An option name runs to the next blank or punctuation mark, or to the end of the text: "--fps
    // 1" becomes `--fps` followed by " 1". Its first character is a minus, so end is past at and
    // the loop advances.
    const size_t end = option ? std::min(text.find_first_of(" ,.:;", at), text.size()) : at + 1;
    if (option) out.append("`").append(text.substr(at, end - at)).append("`");
    else out += text[at];
    at = end;
  }
  return out;
}

void Fill(std::string& page, std::string_view key, const std::string& text) {
  // Each search starts again at the top of the page, so text must not contain key or the loop
  // would not end. A key missing from the page changes nothing.
  for (size_t at; (at = page.find(key)) != std::string::npos;) page.replace(at, key.size(), text);
}
}  // namespace

std::string Wrapped(std::string_view text, int width, std::string_view lead, int indent) {
  // out collects the whole result; line repeats just its last line, so that its width can be
  // measured.
  std::string out(lead), line(lead);
  bool lineHasWord = false;
  for (size_t at = 0; at < text.size();) {
    size_t end = std::min(text.find(' ', at), text.size());
    // A word that opens with a quote and does not close it is extended to the blank after the
    // closing quote. With no closing quote, the rest of the text counts as one word.
    if (text[at] == '\'' && text.substr(at + 1, end - at).find('\'') == std::string_view::npos)
      end = std::min(text.find(' ', text.find('\'', at + 1)), text.size());  // 'scene N' stays whole
    const std::string_view word = text.substr(at, end - at);
    at = end + 1;
    // Doubled blanks give empty words, which are dropped, so runs of blanks shrink to one.
    if (word.empty()) continue;
    // A break needs a word already on the line, so an overlong word is placed and not pushed down
    // for ever. At width 40, a line of 35 takes a word of 4 (35 + 1 + 4 = 40) but not one of 5.
    if (lineHasWord && Characters(line) + 1 + Characters(word) > static_cast<size_t>(width)) {
      out += "\n";
      line.assign(static_cast<size_t>(indent), ' ');
      out += line;
      lineHasWord = false;
    }
    for (std::string* to : {&out, &line}) (lineHasWord ? to->append(" ") : *to).append(word);
    lineHasWord = true;
  }
  return out + "\n";
}

int OutputColumns(int fd) {
  winsize size{};
  // The tests run left to right, so ws_col is read only after ioctl has filled it; a terminal
  // reporting 0 columns also counts as 80.
  const int columns = isatty(fd) == 1 && ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
  return std::max(columns, 40);
}

std::string UsageText(int columns) {
  // From 64 columns up the text starts at column 24 and keeps at least 40 characters; narrower
  // terminals use column 8, which leaves 32 at the minimum width.
  const int width = std::max(columns, 40), column = width >= 64 ? 24 : 8;
  std::string text = Wrapped(description, width, "", 4) + "usage: tavo [options] [show argument]\n";
  text += Entry("show argument", showArgument, width, column);
  for (const OptionHelp& option : OptionHelps()) text += Entry(Left(option), option.help, width, column);
  text += Wrapped(tickNote, width, "", 4) + Wrapped("Refused together (status 2, before anything starts):", width, "", 4);
  for (const RefusedCombination& rule : RefusedCombinations()) text += Wrapped(Sentence(rule), width, "  ", 4);
  text += Wrapped(noDisplayNote, width, "", 4) + Wrapped(captureNote, width, "", 4) + "Keys in the window:\n";
  for (const TextRow& key : KeyRows()) text += Entry(key.term, key.text, width, column);
  text += "Exit status:\n";
  for (const TextRow& exit : exitRows) text += Entry(exit.term, exit.text, width, column);
  return text;
}

std::string ManPage(std::string_view page, std::string_view version) {
  std::string options, combinations;
  for (const OptionHelp& option : OptionHelps()) {
    options += ".TP\n";
    options.append(option.argument ? ".BI " : ".B ").append(Roff(option.name));
    // The .BI macro sets its arguments with nothing between them, so a quoted blank is passed as
    // one of them to keep name and argument apart.
    if (option.argument) options.append(" \" \" ").append(Roff(option.argument));
    options.append("\n").append(Roff(option.help)).append("\n");
  }
  for (const RefusedCombination& rule : RefusedCombinations())
    combinations.append(".IP \\(bu 2\n").append(Roff(Sentence(rule))).append("\n");
  std::string text(page);
  // The version goes in as given; the other markers receive text that is already roff.
  Fill(text, "@TAVO_VERSION@", std::string(version));
  Fill(text, "@TAVO_OPTIONS@", options);
  Fill(text, "@TAVO_COMBINATIONS@", combinations);
  const std::vector<TextRow> keys = KeyRows();
  Fill(text, "@TAVO_KEYS@", RoffList(keys.data(), keys.size()));
  Fill(text, "@TAVO_EXIT_STATUS@", RoffList(exitRows, std::size(exitRows)));
  return text;
}

std::string CombinationsMarkdown() {
  std::string table = "| option | refused | because it |\n|---|---|---|\n";
  for (const RefusedCombination& rule : RefusedCombinations()) {
    // The header's "because it" is completed by the rule's reason, the same phrase that Sentence
    // uses.
    table += "| " + Listed(rule.options, "or", "`") + " | " + (rule.kind == CombinationKind::with ? "with " : "without ") +
             Listed(rule.others, "or", "`");
    if (rule.unless) table += std::string(", unless with `") + rule.unless + "`";
    table += " | " + Coded(rule.reason) + " |\n";
  }
  return table;
}
