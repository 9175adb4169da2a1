// SPDX-License-Identifier: BSD-2-Clause
#include "options.h"

#include "system.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef PELLUX_TOOL_VERSION
// Turns the words of argv into an Options struct and a Command for the caller, and prints the
// help, version and usage texts. ParseOptions walks the words once and writes each option into the
// caller's Options as it meets it, leaning on small helpers for numbers, for long options that
// take a value and for the output format. Apart from the clash of --json and --csv, rules that tie
// different options together wait until the walk is over, so the order of the words doesn't matter
// to them. A bad command line is not printed here: it comes back as Command::UsageError with the
// reason in *error.
#define PELLUX_TOOL_VERSION "unknown"
#endif

namespace plx::cli {
namespace {

// The adjacent literals are joined into one string at compile time, so each line has to carry its
// own \n. Backslashes meant for the reader are doubled: the source text \\x9B prints as \x9B.
// Nothing ties this text to ParseOptions, so an option added or changed there has to be changed
// here by hand.
constexpr const char* kHelp =
    "usage: pellux [OPTIONS] PATH...\n"
    "       pellux --catalogue [--json | --csv]\n"
    "\n"
    "Identifies the format of each file from its first bytes: word-processor\n"
    "documents, text, spreadsheets, databases, images, metafiles, drawings,\n"
    "presentations and archives, many of them decades old. A directory is\n"
    "searched recursively, in name order; - identifies standard input.\n"
    "\n"
    "Output, one record per file:\n"
    "  (default)             path: format name (code C, version V)\n"
    "  -b, --brief           the same without the path\n"
    "                          pellux -b LETTER.DOC\n"
    "  -r, --raw             write paths as they are; by default a control\n"
    "                        character, a byte that is not UTF-8 and a backslash\n"
    "                        are escaped (\\n, \\x9B, \\\\)\n"
    "                          pellux -r old-disk/ | less -R\n"
    "  -i, --mime            the MIME type instead of the name (also --mime-type)\n"
    "                          pellux --mime upload/*\n"
    "      --puid            add the PRONOM identifiers (PUIDs) to each line, the\n"
    "                        main one first\n"
    "                          pellux --puid REPORT.WP5\n"
    "      --json            JSON Lines: path, code, version, name, family,\n"
    "                        catalogue_name, kind, mime, extensions, puid, basis,\n"
    "                        evidence, warnings, status, and error for a file that\n"
    "                        could not be read\n"
    "                          pellux --json old-disk/ > results.jsonl\n"
    "      --csv             CSV with a header row, the same fields\n"
    "                          pellux --csv old-disk/ > results.csv\n"
    "      --summary         end with counts per format, largest first, as a bar\n"
    "                        chart (on standard error with --json and --csv)\n"
    "                          pellux --summary old-disk/\n"
    "\n"
    "Input:\n"
    "  -L, --dereference     follow symbolic links met while walking directories\n"
    "                        (paths named on the command line are always followed)\n"
    "                          pellux -L archive/\n"
    "  -s, --special-files   read the devices and named pipes given by name or in\n"
    "                        the list (by default only their kind is reported;\n"
    "                        in a directory they are passed over)\n"
    "                          pellux -s /dev/sdb1\n"
    "      --files-from FILE read the paths to identify from FILE, one per line\n"
    "                        (LF or CR LF); - reads the list from standard input\n"
    "                          find /mnt/disk -name '*.DOC' | pellux --files-from -\n"
    "  -0, --null            the --files-from list is separated by NUL bytes\n"
    "                          find /mnt/disk -type f -print0 | pellux -0 --files-from -\n"
    "      --block           identify the first 65535 bytes of each file (and of\n"
    "                        standard input) as a block in memory (no walk of\n"
    "                        compound documents)\n"
    "                          pellux --block BUDGET.XLS\n"
    "      --hint N          the format code you expect; its recogniser runs first\n"
    "                          pellux --hint 7 DRAFT.DOC\n"
    "\n"
    "Other:\n"
    "  -j, --jobs N          identify with N threads at once (default: one per\n"
    "                        processor; 1 reads one file at a time); the output\n"
    "                        is the same, in the same order, whatever N\n"
    "                          pellux -j 4 --json old-disk/ > results.jsonl\n"
    "      --catalogue       list every answer the library can give, with its\n"
    "                        catalogue entry, and the catalogue's families\n"
    "                          pellux --catalogue --csv > catalogue.csv\n"
    "  -h, --help            show this help\n"
    "                          pellux --help | less\n"
    "  -V, --version         show the version\n"
    "                          pellux --version\n"
    "\n"
    "A file that cannot be opened or read gets a line on standard error and the\n"
    "scan goes on. Interrupted (SIGINT, SIGTERM), the scan ends after the file in\n"
    "progress; every record written so far is kept. Exit status: 0 when every\n"
    "path was read, 1 when some could not be, 2 for a usage error, 130 and 143\n"
    "when interrupted.\n";

// Accepts a plain decimal count from 1 to kMaxJobs and leaves *jobs untouched on failure. A null
// text is allowed and fails, which lets callers pass on a missing argument without a test of their
// own. 0 is refused although Options::jobs uses it for one thread per processor: that meaning is
// reached by leaving the option out.
bool ParseJobs(const char* text, unsigned* jobs) {
    char* end = nullptr;
    errno = 0;
    // strtoull would take "-1" as a huge number: only digits are a count.
    if (text == nullptr || *text < '0' || *text > '9') return false;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // errno catches a number too large for unsigned long long, which is why it is cleared before
    // the call: strtoull sets it on overflow but doesn't reset it on success. *end catches
    // trailing text, so "4x" stops at the x and fails. The range test comes before the cast to the
    // narrower unsigned, so "5000" is refused, not shortened.
    if (errno != 0 || *end != '\0' || value < 1 || value > kMaxJobs) return false;
    *jobs = static_cast<unsigned>(value);
    return true;
}

// Shared by -j and --jobs so that both report the same limit; the number comes from kMaxJobs, so
// the message reads "from 1 to 1024" and follows the constant if it changes.
std::string JobsError() { return "-j needs a number of threads from 1 to " + std::to_string(kMaxJobs); }

// Unlike ParseJobs this takes a sign, so negative codes get through, and it needs a non-null text
// because strtoll reads it at once. *hint is written only on success.
bool ParseHint(const char* text, std::int32_t* hint) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    // end == text means that no digit was read, as with "" from --hint= or with "abc"; "7x" is
    // caught by *end instead. The limits are those of std::int32_t, so 2147483647 passes and
    // 2147483648 fails before the cast could change its value.
    if (errno != 0 || end == text || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
    *hint = static_cast<std::int32_t>(value);
    return true;
}

// "--name" alone or "--name=value"; *value is null for the first form.
bool MatchLong(const char* arg, const char* name, const char** value) {
    // Comparing only the length of the name lets one test serve both forms; the character after it
    // then decides. For the name --hint, "--hint" ends there, "--hint=7" leaves value at "7", and
    // "--hints" is no match and goes on to the next test. "--hint=" matches with an empty value,
    // not a null one, so the next word is not taken in its place.
    const std::size_t length = std::strlen(name);
    if (std::strncmp(arg, name, length) != 0) return false;
    if (arg[length] == '\0') {
        *value = nullptr;
        return true;
    }
    if (arg[length] == '=') {
        *value = arg + length + 1;
        return true;
    }
    return false;
}

// Human doubles as "nothing chosen yet", so the first of --json and --csv is accepted, the same
// one may be repeated, and the other one then fails with the format left as it was.
bool SetFormat(Options* options, OutputFormat format, std::string* error) {
    if (options->format != OutputFormat::Human && options->format != format) {
        *error = "--json and --csv exclude each other";
        return false;
    }
    options->format = format;
    return true;
}

}  // namespace

// Expects *options to hold its defaults, since it only changes what the words ask for. On
// UsageError the options met before the bad word have already been stored, so the struct is then
// only partly filled. When --jobs or --hint is repeated, the last one wins.
Command ParseOptions(int argc, char** argv, Options* options, std::string* error) {
    bool optionsDone = false;
    bool wantHelp = false;
    bool wantVersion = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // A lone - is a path, since it stands for standard input, and so is an empty word. Once --
        // has been seen, everything is a path, which is how a file named -b can be given. Later
        // tests rely on this one: past it, the word has at least one character after its dash.
        if (optionsDone || arg[0] != '-' || std::strcmp(arg, "-") == 0) {
            options->paths.emplace_back(arg);
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            optionsDone = true;
            continue;
        }
        if (arg[1] != '-') {
            // Bundled short flags: -bL0.
            for (const char* flag = arg + 1; *flag != '\0'; ++flag) {
                switch (*flag) {
                    case 'b': options->bare = true; break;
                    case 'r': options->raw = true; break;
                    case 's': options->readSpecial = true; break;
                    case 'i': options->mime = true; break;
                    case 'L': options->followLinks = true; break;
                    case '0': options->nulSeparated = true; break;
                    case 'h': wantHelp = true; break;
                    case 'V': wantVersion = true; break;
                    // With neither a rest of the word nor a next word, count is null and ParseJobs
                    // refuses it. Taking the next word advances i, so that the outer loop doesn't
                    // read the count again as a path.
                    case 'j': {
                        // The count is the rest of the word (-j4) or the next word (-j 4).
                        const char* count = flag[1] != '\0' ? flag + 1 : i + 1 < argc ? argv[++i] : nullptr;
                        if (!ParseJobs(count, &options->jobs)) {
                            *error = JobsError();
                            return Command::UsageError;
                        }
                        // Moves flag to the last character of the word, and the loop's ++flag then
                        // meets the NUL. For -j16 the rest "j16" has length 3, so flag moves 2
                        // places to the 6; for a bare -j it stays put. Without this the digits
                        // would be read as flags.
                        flag += std::strlen(flag) - 1;
                        break;
                    }
                    default:
                        *error = std::string("unknown option -") + *flag;
                        return Command::UsageError;
                }
            }
            continue;
        }
        const char* value = nullptr;
        if (std::strcmp(arg, "--brief") == 0) {
            options->bare = true;
        } else if (std::strcmp(arg, "--raw") == 0) {
            options->raw = true;
        } else if (std::strcmp(arg, "--special-files") == 0) {
            options->readSpecial = true;
        } else if (std::strcmp(arg, "--dereference") == 0) {
            options->followLinks = true;
        } else if (std::strcmp(arg, "--null") == 0) {
            options->nulSeparated = true;
        } else if (std::strcmp(arg, "--puid") == 0) {
            options->showPuid = true;
        } else if (std::strcmp(arg, "--mime") == 0 || std::strcmp(arg, "--mime-type") == 0) {
            options->mime = true;
        } else if (std::strcmp(arg, "--block") == 0) {
            options->asBlock = true;
        } else if (std::strcmp(arg, "--summary") == 0) {
            options->summary = true;
        } else if (std::strcmp(arg, "--catalogue") == 0) {
            options->catalogue = true;
        } else if (std::strcmp(arg, "--json") == 0) {
            if (!SetFormat(options, OutputFormat::Json, error)) return Command::UsageError;
        } else if (std::strcmp(arg, "--csv") == 0) {
            if (!SetFormat(options, OutputFormat::Csv, error)) return Command::UsageError;
        } else if (std::strcmp(arg, "--help") == 0) {
            wantHelp = true;
        } else if (std::strcmp(arg, "--version") == 0) {
            wantVersion = true;
        } else if (MatchLong(arg, "--hint", &value)) {
            // The next word is taken whatever it starts with, so "--hint -2" reads -2 as the
            // value. If there is none, value stays null and must be tested before ParseHint, which
            // can't take null.
            if (value == nullptr) value = i + 1 < argc ? argv[++i] : nullptr;
            if (value == nullptr || !ParseHint(value, &options->hint)) {
                *error = "--hint needs a format code (a whole number)";
                return Command::UsageError;
            }
        } else if (MatchLong(arg, "--jobs", &value)) {
            if (value == nullptr) value = i + 1 < argc ? argv[++i] : nullptr;
            if (!ParseJobs(value, &options->jobs)) {
                *error = JobsError();
                return Command::UsageError;
            }
        } else if (MatchLong(arg, "--files-from", &value)) {
            if (value == nullptr) value = i + 1 < argc ? argv[++i] : nullptr;
            // Covers both a missing word and the empty value of --files-from=. A value of - is let
            // through as standard input.
            if (value == nullptr || *value == '\0') {
                *error = "--files-from needs a file name (- for standard input)";
                return Command::UsageError;
            }
            // The option holds a single list, so a second one is refused instead of silently
            // replacing the first.
            if (options->filesFrom) {
                *error = "--files-from may be given once";
                return Command::UsageError;
            }
            options->filesFrom = value;
        } else {
            *error = std::string("unknown option ") + arg;
            return Command::UsageError;
        }
    }
    // Decided after the loop, so an unknown option still fails beside --help, but before the
    // checks below, so "pellux -h" needs no path. Help wins when both are asked for.
    if (wantHelp) return Command::Help;
    if (wantVersion) return Command::Version;

    // The listing reads no files, so it returns before the rules about paths and lists, and in
    // particular before the one that demands a path.
    if (options->catalogue) {
        if (!options->paths.empty() || options->filesFrom) {
            *error = "--catalogue takes no paths";
            return Command::UsageError;
        }
        return Command::Run;
    }
    // Bare and raw change only the human lines; the JSON and CSV writers are not given them, so
    // the combination is refused instead of being ignored.
    if (options->bare && options->format != OutputFormat::Human) {
        *error = "-b applies to the default output, not to --json or --csv";
        return Command::UsageError;
    }
    if (options->raw && options->format != OutputFormat::Human) {
        *error = "-r applies to the default output, not to --json or --csv";
        return Command::UsageError;
    }
    // Tested here and not in the loop because -0 may come before the list it describes, as in
    // "pellux -0 --files-from -".
    if (options->nulSeparated && !options->filesFrom) {
        *error = "-0 applies to the list of --files-from";
        return Command::UsageError;
    }
    // Standard input can be consumed only once, so it can't supply both the list and a file's
    // contents.
    if (options->filesFrom && *options->filesFrom == "-" &&
        std::find(options->paths.begin(), options->paths.end(), "-") != options->paths.end()) {
        *error = "standard input cannot be both the list of --files-from and a path (-)";
        return Command::UsageError;
    }
    // --files-from alone is enough; whether its list holds any path isn't known at this point.
    if (options->paths.empty() && !options->filesFrom) {
        *error = "no path to identify";
        return Command::UsageError;
    }
    return Command::Run;
}

void PrintHelp(std::FILE* out) {
    std::fputs(kHelp, out);
}

// The tool's version, and the version of the library it runs with, which
// the system may have updated since the tool was built.
void PrintVersion(std::FILE* out) {
    // The version is joined to the text by the compiler, so PELLUX_TOOL_VERSION has to be defined
    // as a quoted string literal.
    std::fputs("pellux " PELLUX_TOOL_VERSION "\n", out);
    // An empty version drops the second line instead of printing "library" with nothing after it.
    const std::string library = LibraryVersion();
    if (!library.empty()) std::fprintf(out, "library %s\n", library.c_str());
}

void PrintUsageHint(std::FILE* out) {
    std::fputs("usage: pellux [OPTIONS] PATH...  (pellux --help explains every option)\n", out);
}

}  // namespace plx::cli
