// SPDX-License-Identifier: BSD-2-Clause
// The command-line tool, run as a subprocess on real files and directories:
// every output format parsed back, exit statuses, unreadable files, awkward
// names, standard input, lists of paths, the samples and their list.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pellux/pellux.h"
#include "support/bytes.h"
#include "support/compound_builder.h"
#include "support/corpus.h"
#include "support/sanitizers.h"

namespace plx::test {
namespace {

// Runs the command-line tool in a child process and checks what a user or script would see: exit
// status, standard output and standard error. RunTool starts the tool and collects its streams,
// JsonLines and CsvTable turn the output back into values, and the tests compare these with the
// samples, their list or files laid out in a TempTree. The tool and the source directory come from
// macros set by the build. Each test makes its own temporary tree when it needs one, so tests
// share nothing but the read-only samples.
const std::string kTool = PELLUX_TOOL;
const std::string kSamples = PELLUX_SOURCE_DIR "/samples";
const std::string kSamplesList = PELLUX_SOURCE_DIR "/tests/samples_expected.tsv";

// ---- Running the tool -----------------------------------------------------

struct RunOptions {
    std::string input;             // standard input
    bool asNobody = false;         // drop root's rights, so that modes count
    int stderrTerminal = -1;       // a terminal for standard error (pty slave)
    std::string* terminalOutput = nullptr;  // what the terminal received
    int terminalMaster = -1;
    bool holdInput = false;        // standard input stays open (a stalled writer) until the tool ends
    int signal = 0;                // sent once standard output holds signalAfterLines lines
    std::size_t signalAfterLines = 0;
    std::string inputFile;         // standard input opened from this file instead (/dev/zero)
    std::string tmpdir;            // TMPDIR of the tool, when not empty
    bool outputClosed = false;     // standard output a pipe whose reader is gone, SIGPIPE ignored
    // Standard output a pipe of one page that is not read until the tool
    // ends: once it is full, the tool waits in a write.
    bool outputStalled = false;
    // Sent once the tool catches it (its handler is in place) and, with
    // outputStalled, standard output is full; again every 50 ms until the
    // tool ends when repeatSignal is set.
    int signalWhenCaught = 0;
    bool repeatSignal = false;
};

// A tool that hangs is killed (SIGALRM) after this long and the test fails:
// no test waits on it for ever.
constexpr unsigned kWatchdogSeconds = 60;

struct RunResult {
    int status = -1;  // exit status, or -1 when killed
    int killedBy = 0;  // the signal that ended the tool
    std::string out;
    std::string err;
};

// The user id nobody runs as.
constexpr uid_t kNobody = 65534;

// Takes a flag so that a test can pass the result of its own check for root: under another user
// the modes count already, and trying to switch would fail.
RunOptions AsNobody(bool yes) {
    RunOptions options;
    options.asNobody = yes;
    return options;
}

// Declared ahead of its body so that the overload below can call it; the default argument stands
// here and must not be repeated at the definition.
RunResult RunTool(const std::vector<std::string>& args, const RunOptions& options = {});

RunResult RunTool(const std::vector<std::string>& args, const std::string& input) {
    RunOptions options;
    options.input = input;
    return RunTool(args, options);
}

// Whether process pid has a handler for signal (Linux: SigCgt of its status).
bool Catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

RunResult RunTool(const std::vector<std::string>& args, const RunOptions& options) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
    if (options.outputClosed) {
        close(out[0]);
        out[0] = -1;
    }
    int outputCapacity = 0;
    if (options.outputStalled) outputCapacity = fcntl(out[0], F_SETPIPE_SZ, 4096);
    std::vector<std::string> argvStrings = {kTool};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argvStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    // A tool that ends before it has read all of its input closes the pipe:
    // the write fails (EPIPE) instead of ending the test.
    signal(SIGPIPE, SIG_IGN);
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGPIPE, options.outputClosed ? SIG_IGN : SIG_DFL);
        if (!options.inputFile.empty()) {
            const int file = open(options.inputFile.c_str(), O_RDONLY);
            dup2(file, in[0]);
            close(file);
        }
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(options.stderrTerminal >= 0 ? options.stderrTerminal : err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        if (options.terminalMaster >= 0) close(options.terminalMaster);
        if (options.stderrTerminal >= 0) close(options.stderrTerminal);
        if (options.asNobody && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            _exit(126);
        }
        if (!options.tmpdir.empty()) setenv("TMPDIR", options.tmpdir.c_str(), 1);
        alarm(kWatchdogSeconds);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (options.stderrTerminal >= 0) close(options.stderrTerminal);

    RunResult result;
    std::size_t written = 0;
    int inFd = in[1];
    int heldFd = -1;  // the write end kept open once the input is written
    const auto inputDone = [&] {
        if (options.holdInput) {
            heldFd = inFd;
        } else {
            close(inFd);
        }
        inFd = -1;
    };
    if (options.input.empty()) inputDone();
    bool signalled = false;
    const int stalledFd = options.outputStalled ? out[0] : -1;
    int outFd = options.outputStalled ? -1 : out[0], errFd = err[0], termFd = options.terminalMaster;
    while (outFd >= 0 || errFd >= 0 || termFd >= 0 || inFd >= 0) {
        if (options.signal != 0 && !signalled &&
            static_cast<std::size_t>(std::count(result.out.begin(), result.out.end(), '\n')) >=
                options.signalAfterLines) {
            kill(child, options.signal);
            signalled = true;
        }
        int pending = 0;
        if (options.signalWhenCaught != 0 && (!signalled || options.repeatSignal) &&
            (signalled || Catches(child, options.signalWhenCaught)) &&
            (stalledFd < 0 || (ioctl(stalledFd, FIONREAD, &pending) == 0 && pending > outputCapacity - 512))) {
            kill(child, options.signalWhenCaught);
            signalled = true;
        }
        std::vector<pollfd> fds;
        if (inFd >= 0) fds.push_back({inFd, POLLOUT, 0});
        for (int fd : {outFd, errFd, termFd}) {
            if (fd >= 0) fds.push_back({fd, POLLIN, 0});
        }
        // Waiting for the moment to send the signal, the output is looked at again now and then.
        const int timeout = options.signalWhenCaught != 0 && (!signalled || options.repeatSignal) ? 50 : -1;
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
        for (const pollfd& p : fds) {
            if (p.revents == 0) continue;
            if (p.fd == inFd) {
                const ssize_t n = write(inFd, options.input.data() + written, options.input.size() - written);
                if (n > 0) written += static_cast<std::size_t>(n);
                if (n < 0 || written == options.input.size()) inputDone();
                continue;
            }
            char buffer[4096];
            const ssize_t n = read(p.fd, buffer, sizeof buffer);
            std::string* sink = p.fd == outFd ? &result.out : p.fd == errFd ? &result.err : options.terminalOutput;
            if (n > 0) {
                sink->append(buffer, static_cast<std::size_t>(n));
            } else {
                // End of file (or EIO once a terminal's last user is gone).
                close(p.fd);
                if (p.fd == outFd) outFd = -1;
                if (p.fd == errFd) errFd = -1;
                if (p.fd == termFd) termFd = -1;
            }
        }
    }
    if (heldFd >= 0) close(heldFd);
    int status = 0;
    waitpid(child, &status, 0);
    if (stalledFd >= 0) {
        char buffer[4096];
        for (ssize_t n; (n = read(stalledFd, buffer, sizeof buffer)) > 0;) {
            result.out.append(buffer, static_cast<std::size_t>(n));
        }
        close(stalledFd);
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.killedBy = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

// ---- Files and directories of a test ----------------------------------------

class TempTree {
public:
    // mkdtemp replaces the six X characters in place, so it is given a writable copy with its own
    // terminating zero, not the string itself. Without TMPDIR the directory is made under /tmp.
    TempTree() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/pellux-cli-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        root_ = mkdtemp(name.data());
        // mkdtemp gives rights to the owner alone, which would stop a tool running as kNobody at
        // the root of the tree.
        chmod(root_.c_str(), 0755);  // nobody must reach into it
    }
    ~TempTree() { Remove(root_); }

    const std::string& root() const { return root_; }
    std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

    // The directory that is to hold the file must exist already. The full path comes back, ready
    // to be passed to the tool or compared with its output.
    std::string Write(const std::string& relative, const std::string& bytes) {
        const std::string path = Path(relative);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Makes one level: for "b/inner", "b" has to be made first.
    std::string Dir(const std::string& relative) {
        const std::string path = Path(relative);
        mkdir(path.c_str(), 0755);
        return path;
    }

private:
    // Deletes depth first, because rmdir takes empty directories alone. lstat looks at a link
    // itself, so a symbolic link is unlinked and never entered; a link back to its own directory,
    // as one test makes, would otherwise lead the deletion round in circles.
    static void Remove(const std::string& path) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) return;
        if (S_ISDIR(info.st_mode)) {
            // A test may have left the directory with mode 0, and without these rights its entries
            // could be neither listed nor removed by an ordinary user.
            chmod(path.c_str(), 0755);
            if (DIR* dir = opendir(path.c_str())) {
                // The names are gathered and the directory closed before going down, so the
                // listing is not read while its entries vanish and no descriptor stays open for
                // each level.
                std::vector<std::string> names;
                while (const dirent* e = readdir(dir)) {
                    const std::string name = e->d_name;
                    if (name != "." && name != "..") names.push_back(name);
                }
                closedir(dir);
                for (const std::string& n : names) Remove(path + "/" + n);
            }
            rmdir(path.c_str());
        } else {
            unlink(path.c_str());
        }
    }
    std::string root_;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// When the tool can read this text it reports "ASCII (PC) (code 1, version 0)", a result that many
// expectations below spell out.
const std::string kText = "Plain text for the tool.\r\nSecond line.\r\n";
std::string SampleBytes(const std::string& name) { return ReadFile(kSamples + "/" + name); }

// Splits at line feeds. A final line feed adds no empty line, so "a\n" is one line; a carriage
// return stays at the end of its line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Well-formed UTF-8: no stray continuation bytes, overlong forms,
// surrogates, values past U+10FFFF or sequences cut short.
bool IsUtf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned c = p[i];
        // The first byte gives the length of the sequence, and 0 marks a byte that cannot begin
        // one. C0 and C1 are left out because they could begin overlong forms alone, and F5 and
        // above because they lie past U+10FFFF.
        std::size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                                          : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (length == 0 || i + length > n) return false;
        // Keeps the payload bits of the first byte: for three bytes the mask is 0x3F >> 2 = 0x0F,
        // so E2 gives 2. Each continuation byte then adds six bits.
        unsigned cp = length == 1 ? c : c & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Indexed by length: a value below the smallest that needs so many bytes is an overlong
        // form. The surrogate test catches ED B2 80, which decodes to D000 + C80 = DC80.
        const unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < smallest[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
        i += length;
    }
    return true;
}

// ---- JSON Lines, parsed back ------------------------------------------------

// A JSON value as the tool writes them: null, numbers, strings, arrays of
// values. Strings come back as bytes: \udc80..\udcff (the surrogate
// escapes) as the bytes 80..FF, every other code point as UTF-8.
struct Json {
    // A default-made value is Null, which is also what the parser leaves when it reads the word
    // null.
    enum Kind { Null, Number, String, Array, Object } kind = Null;
    long long number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    // An absent key yields a shared Null value, so it reads like a null field, with number 0 and
    // empty text. Where the difference matters, has() tells them apart. The fallback is static
    // because a reference to it is returned.
    const Json& operator[](const std::string& key) const {
        static const Json missing;
        const auto it = fields.find(key);
        return it == fields.end() ? missing : it->second;
    }
    bool has(const std::string& key) const { return fields.count(key) != 0; }
};

// A recursive-descent parser over one text: Value looks at the first character, picks the reader
// for it and calls itself for the members of arrays and objects. All methods share the cursor at_,
// and each leaves it just behind what it accepted. After a failure neither the cursor nor the
// value is meaningful. It knows what the tool writes, so true, false and fractions are refused.
class JsonParser {
public:
    explicit JsonParser(const std::string& text) : s_(text) {}
    // Succeeds if a single value fills the whole text apart from white space, so two objects on
    // one line are refused. The caller passes a fresh Json, as nothing is cleared here.
    bool Parse(Json* value) {
        if (!Value(value)) return false;
        Space();
        return at_ == s_.size();
    }

private:
    void Space() {
        while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
    }
    // The cursor moves on a full match alone, so a caller may try one word and then another, as
    // Value does with the comma and the closing bracket.
    bool Literal(const char* word) {
        const std::size_t n = std::strlen(word);
        if (s_.compare(at_, n, word) != 0) return false;
        at_ += n;
        return true;
    }
    // Writes a code point in one to four bytes, by size. U+00E9 takes two: C0 | 3 = C3 and 80 | 29
    // = A9.
    static void AppendUtf8(unsigned cp, std::string* out) {
        if (cp < 0x80) {
            *out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            *out += static_cast<char>(0xC0 | (cp >> 6));
            *out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *out += static_cast<char>(0xE0 | (cp >> 12));
            *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *out += static_cast<char>(0xF0 | (cp >> 18));
            *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    bool Hex4(unsigned* value) {
        if (at_ + 4 > s_.size()) return false;
        *value = static_cast<unsigned>(std::stoul(s_.substr(at_, 4), nullptr, 16));
        at_ += 4;
        return true;
    }
    bool StringValue(std::string* out) {
        // At the end of the text s_[at_] is the terminating zero, so a missing string or key is
        // refused here without a check of the range.
        if (s_[at_] != '"') return false;
        ++at_;
        while (at_ < s_.size() && s_[at_] != '"') {
            const unsigned char c = static_cast<unsigned char>(s_[at_++]);
            if (c < 0x20) return false;  // raw control characters are not JSON
            if (c != '\\') {
                *out += static_cast<char>(c);
                continue;
            }
            const char e = s_[at_++];
            switch (e) {
                case '"': *out += '"'; break;
                case '\\': *out += '\\'; break;
                case '/': *out += '/'; break;
                case 'b': *out += '\b'; break;
                case 'f': *out += '\f'; break;
                case 'n': *out += '\n'; break;
                case 'r': *out += '\r'; break;
                case 't': *out += '\t'; break;
                case 'u': {
                    unsigned cp = 0;
                    if (!Hex4(&cp)) return false;
                    if (cp >= 0xDC80 && cp <= 0xDCFF) {
                        *out += static_cast<char>(cp - 0xDC00);
                    } else if (cp >= 0xD800 && cp <= 0xDBFF) {
                        unsigned low = 0;
                        if (!Literal("\\u") || !Hex4(&low)) return false;
                        AppendUtf8(0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00), out);
                    } else {
                        AppendUtf8(cp, out);
                    }
                    break;
                }
                default: return false;
            }
        }
        // The loop also stops at the end of the text; a string without its closing quote is
        // refused.
        if (at_ >= s_.size()) return false;
        ++at_;
        return true;
    }
    bool Value(Json* v) {
        Space();
        if (at_ >= s_.size()) return false;
        const char c = s_[at_];
        if (c == 'n') return Literal("null");
        if (c == '"') {
            v->kind = Json::String;
            return StringValue(&v->text);
        }
        // stoll stops at the first character that is no digit, and used says how far it came. With
        // 1.5 the cursor is left on the point, and the next step refuses it.
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t used = 0;
            v->kind = Json::Number;
            v->number = std::stoll(s_.substr(at_), &used);
            at_ += used;
            return true;
        }
        if (c == '[' || c == '{') {
            const bool object = c == '{';
            v->kind = object ? Json::Object : Json::Array;
            ++at_;
            Space();
            // The empty container is settled here because the loop below demands at least one
            // member.
            if (at_ < s_.size() && s_[at_] == (object ? '}' : ']')) {
                ++at_;
                return true;
            }
            for (;;) {
                std::string key;
                if (object) {
                    Space();
                    if (!StringValue(&key)) return false;
                    Space();
                    if (!Literal(":")) return false;
                }
                Json item;
                if (!Value(&item)) return false;
                if (object) {
                    // If a key comes twice, the later value replaces the earlier one.
                    v->fields[key] = item;
                } else {
                    v->items.push_back(item);
                }
                Space();
                // After a comma the loop demands another member, so a trailing comma before the
                // closing bracket is refused.
                if (Literal(",")) continue;
                return Literal(object ? "}" : "]");
            }
        }
        return false;
    }

    // A reference, not a copy: the text must outlive the parser.
    const std::string& s_;
    std::size_t at_ = 0;
};

// Every line of out as one JSON object; a line that does not parse fails
// the test.
std::vector<Json> JsonLines(const std::string& out) {
    std::vector<Json> records;
    for (const std::string& line : Lines(out)) {
        Json record;
        // A line that fails still adds a record, so the records keep the positions of their lines.
        // The check cannot be an ASSERT, since those return from functions without a result alone.
        EXPECT_TRUE(JsonParser(line).Parse(&record)) << "not JSON: " << line;
        EXPECT_EQ(record.kind, Json::Object) << line;
        records.push_back(record);
    }
    return records;
}

// A null or missing field has no items and gives an empty list, so tests that care about the
// difference check the kind as well.
std::vector<std::string> Strings(const Json& array) {
    std::vector<std::string> out;
    for (const Json& item : array.items) out.push_back(item.text);
    return out;
}

// ---- CSV, parsed back -------------------------------------------------------

// RFC 4180 records: quoted fields may hold commas, quotes ("") and line ends.
std::vector<std::vector<std::string>> CsvRecords(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    // quoted says that the scan is between quotes. fieldStarted says that the field has content or
    // an opening quote, so a quote opens a quoted field at its very start and is an ordinary
    // character later.
    bool quoted = false, fieldStarted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Looks one character ahead: of two quotes inside a quoted field one is kept and the
            // second skipped, so "a""b" in quotes reads as a"b. A single quote closes the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && !fieldStarted) {
            quoted = fieldStarted = true;
        } else if (c == ',') {
            record.push_back(field);
            field.clear();
            fieldStarted = false;
        } else if (c == '\n') {
            // A line feed alone ends a record. A carriage return before it would stay in the last
            // field and show up in the comparisons.
            record.push_back(field);
            records.push_back(record);
            record.clear();
            field.clear();
            fieldStarted = false;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // Fields and records are stored when their comma or line end comes, so text left over here
    // means that the last line was not ended.
    EXPECT_TRUE(field.empty() && record.empty()) << "CSV does not end with a line end";
    return records;
}

// The path column's escapes undone: \\ \n \r \t \xHH.
std::string UnescapeCsvPath(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash that is the last character has nothing to escape and is kept.
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char e = text[++i];
        if (e == 'n') {
            out += '\n';
        } else if (e == 'r') {
            out += '\r';
        } else if (e == 't') {
            out += '\t';
        } else if (e == 'x' && i + 2 < text.size()) {
            // Two hexadecimal digits become one byte: \xff gives 255, the byte FF. The skip passes
            // both digits, and the loop itself moves on from there.
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            // Reached by the doubled backslash, which yields one backslash.
            out += e;
        }
    }
    return out;
}

// CSV records as maps from the header row's column names.
std::vector<std::map<std::string, std::string>> CsvTable(const std::string& text) {
    const auto records = CsvRecords(text);
    std::vector<std::map<std::string, std::string>> table;
    if (records.empty()) return table;
    for (std::size_t r = 1; r < records.size(); ++r) {
        EXPECT_EQ(records[r].size(), records[0].size()) << "record " << r;
        std::map<std::string, std::string> row;
        // A row of the wrong length was reported above; the double bound keeps the copy inside
        // both the header and the row.
        for (std::size_t c = 0; c < records[0].size() && c < records[r].size(); ++c) row[records[0][c]] = records[r][c];
        table.push_back(row);
    }
    return table;
}

// ---- The samples and their list ----------------------------------------------

struct ExpectedSample {
    std::string file;
    // Kept as text because they are compared as a joined "code/version" string, and because the
    // block columns may hold "-".
    std::string code, version;            // as text
    std::string blockCode, blockVersion;  // "-": not decided by a recogniser
};

// Columns are separated by tabs, and empty lines and those that begin with # are skipped. A line
// with too few columns leaves the remaining fields empty, and a list that cannot be read gives no
// rows.
std::vector<ExpectedSample> ReadSamplesList() {
    std::vector<ExpectedSample> rows;
    std::istringstream in(ReadFile(kSamplesList));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        ExpectedSample row;
        std::getline(fields, row.file, '\t');
        std::getline(fields, row.code, '\t');
        std::getline(fields, row.version, '\t');
        std::getline(fields, row.blockCode, '\t');
        std::getline(fields, row.blockVersion, '\t');
        rows.push_back(row);
    }
    return rows;
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

TEST(Samples, ListAndDirectoryHoldTheSameFiles) {
    const auto rows = ReadSamplesList();
    ASSERT_FALSE(rows.empty());
    std::set<std::string> listed, present;
    // insert reports whether the name was new, so a name listed twice is caught here; the set
    // comparison at the end would not notice it.
    for (const auto& row : rows) EXPECT_TRUE(listed.insert(row.file).second) << "listed twice: " << row.file;
    DIR* dir = opendir(kSamples.c_str());
    ASSERT_NE(dir, nullptr);
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] != '.') present.insert(e->d_name);
    }
    closedir(dir);
    // Comparing whole sets catches both a listed file that is absent and a file nobody listed.
    // Names with a leading dot were left out, among them "." and "..".
    EXPECT_EQ(listed, present);
}

TEST(Samples, EveryFileIsIdentifiedAsListed) {
    // Through PelluxFile (compound documents walked) and, where a
    // recogniser decides the bytes, as a memory block.
    for (const bool block : {false, true}) {
        std::vector<std::string> args = {"--json"};
        if (block) args.push_back("--block");
        args.push_back(kSamples);
        const RunResult run = RunTool(args);
        EXPECT_EQ(run.status, 0) << run.err;
        std::map<std::string, Json> results;
        // Results are looked up by bare file name, because the tool prints full paths and the list
        // holds names alone.
        for (const Json& r : JsonLines(run.out)) results[BaseName(r["path"].text)] = r;
        for (const ExpectedSample& row : ReadSamplesList()) {
            const std::string& code = block ? row.blockCode : row.code;
            const std::string& version = block ? row.blockVersion : row.version;
            // Comes before the test for "-": even a sample that no recogniser decides as a block
            // must have a record. It also keeps the lookup below from inserting an empty one.
            ASSERT_TRUE(results.count(row.file)) << row.file;
            if (code == "-") continue;
            const Json& r = results[row.file];
            // Code and version are compared as one string, such as "7/1", so a failure shows both
            // at once.
            EXPECT_EQ(std::to_string(r["code"].number) + "/" + std::to_string(r["version"].number),
                      code + "/" + version)
                << row.file << (block ? " as a block" : "");
            EXPECT_EQ(r["status"].text, "identified") << row.file;
        }
    }
}

TEST(Samples, StandardInputAnswersAsThePathDoes) {
    // Through a pipe the compound walk and the sibling see the same bytes
    // as through the file.
    for (const ExpectedSample& row : ReadSamplesList()) {
        const RunResult run = RunTool({"-b", "-"}, SampleBytes(row.file));
        EXPECT_EQ(run.status, 0) << row.file;
        EXPECT_EQ(run.out, RunTool({"-b", kSamples + "/" + row.file}).out) << row.file;
    }
}

// Runs the generator into a temporary tree and compares the new list and each listed file with
// those in the source tree. A change to the script, the list or a sample therefore has to be
// carried through to the others. Without Python at that path the test is skipped, not failed.
TEST(Samples, TheScriptWritesThemAgainByteForByte) {
    if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
    TempTree tree;
    const std::string out = tree.Dir("samples");
    const std::string list = tree.Path("expected.tsv");
    const std::string command = "/usr/bin/python3 " PELLUX_SOURCE_DIR "/scripts/make_samples.py --out '" + out +
                                "' --list '" + list + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFile(list), ReadFile(kSamplesList));
    for (const ExpectedSample& row : ReadSamplesList()) {
        EXPECT_EQ(ReadFile(out + "/" + row.file), SampleBytes(row.file)) << row.file;
    }
}

// ---- Output formats ---------------------------------------------------------

TEST(Output, HumanLinesNameTheFormat) {
    const std::string wp = kSamples + "/wordperfect-5.1.wp";
    RunResult run = RunTool({wp});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, wp + ": WordPerfect 5.1-5.2 document (code 7, version 1)\n");
    EXPECT_EQ(run.err, "");

    run = RunTool({"-b", wp});
    EXPECT_EQ(run.out, "WordPerfect 5.1-5.2 document (code 7, version 1)\n");

    run = RunTool({"--brief", "--puid", wp, kSamples + "/navy-dif.dif"});
    EXPECT_EQ(run.out,
              "WordPerfect 5.1-5.2 document (code 7, version 1) [x-fmt/394, x-fmt/203]\n"
              "Navy DIF document (WordPerfect) (code 18, version 0) [no PUID]\n");
}

TEST(Output, MimeTypesForEveryResult) {
    TempTree tree;
    const std::string empty = tree.Write("empty", "");
    const std::string png = kSamples + "/png.png";
    const std::string unknown = tree.Write("noise.bin", std::string(300, '\x9B'));
    for (const char* option : {"--mime", "-i", "--mime-type"}) {
        const RunResult run = RunTool({option, png, empty, unknown});
        EXPECT_EQ(run.status, 0) << option;
        EXPECT_EQ(run.out, png + ": image/png\n" + empty + ": inode/x-empty\n" + unknown +
                               ": application/octet-stream\n")
            << option;
    }
    EXPECT_EQ(RunTool({"-bi", png}).out, "image/png\n");
}

TEST(Output, NamesFollowTheAnswerTableAndCatalogueNamesStandBeside) {
    const char* kPfsFamilies = "PFS First Choice; PFS WRITE; Professional Write";
    const char* kCode37Families = "Legacy; Uniplex onGo Write; WordStar";
    const char* kBitmapFamilies =
        "OS/2 Bitmap (BMP); OS/2 Icon Resource (ICO); Windows Bitmap (BMP,DIB,RLE); Windows 3.x Paint";
    struct Case {
        const char* file;
        const char* name;
        const char* catalogueName;  // nullptr: none
        const char* family;         // nullptr: none
        const char* kind;
        const char* mime;
        std::vector<std::string> puid;
    };
    const Case cases[] = {
        {"wordperfect-5.1.wp", "WordPerfect 5.1-5.2 document", "WordPerfect for Windows 5.1-5.2", "WordPerfect",
         "word-processing", "application/vnd.wordperfect", {"x-fmt/394", "x-fmt/203"}},
        {"dos-text.txt", "Plain text (ASCII)", "ASCII (PC) / ASCII (MAC) / ASCII (Windows) / ASCII (UNIX)", "ASCII",
         "text", "text/plain", {"x-fmt/111"}},
        // Two catalogue rows for one pair: both products named.
        {"samna-word.sam", "Samna Word IV or HP AdvanceWrite Plus document",
         "HP AdvanceWrite Plus / Samna Word IV 1.0, 2.0", "HP AdvanceWrite Plus; Samna Word IV 1.0, 2.0",
         "word-processing",
         "application/octet-stream", {"x-fmt/326"}},
        // No catalogue entry for the version: the family's name stands beside.
        {"framemaker-5.mif", "FrameMaker Interchange Format (MIF) 5.x", "FrameMaker (MIF)", "FrameMaker (MIF)",
         "word-processing", "application/vnd.mif", {"x-fmt/162"}},
        {"rich-text.rtf", "Rich Text Format (RTF) document", "Microsoft RTF (Rich Text Format)",
         "Microsoft RTF (Rich Text Format)", "word-processing", "application/rtf",
         {"fmt/45", "fmt/50", "fmt/52", "fmt/53", "fmt/355"}},
        // No catalogue entry at all.
        {"interleaf-8.doc", "Interleaf 8 or later document", nullptr, nullptr, "word-processing",
         "application/octet-stream", {"x-fmt/329"}},
        {"mt2.mt2", "File starting 80 MT2", nullptr, nullptr, "other", "application/octet-stream", {}},
        {"png.png", "Portable Network Graphics (PNG)", nullptr, nullptr, "raster-image", "image/png",
         {"fmt/11", "fmt/12", "fmt/13"}},
        // Codes that several families list, for several products: every
        // family is named, never one product's alone.
        {"pfs-write.pfs", "PFS:Write document (version C)", "PFS WRITE Ver C", kPfsFamilies, "word-processing",
         "application/octet-stream", {"fmt/1414"}},
        {"professional-write-2.pfs", "Professional Write 2.0-2.2 document", "Professional Write 2.0-2.2",
         kPfsFamilies, "word-processing", "application/octet-stream", {"x-fmt/353"}},
        {"first-choice-3.fw", "PFS:First Choice 3.0 document", "PFS First Choice 3.0", kPfsFamilies,
         "word-processing", "application/octet-stream", {"fmt/1283"}},
        {"ongo.ong", "Uniplex onGo document", "onGo", kCode37Families, "word-processing",
         "application/octet-stream", {}},
        {"wordstar-windows.wsd", "WordStar for Windows 1.0 document", "WordStar For Windows 1.0", kCode37Families,
         "word-processing", "application/octet-stream", {"x-fmt/206"}},
        {"legacy.leg", "Legacy 1.x-2.0 document", "Legacy 1.x, 2.0", kCode37Families, "word-processing",
         "application/octet-stream", {"x-fmt/206"}},
        {"bitmap.bmp", "Windows bitmap (BMP, DIB)", "Windows Bitmap (BMP,DIB)", kBitmapFamilies, "raster-image",
         "image/bmp", {"fmt/116", "fmt/118", "fmt/119"}},
        {"os2-bitmap.bmp", "OS/2 bitmap (BMP)", "OS/2 Bitmap (BMP)", kBitmapFamilies, "raster-image", "image/bmp",
         {"fmt/115", "x-fmt/270"}},
    };
    std::vector<std::string> args = {"--json"};
    for (const Case& c : cases) args.push_back(kSamples + "/" + c.file);
    const RunResult run = RunTool(args);
    const std::vector<Json> records = JsonLines(run.out);
    ASSERT_EQ(records.size(), std::size(cases));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Json& r = records[i];
        const Case& c = cases[i];
        EXPECT_EQ(r["path"].text, kSamples + "/" + c.file);
        EXPECT_EQ(r["name"].text, c.name) << c.file;
        for (const auto& [field, expected] : {std::pair{"catalogue_name", c.catalogueName}, {"family", c.family}}) {
            if (expected == nullptr) {
                EXPECT_EQ(r[field].kind, Json::Null) << c.file << " " << field;
            } else {
                EXPECT_EQ(r[field].text, expected) << c.file << " " << field;
            }
        }
        EXPECT_EQ(r["kind"].text, c.kind) << c.file;
        EXPECT_EQ(r["mime"].text, c.mime) << c.file;
        EXPECT_EQ(r["puid"].kind, Json::Array) << c.file;
        EXPECT_EQ(Strings(r["puid"]), c.puid) << c.file;
        EXPECT_EQ(r["basis"]["step"].text, "probe-order") << c.file;
        EXPECT_EQ(r["status"].text, "identified");
        EXPECT_FALSE(r.has("error"));
    }
}

// 49/1 has two sources: a Word 6/95 stream with byte 21 set, found by the
// compound probe, and the project's own sibling's Word 97-2003 identifier.
// The name and the main PUID follow the basis.
TEST(OutputRealFiles, TheBasisDecidesTheDescriptionOfOnePair) {
    const std::string word97 = CorpusPath("c023_simple.doc");
    if (!std::ifstream(word97)) GTEST_SKIP() << word97 << " is not in the corpus";
    TempTree tree;
    const Bytes word95 = CompoundBuilder()
                             .child(0, 1)
                             .stream(1, "WordDocument", Bytes().at(0, Bytes("\xDC\xA5").byte(21, 0x01)).resized(4096))
                             .build()
                             .bytes;
    const std::string word95Path = tree.Write("word95.doc", std::string(word95.vector().begin(), word95.vector().end()));

    const std::vector<Json> records = JsonLines(RunTool({"--json", word97, word95Path}).out);
    ASSERT_EQ(records.size(), 2u);
    const Json& bySibling = records[0];
    const Json& byStream = records[1];
    for (const Json* r : {&bySibling, &byStream}) {
        EXPECT_EQ((*r)["code"].number, 49);
        EXPECT_EQ((*r)["version"].number, 1);
        EXPECT_EQ((*r)["mime"].text, "application/msword");
    }
    EXPECT_EQ(bySibling["evidence"].text, "external");
    EXPECT_EQ(byStream["evidence"].text, "structure");
    EXPECT_EQ(bySibling["name"].text, "Microsoft Word 97-2003 Document");
    EXPECT_EQ(Strings(bySibling["puid"]), std::vector<std::string>{"fmt/40"});
    EXPECT_EQ(bySibling["basis"]["step"].text, "sibling");
    EXPECT_EQ(bySibling["basis"]["identifier"].number, 1125);

    EXPECT_EQ(byStream["name"].text, "Microsoft Word 6.0/95 document (Macintosh character set)");
    EXPECT_EQ(Strings(byStream["puid"]), (std::vector<std::string>{"fmt/39", "fmt/609"}));
    EXPECT_EQ(byStream["basis"]["step"].text, "compound");
    EXPECT_EQ(byStream["basis"]["name"].text, "WordDocument");
    EXPECT_EQ(byStream["basis"]["refinement"].text, "Word 6/95, byte 21 = 01");
}

TEST(Output, AForeignSignatureIsTheBasisOfNoAnswer) {
    TempTree tree;
    const std::string gzip = tree.Write("notes.txt.gz", std::string("\x1F\x8B\x08\x00", 4) + std::string(60, 'a'));
    const std::vector<Json> records = JsonLines(RunTool({"--json", gzip}).out);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["status"].text, "unrecognised");
    EXPECT_EQ(records[0]["mime"].text, "application/octet-stream");
    EXPECT_EQ(records[0]["basis"]["step"].text, "foreign-signature");
    EXPECT_EQ(records[0]["basis"]["name"].text, "gzip");
    EXPECT_EQ(records[0]["evidence"].text, "signature");
    const auto table = CsvTable(RunTool({"--csv", gzip}).out);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].at("basis"), "foreign signature: gzip");
}

TEST(Output, WarningsForAnExtensionTheFormatDoesNotUse) {
    TempTree tree;
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"picture.png", SampleBytes("png.png"), {}},
        {"PICTURE.PNG", SampleBytes("png.png"), {}},
        // A signature: the extension alone is suspicious.
        {"picture.doc", SampleBytes("png.png"), {"extension-mismatch"}},
        // Statistics or a few bytes, and the extension disagrees.
        {"letter.doc", kText, {"extension-mismatch", "weak-evidence"}},
        {"letter", kText, {}},
        {"letter.txt", kText, {}},
    };
    std::vector<std::string> args = {"--json"};
    for (const Case& c : cases) args.push_back(tree.Write(c.name, c.bytes));
    const std::vector<Json> records = JsonLines(RunTool(args).out);
    ASSERT_EQ(records.size(), std::size(cases));
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i]["warnings"].kind, Json::Array) << cases[i].name;
        EXPECT_EQ(Strings(records[i]["warnings"]), cases[i].warnings) << cases[i].name;
    }
}

TEST(Output, CsvCarriesTheSameRecordsAsJson) {
    const RunResult json = RunTool({"--json", kSamples});
    const RunResult csv = RunTool({"--csv", kSamples});
    EXPECT_EQ(csv.status, 0);
    const std::vector<Json> records = JsonLines(json.out);
    EXPECT_EQ(Lines(csv.out).front(),
              "path,code,version,name,family,puid,status,error,catalogue_name,kind,mime,extensions,basis,evidence,"
              "warnings");
    const auto table = CsvTable(csv.out);
    ASSERT_EQ(table.size(), records.size());
    const auto joined = [](const Json& array) {
        std::string out;
        for (const std::string& p : Strings(array)) out += (out.empty() ? "" : ";") + p;
        return out;
    };
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Json& r = records[i];
        const auto& row = table[i];
        const std::string at = r["path"].text;
        EXPECT_EQ(UnescapeCsvPath(row.at("path")), r["path"].text);
        EXPECT_EQ(row.at("code"), std::to_string(r["code"].number));
        EXPECT_EQ(row.at("version"), std::to_string(r["version"].number));
        EXPECT_EQ(row.at("name"), r["name"].text);
        EXPECT_EQ(row.at("family"), r["family"].text);
        EXPECT_EQ(row.at("catalogue_name"), r["catalogue_name"].text) << at;
        EXPECT_EQ(row.at("kind"), r["kind"].text) << at;
        EXPECT_EQ(row.at("mime"), r["mime"].text) << at;
        EXPECT_EQ(row.at("extensions"), joined(r["extensions"])) << at;
        EXPECT_EQ(row.at("puid"), joined(r["puid"])) << at;
        EXPECT_EQ(row.at("evidence"), r["evidence"].text) << at;
        EXPECT_EQ(row.at("warnings"), joined(r["warnings"])) << at;
        // The basis as one line: its step and what decided there.
        const Json& basis = r["basis"];
        if (basis["step"].text == "probe-order") {
            EXPECT_EQ(row.at("basis"),
                      "probe order " + std::to_string(basis["position"].number) + ": " + basis["name"].text)
                << at;
        } else if (basis["step"].text == "compound") {
            EXPECT_EQ(row.at("basis").rfind("compound stream " + basis["name"].text, 0), 0u) << at;
        } else {
            EXPECT_NE(row.at("basis"), "") << at;
        }
        EXPECT_EQ(row.at("status"), "identified");
        EXPECT_EQ(row.at("error"), "");
        // Every answer carries a MIME type, a basis and its evidence, and a
        // name that is not a placeholder.
        EXPECT_NE(r["mime"].text, "") << at;
        EXPECT_NE(r["basis"]["step"].text, "none") << at;
        EXPECT_NE(r["evidence"].text, "none") << at;
        EXPECT_EQ(r["name"].text.find("unnamed"), std::string::npos) << at;
    }
}

// An empty file has code -2, exit status 0 and nothing on standard error, which sets it apart from
// an unreadable one with code -1 and exit status 1.
TEST(Output, EmptyFileIsAResultNotAnError) {
    TempTree tree;
    const std::string empty = tree.Write("empty.txt", "");
    RunResult run = RunTool({empty});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, empty + ": empty file (code -2)\n");
    EXPECT_EQ(run.err, "");

    run = RunTool({"--json", empty});
    const auto records = JsonLines(run.out);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["status"].text, "empty");
    EXPECT_EQ(records[0]["code"].number, -2);
    EXPECT_EQ(records[0]["version"].kind, Json::Null);
    EXPECT_EQ(records[0]["name"].kind, Json::Null);
}

// ---- Directory trees, errors and exit statuses ------------------------------

TEST(Tree, DirectoriesAreWalkedInNameOrder) {
    TempTree tree;
    tree.Dir("b");
    tree.Dir("b/inner");
    tree.Write("c.txt", kText);
    tree.Write("a.gif", SampleBytes("gif.gif"));
    tree.Write("b/inner/z.pdf", SampleBytes("pdf.pdf"));
    tree.Write("b/m.txt", kText);
    const RunResult run = RunTool({tree.root()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, tree.Path("a.gif") + ": GIF image (code 512, version 0)\n" +
                           tree.Path("b/inner/z.pdf") + ": Portable Document Format (PDF) (code 107, version 0)\n" +
                           tree.Path("b/m.txt") + ": Plain text (ASCII) (code 1, version 0)\n" +
                           tree.Path("c.txt") + ": Plain text (ASCII) (code 1, version 0)\n");
}

TEST(Tree, AnUnreadableFileIsReportedAndTheScanGoesOn) {
    TempTree tree;
    tree.Write("a.txt", kText);
    const std::string locked = tree.Write("b-locked.txt", kText);
    chmod(locked.c_str(), 0);
    tree.Dir("c");
    tree.Write("c/d.txt", kText);
    const bool root = geteuid() == 0;  // root reads anything: run as nobody

    RunResult run = RunTool({tree.root()}, AsNobody(root));
    ASSERT_NE(run.status, 126) << "cannot run as nobody";
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pellux: " + locked + ": Permission denied\n");
    EXPECT_EQ(run.out, tree.Path("a.txt") + ": Plain text (ASCII) (code 1, version 0)\n" + tree.Path("c/d.txt") +
                           ": Plain text (ASCII) (code 1, version 0)\n");

    run = RunTool({"--json", tree.root()}, AsNobody(root));
    EXPECT_EQ(run.status, 1);
    const auto records = JsonLines(run.out);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1]["path"].text, locked);
    EXPECT_EQ(records[1]["status"].text, "error");
    EXPECT_EQ(records[1]["error"].text, "Permission denied");
    EXPECT_EQ(records[1]["code"].number, -1);
    EXPECT_EQ(records[1]["name"].kind, Json::Null);
    EXPECT_EQ(records[2]["status"].text, "identified");

    // An unlistable directory is a failure of its own; the rest is read.
    chmod(locked.c_str(), 0644);
    chmod(tree.Path("c").c_str(), 0);
    run = RunTool({"--csv", tree.root()}, AsNobody(root));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pellux: " + tree.Path("c") + ": Permission denied\n");
    const auto table = CsvTable(run.out);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[2].at("status"), "error");
    EXPECT_EQ(table[2].at("error"), "Permission denied");
}

TEST(Tree, ExitStatusTellsWhetherEveryPathWasRead) {
    const std::string text = kSamples + "/dos-text.txt";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* why;
    };
    const Case cases[] = {
        {{text}, 0, "read"},
        {{text, "/nonexistent/file"}, 1, "a missing path"},
        {{"--bogus", text}, 2, "an unknown option"},
        {{"-q", text}, 2, "an unknown short option"},
        {{"--hint"}, 2, "--hint without its number"},
        {{"--hint", "seven", text}, 2, "--hint with a word"},
        {{"--hint=99999999999", text}, 2, "--hint beyond 32 bits"},
        {{}, 2, "no path"},
        {{"--json", "--csv", text}, 2, "two output formats"},
        {{"-b", "--json", text}, 2, "-b with JSON"},
        {{"-0", text}, 2, "-0 without --files-from"},
        {{"--files-from", "-", "-"}, 2, "standard input twice"},
        {{"--catalogue", text}, 2, "--catalogue with a path"},
    };
    for (const Case& c : cases) {
        const RunResult run = RunTool(c.args);
        EXPECT_EQ(run.status, c.status) << c.why;
        if (c.status == 2) {
            EXPECT_EQ(run.out, "") << c.why;
            EXPECT_NE(run.err.find("pellux --help"), std::string::npos) << c.why;
        }
    }
    const RunResult missing = RunTool({text, "/nonexistent/file"});
    EXPECT_EQ(missing.out, text + ": Plain text (ASCII) (code 1, version 0)\n");
    EXPECT_EQ(missing.err, "pellux: /nonexistent/file: No such file or directory\n");
}

TEST(Tree, SymbolicLinksAreFollowedOnlyWithL) {
    TempTree tree;
    tree.Dir("real");
    tree.Write("real/a.gif", SampleBytes("gif.gif"));
    tree.Dir("top");
    ASSERT_EQ(symlink("../real", tree.Path("top/dir-link").c_str()), 0);
    ASSERT_EQ(symlink("../real/a.gif", tree.Path("top/file-link").c_str()), 0);
    tree.Write("top/text.txt", kText);

    RunResult run = RunTool({"-b", tree.Path("top")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Plain text (ASCII) (code 1, version 0)\n");

    run = RunTool({"-L", tree.Path("top")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, tree.Path("top/dir-link/a.gif") + ": GIF image (code 512, version 0)\n" +
                           tree.Path("top/file-link") + ": GIF image (code 512, version 0)\n" +
                           tree.Path("top/text.txt") + ": Plain text (ASCII) (code 1, version 0)\n");

    // A path named on the command line is followed without -L.
    run = RunTool({"-b", tree.Path("top/file-link")});
    EXPECT_EQ(run.out, "GIF image (code 512, version 0)\n");

    // With -L, a link back into the walk and a dangling link are failures;
    // the rest is read.
    ASSERT_EQ(symlink(".", tree.Path("real/self").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", tree.Path("real/dangling").c_str()), 0);
    run = RunTool({"-L", "-b", tree.Path("real")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "GIF image (code 512, version 0)\n");
    EXPECT_EQ(run.err, "pellux: " + tree.Path("real/dangling") + ": No such file or directory\n" +
                           "pellux: " + tree.Path("real/self") + ": Too many levels of symbolic links\n");
}

TEST(Tree, LinksLeadingToOneDirectoryHaveItWalkedOnce) {
    // Twenty levels, each directory holding a file and two links to the
    // next level: walked once per path, the last level would be met 2^20
    // times. Each directory is walked once; each further way to it is one
    // line on standard error, and no failure.
    TempTree tree;
    constexpr int kLevels = 20;
    const auto level = [](int i) { return std::string("L").append(std::to_string(i)); };
    for (int i = 0; i <= kLevels; ++i) {
        tree.Dir(level(i));
        tree.Write(level(i) + "/f.txt", kText);
        if (i == kLevels) continue;
        for (const char* link : {"a", "b"}) {
            ASSERT_EQ(symlink(("../" + level(i + 1)).c_str(), tree.Path(level(i) + "/" + link).c_str()), 0);
        }
    }
    const RunResult run = RunTool({"-L", "--json", tree.Path(level(0))});
    EXPECT_EQ(run.status, 0) << run.err.substr(0, 500);
    const auto records = JsonLines(run.out);
    EXPECT_EQ(records.size(), static_cast<std::size_t>(kLevels + 1));
    std::set<std::string> paths;
    std::string expected = tree.Path(level(0));
    for (const Json& r : records) paths.insert(r["path"].text);
    for (int i = 0; i <= kLevels; ++i) {
        EXPECT_TRUE(paths.count(expected + "/f.txt")) << expected;
        expected += "/a";
    }
    const auto notes = Lines(run.err);
    ASSERT_EQ(notes.size(), static_cast<std::size_t>(kLevels));
    EXPECT_EQ(notes.front(), "pellux: " + tree.Path(level(0)) + "/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/b" +
                                 ": directory already searched, not searched again");

    // A directory named twice is walked once too.
    const RunResult twice = RunTool({"-b", tree.Path(level(kLevels)), tree.Path(level(kLevels))});
    EXPECT_EQ(twice.status, 0);
    EXPECT_EQ(twice.out, "Plain text (ASCII) (code 1, version 0)\n");
    EXPECT_EQ(twice.err, "pellux: " + tree.Path(level(kLevels)) + ": directory already searched, not searched again\n");

    // One that could not be listed was not searched: named again, it fails again.
    const std::string locked = tree.Dir("locked");
    tree.Write("locked/f.txt", kText);
    chmod(locked.c_str(), 0);
    const RunResult denied = RunTool({locked, locked}, AsNobody(true));
    EXPECT_EQ(denied.status, 1);
    EXPECT_EQ(denied.err, "pellux: " + locked + ": Permission denied\npellux: " + locked + ": Permission denied\n");
}

TEST(Tree, APathLongerThanTheLibraryTakesIsStillIdentified) {
    // The library copies at most 299 characters of a path; the tool's own
    // input procedures open the file by its full path.
    TempTree tree;
    std::string relative;
    for (int i = 0; i < 8; ++i) {
        relative += std::string(40, static_cast<char>('a' + i));
        tree.Dir(relative);
        relative += "/";
    }
    const std::string file = tree.Write(relative + "deep.pdf", SampleBytes("pdf.pdf"));
    ASSERT_GT(file.size(), 300u);
    const RunResult run = RunTool({"-b", tree.root()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Portable Document Format (PDF) (code 107, version 0)\n");
}

// ---- Awkward names ------------------------------------------------------------

TEST(Names, NewlinesAndInvalidUtf8ComeBackExactly) {
    TempTree tree;
    const std::string names[] = {"new\nline.txt", std::string("bad\xff\xfe name.txt"), "tab\tand \"quote\",comma.txt",
                                 "back\\slash.txt", "caf\xc3\xa9 ok.txt", std::string("surrogate \xed\xb2\x80.txt"),
                                 std::string("overlong \xc0\xaf.txt"), "four bytes \xf0\x9f\x98\x80.txt",
                                 std::string("cut short \xe2\x82.txt")};
    for (const std::string& name : names) tree.Write(name, kText);

    RunResult run = RunTool({"--json", tree.root()});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(IsUtf8(run.out));  // as every JSON text must be
    std::set<std::string> fromJson;
    for (const Json& r : JsonLines(run.out)) fromJson.insert(r["path"].text);

    run = RunTool({"--csv", tree.root()});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(IsUtf8(run.out));
    std::set<std::string> fromCsv;
    for (const auto& row : CsvTable(run.out)) fromCsv.insert(UnescapeCsvPath(row.at("path")));
    // Every CSV record is one line: the escapes keep line ends out of paths.
    EXPECT_EQ(Lines(run.out).size(), std::size(names) + 1);

    std::set<std::string> expected;
    for (const std::string& name : names) expected.insert(tree.Path(name));
    EXPECT_EQ(fromJson, expected);
    EXPECT_EQ(fromCsv, expected);

    // In the JSON text, a byte outside UTF-8 is a surrogate escape and
    // well-formed UTF-8 stands as it is.
    run = RunTool({"--json", tree.Path(names[1]), tree.Path(names[4])});
    EXPECT_NE(run.out.find("bad\\uDCFF\\uDCFE name.txt"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("caf\xc3\xa9 ok.txt"), std::string::npos) << run.out;

    // People's lines keep one line per file.
    run = RunTool({tree.Path(names[0])});
    EXPECT_EQ(run.out, tree.Path("new\\nline.txt") + ": Plain text (ASCII) (code 1, version 0)\n");
}

TEST(Names, HumanLinesEscapeWhatIsNotPrintable) {
    // No name can send the terminal a control sequence or pass for another
    // name; -r writes the bytes as they are.
    struct Case {
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"back\\nslash", "back\\\\nslash"},
        {"tab\there", "tab\\there"},
        {"cr\rhere", "cr\\rhere"},
        {"escape \x1b[31mred", "escape \\x1B[31mred"},
        {"csi \x9b" "31m", "csi \\x9B31m"},
        {"c1 csi \xc2\x9b" "31m", "c1 csi \\xC2\\x9B31m"},
        {"del \x7f", "del \\x7F"},
        {"bad \xff\xfe", "bad \\xFF\\xFE"},
        {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
        // Right-to-left override, zero width space, byte order mark, line
        // separator, first strong isolate: invisible, or reordering the line.
        {"invoice\xe2\x80\xaetxt.exe", "invoice\\xE2\\x80\\xAEtxt.exe"},
        {"zero\xe2\x80\x8bwidth", "zero\\xE2\\x80\\x8Bwidth"},
        {"\xef\xbb\xbf" "bom", "\\xEF\\xBB\\xBF" "bom"},
        {"line\xe2\x80\xa8sep", "line\\xE2\\x80\\xA8sep"},
        {"iso\xe2\x81\xa8late", "iso\\xE2\\x81\\xA8late"},
        // Next to them, ordinary characters of three bytes stand as they are.
        {"dash\xe2\x80\x93ok \xe2\x80\xb0", "dash\xe2\x80\x93ok \xe2\x80\xb0"},
    };
    TempTree tree;
    for (const Case& c : cases) {
        const std::string path = tree.Write(c.name, kText);
        EXPECT_EQ(RunTool({path}).out, tree.Path(c.shown) + ": Plain text (ASCII) (code 1, version 0)\n") << c.shown;
        EXPECT_EQ(RunTool({"-r", path}).out, path + ": Plain text (ASCII) (code 1, version 0)\n") << c.shown;
        // Messages on standard error are escaped alike.
        EXPECT_EQ(RunTool({path + "-missing"}).err,
                  "pellux: " + tree.Path(c.shown) + "-missing: No such file or directory\n")
            << c.shown;
    }
    EXPECT_EQ(RunTool({"--raw", "--csv", tree.root()}).status, 2);
}

// ---- Standard input and lists of paths --------------------------------------

TEST(Input, StandardInputIsIdentifiedLikeAFile) {
    RunResult run = RunTool({"--json", "-"}, SampleBytes("gif.gif"));
    EXPECT_EQ(run.status, 0);
    auto records = JsonLines(run.out);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["path"].text, "-");
    EXPECT_EQ(records[0]["code"].number, 512);

    run = RunTool({"-", kSamples + "/pdf.pdf"}, kText);
    EXPECT_EQ(run.out, "-: Plain text (ASCII) (code 1, version 0)\n" + kSamples +
                           "/pdf.pdf: Portable Document Format (PDF) (code 107, version 0)\n");

    // Empty, a compound document (its stream found by the walk), and an
    // input past the bound held in memory: the answers by path. --block
    // keeps the block's answers.
    TempTree tree;
    std::string large = SampleBytes("works-mm.wps");
    large.resize(17u << 20, '\0');
    const std::string inputs[] = {"", SampleBytes("works-mm.wps"), large};
    for (const std::string& input : inputs) {
        const std::string path = tree.Write("input", input);
        for (const char* mode : {"--json", "--block"}) {
            std::vector<std::string> args = {"-b", mode, "-"};
            if (std::string(mode) == "--json") args.erase(args.begin());
            const RunResult piped = RunTool(args, input);
            args.back() = path;
            const RunResult byPath = RunTool(args);
            EXPECT_EQ(piped.status, 0) << piped.err;
            EXPECT_EQ(std::regex_replace(piped.out, std::regex("\"path\":\"[^\"]*\""), ""),
                      std::regex_replace(byPath.out, std::regex("\"path\":\"[^\"]*\""), ""))
                << input.size() << " bytes, " << mode;
        }
    }
    const std::string kWorksStream =
        "Microsoft Works for Windows 3.0-4.0 or Macintosh 4.0 document (code 39, version 0)\n";
    EXPECT_EQ(RunTool({"-b", "-"}, SampleBytes("works-mm.wps")).out, kWorksStream);
    EXPECT_EQ(RunTool({"-b", "-"}, "").out, "empty file (code -2)\n");

    // Redirected from a file, standard input is read in place: no
    // temporary file is needed, however long it is.
    RunOptions fromFile;
    fromFile.inputFile = tree.Write("input", large);
    fromFile.tmpdir = tree.Path("no-such-dir");
    run = RunTool({"-b", "-"}, fromFile);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kWorksStream);

    // Piped with no temporary file to be had, the input is identified
    // from the bytes held in memory, and a warning says so.
    RunOptions noTemporary;
    noTemporary.input = large;
    noTemporary.tmpdir = tree.Path("no-such-dir");
    run = RunTool({"-b", "-"}, noTemporary);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, kWorksStream);
    EXPECT_EQ(run.err, "pellux: standard input: cannot create a temporary file in " + tree.Path("no-such-dir") +
                            ": No such file or directory; identified from its first 16777216 bytes\n");
}

// The tool holds the sibling beside the library for its whole run, so the
// library's load and release for each input it does not recognise only
// count references: one load and one release, however many inputs.
TEST(Sibling, LoadedOnceForTheWholeRun) {
    TempTree tree;
    tree.Write(PELLUX_LIBRARY_NAME, ReadFile(PELLUX_SHARED_LIBRARY));
    tree.Write("TARVI.DLL", ReadFile(PELLUX_TEST_SIBLING));
    std::string unknown(256, '\0');
    for (std::size_t i = 0; i < unknown.size(); ++i) unknown[i] = static_cast<char>(0x80 + i % 0x70);
    const std::vector<std::string> inputs = {tree.Write("a", unknown), tree.Write("b", unknown),
                                             tree.Write("c", unknown)};
    const std::string log = tree.Path("log");
    // The tool then takes the copy in the tree, beside the test sibling,
    // because its run path ($ORIGIN, the build directory) is a RUNPATH,
    // which LD_LIBRARY_PATH comes before; with an old-style RPATH the
    // build's own library and its real sibling would be loaded, nothing
    // would be logged and the counts below would fail.
    setenv("LD_LIBRARY_PATH", tree.root().c_str(), 1);
    setenv("PELLUX_TEST_SIBLING_LOG", log.c_str(), 1);
    const RunResult run = RunTool(inputs);
    unsetenv("LD_LIBRARY_PATH");
    unsetenv("PELLUX_TEST_SIBLING_LOG");
    EXPECT_EQ(run.status, 0) << run.err;
    std::map<std::string, int> events;
    std::istringstream lines(ReadFile(log));
    for (std::string line; std::getline(lines, line);) ++events[line.substr(0, line.find(' '))];
    EXPECT_EQ(events["called"], 3) << ReadFile(log);
    EXPECT_EQ(events["load"], 1);
    EXPECT_EQ(events["unload"], 1);
}

TEST(Input, FilesFromReadsNewlineAndNulSeparatedLists) {
    TempTree tree;
    const std::string gif = tree.Write("a.gif", SampleBytes("gif.gif"));
    const std::string odd = tree.Write("odd\nname.pdf", SampleBytes("pdf.pdf"));
    const std::string dir = tree.Dir("dir");
    tree.Write("dir/x.txt", kText);

    // NUL-separated, from standard input and from a file: the name with a
    // line end in it is one entry; a listed directory is walked.
    const std::string nulList = gif + '\0' + odd + '\0' + dir + '\0';
    const std::string listFile = tree.Write("list.bin", nulList);
    const std::set<std::string> expected = {gif, odd, tree.Path("dir/x.txt")};
    for (const bool fromStdin : {true, false}) {
        const RunResult run = fromStdin ? RunTool({"--json", "-0", "--files-from", "-"}, nulList)
                                        : RunTool({"--json", "--null", "--files-from=" + listFile});
        EXPECT_EQ(run.status, 0) << run.err;
        std::set<std::string> paths;
        for (const Json& r : JsonLines(run.out)) {
            paths.insert(r["path"].text);
            EXPECT_EQ(r["status"].text, "identified");
        }
        EXPECT_EQ(paths, expected);
    }

    // One path per line; empty lines are skipped; a missing entry is an
    // error of its own.
    const RunResult run = RunTool({"-b", "--files-from", "-"}, gif + "\n\n" + tree.Path("missing") + "\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "GIF image (code 512, version 0)\n");
    EXPECT_EQ(run.err, "pellux: " + tree.Path("missing") + ": No such file or directory\n");

    // CR LF line ends: the CR is not part of the name.
    const RunResult crlf = RunTool({"-b", "--files-from", "-"}, gif + "\r\n" + dir + "\r\n");
    EXPECT_EQ(crlf.status, 0) << crlf.err;
    EXPECT_EQ(crlf.out, "GIF image (code 512, version 0)\nPlain text (ASCII) (code 1, version 0)\n");

    const RunResult noList = RunTool({"--files-from", tree.Path("no-list")});
    EXPECT_EQ(noList.status, 1);
    EXPECT_EQ(noList.err, "pellux: " + tree.Path("no-list") + ": No such file or directory\n");
}

TEST(Input, HintAndBlockPassThroughToTheLibrary) {
    // Five ".pa" lines are too few dot commands for WordStar unless the
    // caller's hint says WordStar; unhinted they are plain text.
    TempTree tree;
    const std::string dots = tree.Write("dots.txt", ".pa\r\n.pa\r\n.pa\r\n.pa\r\n.pa\r\nText.\r\n");
    EXPECT_EQ(RunTool({"-b", dots}).out, "Plain text (ASCII) (code 1, version 0)\n");
    EXPECT_EQ(RunTool({"-b", "--hint", "4", dots}).out, "WordStar 3.3 document (code 4, version 0)\n");
    EXPECT_EQ(RunTool({"-b", "--hint=4", "--block", dots}).out, "WordStar 3.3 document (code 4, version 0)\n");

    // A compound document's stream is found by the walk of a file; as a
    // block only its directory entry in the first bytes is seen.
    const std::string works = kSamples + "/works-mm.wps";
    EXPECT_EQ(RunTool({"-b", works}).out,
              "Microsoft Works for Windows 3.0-4.0 or Macintosh 4.0 document (code 39, version 0)\n");
    EXPECT_EQ(RunTool({"-b", "--block", works}).out,
              "Microsoft Works for Windows 3.0-4.0 document (code 39, version 1)\n");
}

// ---- Pipes, devices and sockets; interruption ----------------------------

// A listening socket at path, closed with the object.
struct Socket {
    int fd = -1;
    explicit Socket(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) return;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~Socket() {
        if (fd >= 0) close(fd);
    }
};

TEST(Special, PipesDevicesAndSocketsAreReportedNotRead) {
    // A FIFO without a writer or a terminal device would keep a reader
    // waiting for ever: by name, in a list or in a directory they are not
    // opened.
    TempTree tree;
    const std::string fifo = tree.Path("pipe.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string socketPath = tree.Path("s.sock");
    const Socket socket(socketPath);
    ASSERT_GE(socket.fd, 0);
    const std::string text = tree.Write("t.txt", kText);
    struct Case {
        std::string path;
        std::string kind;
        std::string mime;
    };
    const Case cases[] = {
        {fifo, "fifo (named pipe)", "inode/fifo"},
        {"/dev/null", "character special", "inode/chardevice"},
        {"/dev/ptmx", "character special", "inode/chardevice"},
        {socketPath, "socket", "inode/socket"},
    };
    std::string list, human;
    std::string csv = "path,code,version,name,family,puid,status,error,catalogue_name,kind,mime,extensions,basis,"
                      "evidence,warnings\n";
    for (const Case& c : cases) {
        list += c.path + "\n";
        human += c.path + ": " + c.kind + "\n";
        csv += c.path + ",,,,,,special," + c.kind + ",,," + c.mime + ",,none,none,\n";
    }
    RunResult run = RunTool({"--files-from", "-"}, list);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, human);
    EXPECT_EQ(run.err, "");
    run = RunTool({"--csv", fifo, "/dev/null", "/dev/ptmx", socketPath});
    EXPECT_EQ(run.out, csv);
    run = RunTool({"--json", fifo});
    ASSERT_EQ(JsonLines(run.out).size(), 1u);
    const Json record = JsonLines(run.out)[0];
    EXPECT_EQ(record["status"].text, "special");
    EXPECT_EQ(record["error"].text, "fifo (named pipe)");
    EXPECT_EQ(record["code"].kind, Json::Null);

    // In a directory they are passed over.
    run = RunTool({"-b", tree.root()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Plain text (ASCII) (code 1, version 0)\n");

    // -s reads devices and pipes; a socket still cannot be read.
    run = RunTool({"-s", "/dev/null", "/dev/zero", socketPath, text});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "/dev/null: empty file (code -2)\n/dev/zero: not recognised (code 0)\n" + socketPath +
                           ": socket\n" + text + ": Plain text (ASCII) (code 1, version 0)\n");
    EXPECT_EQ(RunTool({"-s", "--block", "-b", "/dev/zero"}).out, "not recognised (code 0)\n");
}

// ThreadSanitizer holds back a signal that lands outside a blocking call and
// now and then never hands it to the tool's handler: the tests that stop the
// tool by a signal run in the other builds.
#if defined(PELLUX_HAVE_TSAN)
#define PELLUX_SKIP_UNDER_TSAN() GTEST_SKIP() << "signals are delivered late under ThreadSanitizer"
#else
#define PELLUX_SKIP_UNDER_TSAN() (void)0
#endif

// Identifies two files, then waits on what never comes: a FIFO read with -s
// that no writer opens, or a list on standard input that stalls. The
// signal comes once both records are out. With threads, the file after the
// FIFO may be identified already: its record is not written, since a run
// on one thread would not have reached it.
TEST(Special, AnInterruptedScanKeepsEveryRecordAndSaysSo) {
    PELLUX_SKIP_UNDER_TSAN();
    TempTree tree;
    const std::string a = tree.Write("a.txt", kText);
    const std::string b = tree.Write("b.gif", SampleBytes("gif.gif"));
    const std::string fifo = tree.Path("stall.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    struct Case {
        int signal;
        int status;
        const char* name;
        bool fromList;
        const char* jobs;
    };
    const Case cases[] = {
        {SIGINT, 130, "SIGINT", false, "-j1"}, {SIGTERM, 143, "SIGTERM", false, "-j1"},
        {SIGINT, 130, "SIGINT", true, "-j1"},  {SIGINT, 130, "SIGINT", false, "-j4"},
        {SIGTERM, 143, "SIGTERM", false, "-j4"}, {SIGINT, 130, "SIGINT", true, "-j4"},
    };
    for (const Case& c : cases) {
        const std::string jobs = c.jobs;
        RunOptions options;
        options.signal = c.signal;
        options.signalAfterLines = 2;
        std::vector<std::string> args = {jobs, "--json", "-s"};
        if (c.fromList) {
            options.input = a + "\n" + b + "\n";
            options.holdInput = true;
            args.insert(args.end(), {"--files-from", "-"});
        } else {
            args.insert(args.end(), {a, b, fifo, a});
        }
        const RunResult run = RunTool(args, options);
        EXPECT_EQ(run.status, c.status) << c.name << " " << jobs << " " << run.err;
        const auto records = JsonLines(run.out);
        ASSERT_EQ(records.size(), 2u) << jobs << " " << run.out;
        EXPECT_EQ(records[0]["path"].text, a);
        EXPECT_EQ(records[1]["path"].text, b);
        EXPECT_EQ(run.out.back(), '\n');
        EXPECT_EQ(run.err, std::string("pellux: stopped by ") + c.name +
                               " after 2 files; every result so far is written\n");
    }
}

// A tool that waits in a write to a reader that stalls, or reads an input
// that never ends, still ends on SIGINT: the first ends the wait (or the
// read), and should the tool still run, the second ends it the default way.
TEST(Special, AStopSignalEndsAToolStuckOnItsOutputOrItsInput) {
    PELLUX_SKIP_UNDER_TSAN();
    TempTree tree;
    const std::string gif = tree.Write("a.gif", SampleBytes("gif.gif"));
    std::string list;
    for (int i = 0; i < 3000; ++i) list += gif + "\n";
    const std::string listFile = tree.Write("list.txt", list);

    for (const char* jobs : {"-j1", "-j4"}) {
        RunOptions stalled;
        stalled.outputStalled = true;
        stalled.signalWhenCaught = SIGINT;
        stalled.repeatSignal = true;
        const RunResult blocked = RunTool({jobs, "--files-from", listFile}, stalled);
        EXPECT_TRUE(blocked.status == 130 || blocked.killedBy == SIGINT)
            << jobs << ": status " << blocked.status << ", signal " << blocked.killedBy << ": " << blocked.err;
        // What the reader got is whole records.
        ASSERT_FALSE(blocked.out.empty()) << jobs;
        EXPECT_EQ(blocked.out.back(), '\n') << jobs;

        // /dev/zero is always ready to be read and never ends.
        RunOptions endless;
        endless.inputFile = "/dev/zero";
        endless.signalWhenCaught = SIGINT;
        const RunResult zeros = RunTool({jobs, "-"}, endless);
        EXPECT_EQ(zeros.status, 130) << jobs << ": signal " << zeros.killedBy;
        EXPECT_EQ(zeros.out, "") << jobs;
        EXPECT_EQ(zeros.err, "pellux: stopped by SIGINT after 0 files; every result so far is written\n") << jobs;
    }
}

// With SIGPIPE ignored, a closed output fails the write: the scan ends there
// with the reason, rather than walking on for nobody.
TEST(Output, AnOutputThatCannotBeWrittenEndsTheScan) {
    TempTree tree;
    const std::string gif = tree.Write("a.gif", SampleBytes("gif.gif"));
    const std::string list = tree.Write("list.txt", gif + "\n" + tree.Path("never-reached") + "\n");
    RunOptions options;
    options.outputClosed = true;
    const RunResult run = RunTool({"--files-from", list}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pellux: standard output: Broken pipe\n");
}

// ---- Threads (-j) -----------------------------------------------------------

// A tree of every kind a scan meets, in directories of a few hundred
// entries: recognised files (the samples' bytes), unrecognised and empty
// ones, a file nobody may read, a directory nobody may list, a pipe, a link
// to a directory and a link back up (both followed with -L only).
void WriteMixedTree(TempTree* tree) {
    std::vector<std::string> samples;
    for (const auto& row : ReadSamplesList()) samples.push_back(SampleBytes(row.file));
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int d = 0; d < 4; ++d) {
        const std::string dir = "d" + std::to_string(d);
        tree->Dir(dir);
        for (int f = 0; f < 150; ++f) {
            const std::string name = dir + "/f" + std::to_string(f);
            switch (f % 5) {
                case 0:
                case 1:
                case 2: tree->Write(name, samples[next() % samples.size()]); break;
                case 3: {
                    std::string noise(64 + next() % 2000, '\0');
                    for (char& c : noise) c = static_cast<char>(next() >> 24);
                    tree->Write(name, noise);
                    break;
                }
                default: tree->Write(name, ""); break;
            }
        }
    }
    chmod(tree->Write("d1/locked", kText).c_str(), 0);
    tree->Dir("d2/closed");
    tree->Write("d2/closed/hidden.txt", kText);
    chmod(tree->Path("d2/closed").c_str(), 0);
    mkfifo(tree->Path("d3/pipe").c_str(), 0644);
    symlink("../d0", tree->Path("d3/again").c_str());
    symlink("..", tree->Path("d3/up").c_str());
}

// Whatever the number of threads, a run writes what a run on one thread
// writes, byte for byte, on both streams, with the same exit status: the
// records in walk order, the errors and messages between them where they
// belong, the summary. The paths name the tree twice (walked once), a
// pipe and a device by name, a missing file, standard input and the samples.
TEST(Jobs, EveryThreadCountWritesWhatOneThreadWrites) {
    TempTree tree;
    WriteMixedTree(&tree);
    const std::string named = tree.Write("listed.txt", kText);
    const std::string fifo = tree.Path("named.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string list = tree.Write("list.txt", tree.Path("d0/f1") + "\n" + tree.Path("missing") + "\n" +
                                                        tree.Path("d1") + "\n" + named + "\n");
    const std::vector<std::string> paths = {tree.root(), kSamples, fifo, "/dev/null", tree.Path("missing"), "-",
                                            tree.root(), "--files-from", list};
    const std::vector<std::vector<std::string>> formats = {
        {},
        {"--json"},
        {"--csv"},
        {"-b", "--mime", "--puid"},
        {"--summary"},
        {"--json", "--summary", "-L"},
        {"--csv", "--block"},
    };
    RunOptions options = AsNobody(geteuid() == 0);  // root reads anything
    options.input = SampleBytes("gif.gif");
    for (const auto& format : formats) {
        std::vector<std::string> args = format;
        args.insert(args.end(), paths.begin(), paths.end());
        std::vector<std::string> serialArgs = {"-j", "1"};
        serialArgs.insert(serialArgs.end(), args.begin(), args.end());
        const RunResult serial = RunTool(serialArgs, options);
        ASSERT_NE(serial.status, 126) << "cannot run as nobody";
        std::string formatName;
        for (const std::string& f : format) formatName += f + " ";
        EXPECT_EQ(serial.status, 1) << formatName << serial.err;  // the locked file, the missing one
        EXPECT_GT(std::count(serial.out.begin(), serial.out.end(), '\n'), 700) << formatName;
        for (const char* jobs : {"-j4", "--jobs=16"}) {
            std::vector<std::string> parallelArgs = {jobs};
            parallelArgs.insert(parallelArgs.end(), args.begin(), args.end());
            const RunResult parallel = RunTool(parallelArgs, options);
            EXPECT_EQ(parallel.status, serial.status) << formatName << jobs;
            EXPECT_TRUE(parallel.out == serial.out) << formatName << jobs << ": standard output differs";
            EXPECT_EQ(parallel.err, serial.err) << formatName << jobs;
        }
    }
}

// Stopped in the middle of a long list (which then stalls, so that the
// run cannot end first), a run on eight threads has written whole records
// that a run on one thread writes first, and says how many.
TEST(Jobs, AnInterruptedRunWritesAPrefixOfTheSerialOutput) {
    PELLUX_SKIP_UNDER_TSAN();
    std::string list;
    const auto rows = ReadSamplesList();
    for (int i = 0; i < 3000; ++i) list += kSamples + "/" + rows[static_cast<std::size_t>(i) % rows.size()].file + "\n";
    const RunResult serial = RunTool({"-j1", "--csv", "--files-from", "-"}, list);
    ASSERT_EQ(serial.status, 0) << serial.err;
    RunOptions options;
    options.input = list;
    options.holdInput = true;
    options.signal = SIGINT;
    options.signalAfterLines = 100;
    const RunResult run = RunTool({"-j8", "--csv", "--files-from", "-"}, options);
    EXPECT_EQ(run.status, 130) << run.err;
    ASSERT_GT(run.out.size(), 0u);
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_EQ(serial.out.compare(0, run.out.size(), run.out), 0) << "not a prefix of the serial output";
    const auto records = CsvTable(run.out).size();
    EXPECT_EQ(run.err, "pellux: stopped by SIGINT after " + std::to_string(records) +
                           " files; every result so far is written\n");
}

TEST(Jobs, ACountOfThreadsIsAWholeNumberFromOne) {
    const std::string text = kSamples + "/dos-text.txt";
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-j", "0"}, {"-j"}, {"-jx"}, {"-j", "-1"}, {"-j", "+2"}, {"-j", "2x"}, {"-j", "1025"},
             {"--jobs="}, {"--jobs", "99999999999999999999"}, {"--jobs"}}) {
        std::vector<std::string> full = args;
        if (args.size() > 1 || args[0].size() > 2) full.push_back(text);
        const RunResult run = RunTool(full);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Lines(run.err).at(0), "pellux: -j needs a number of threads from 1 to 1024") << args.back();
    }
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-j", "1"}, {"-j3"}, {"-bj", "2"}, {"-bj2"}, {"--jobs", "1024"}, {"--jobs=5"}}) {
        std::vector<std::string> full = args;
        full.push_back(text);
        const RunResult run = RunTool(full);
        EXPECT_EQ(run.status, 0) << args.back() << run.err;
        EXPECT_NE(run.out.find("Plain text"), std::string::npos) << args.back();
    }
}

// ---- Summary, catalogue, help ------------------------------------------------

TEST(Summary, CountsLargestFirstWithBars) {
    TempTree tree;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) tree.Write(name, kText);
    for (const char* name : {"d.gif", "e.gif"}) tree.Write(name, SampleBytes("gif.gif"));
    tree.Write("f.pdf", SampleBytes("pdf.pdf"));
    RunResult run = RunTool({"--summary", "-b", tree.root()});
    EXPECT_EQ(run.status, 0);
    // Labels padded to the widest; the largest count gets 40 marks.
    const auto row = [](int count, const std::string& label, int marks) {
        const std::string widest = "Portable Document Format (PDF) (code 107, version 0)";
        return "  " + std::to_string(count) + "  " + label + std::string(widest.size() - label.size(), ' ') + "  " +
               std::string(static_cast<std::size_t>(marks), '#') + "\n";
    };
    const std::string summary = "\nSummary: 6 files\n" + row(3, "Plain text (ASCII) (code 1, version 0)", 40) +
                                row(2, "GIF image (code 512, version 0)", 27) +
                                row(1, "Portable Document Format (PDF) (code 107, version 0)", 13);
    ASSERT_GT(run.out.size(), summary.size());
    EXPECT_EQ(run.out.substr(run.out.size() - summary.size()), summary);

    // With JSON, the chart goes to standard error and the results stay
    // JSON Lines.
    run = RunTool({"--summary", "--json", tree.root()});
    EXPECT_EQ(JsonLines(run.out).size(), 6u);
    EXPECT_EQ(run.err, summary);
}

TEST(Catalogue, ListsEveryEntryInEachFormat) {
    RunResult run = RunTool({"--catalogue", "--json"});
    EXPECT_EQ(run.status, 0);
    std::vector<Json> entries;
    std::size_t formats = 0, families = 0;
    for (const Json& r : JsonLines(run.out)) {
        if (r["entry"].text == "answer") continue;
        (r["entry"].text == "format" ? formats : families) += 1;
        entries.push_back(r);
    }
    EXPECT_EQ(formats, 139u);
    EXPECT_EQ(families, 82u);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front()["name"].text, "ASCII (PC)");
    EXPECT_EQ(entries.front()["id"].number, 20);
    EXPECT_EQ(Strings(entries.front()["puid"]), std::vector<std::string>{"x-fmt/111"});
    EXPECT_EQ(entries.back()["name"].text, "Adobe Acrobat PDF");
    // Entries that share their pair with another, or stand for a version
    // text of their own, are listed as the catalogue holds them.
    const std::map<double, std::pair<std::string, std::string>> kept = {
        {24, {"0M", "ASCII (MAC)"}},       {28, {"0A", "ASCII (Windows)"}},
        {32, {"0X", "ASCII (UNIX)"}},      {80, {"1", "Microsoft Word 4.0"}},
        {192, {"1", "OfficeWriter 5.0"}},  {252, {"0", "Samna Word IV 1.0, 2.0"}},
        {368, {"0", "Interleaf Publisher 5.2"}}, {448, {"0", "FoxPro for Windows 2.5"}},
    };
    std::size_t found = 0;
    for (const Json& r : entries) {
        const auto it = kept.find(r["id"].number);
        if (r["entry"].text != "format" || it == kept.end()) continue;
        EXPECT_EQ(r["version"].text, it->second.first) << r["id"].number;
        EXPECT_EQ(r["name"].text, it->second.second) << r["id"].number;
        ++found;
    }
    EXPECT_EQ(found, kept.size());

    run = RunTool({"--catalogue", "--csv"});
    const auto table = CsvTable(run.out);
    ASSERT_GT(table.size(), 139u + 82u);
    EXPECT_EQ(table[137].at("name"), "WordPerfect for Windows 7.0");  // ID 568
    EXPECT_EQ(table[137].at("entry"), "format");
    EXPECT_EQ(table[139 + 72].at("codes"), "006,007,048,707");

    run = RunTool({"--catalogue"});
    EXPECT_NE(run.out.find(" 20  01   0   ASCII (PC)\n"), std::string::npos);
    EXPECT_NE(run.out.find(" 5216  006,007,048,707  WordPerfect\n"), std::string::npos);
}

TEST(Catalogue, ListsEveryAnswerWithItsCatalogueEntry) {
    RunResult run = RunTool({"--catalogue", "--json"});
    EXPECT_EQ(run.status, 0);
    std::vector<Json> answers;
    std::size_t families = 0;
    for (const Json& r : JsonLines(run.out)) {
        if (r["entry"].text == "answer") {
            answers.push_back(r);
        } else if (r["entry"].text == "family") {
            ++families;
        } else {
            EXPECT_EQ(r["entry"].text, "format");
        }
    }
    EXPECT_EQ(families, 82u);
    ASSERT_FALSE(answers.empty());
    // Beyond the catalogue's 139 entries: the pairs without one, and rows
    // for sibling identifiers.
    EXPECT_GT(answers.size(), 139u);
    const Json& first = answers.front();
    EXPECT_EQ(first["code"].number, 1);
    EXPECT_EQ(first["name"].text, "Plain text (ASCII)");
    EXPECT_EQ(first["catalogue_id"].number, 20);
    EXPECT_EQ(Strings(first["puid"]), std::vector<std::string>{"x-fmt/111"});
    std::set<std::string> catalogueNames;
    bool png = false, word97 = false;
    for (const Json& a : answers) {
        EXPECT_NE(a["mime"].text, "") << a["code"].number;
        const std::string names = a["catalogue_name"].text;
        for (std::size_t at = 0; at < names.size();) {
            const std::size_t next = names.find(" / ", at);
            catalogueNames.insert(names.substr(at, next == std::string::npos ? std::string::npos : next - at));
            at = next == std::string::npos ? names.size() : next + 3;
        }
        png = png || (a["code"].number == 504 && a["catalogue_id"].kind == Json::Null);
        word97 = word97 || (a["sibling"].number == 1125 && a["name"].text == "Microsoft Word 97-2003 Document");
    }
    EXPECT_TRUE(png);
    EXPECT_TRUE(word97);
    // Every format entry of the catalogue stands beside some answer, also
    // "Interleaf Publisher 5.2", which the catalogue files under the code
    // of Digital WPS-PLUS (45).
    for (std::uint32_t id = 20; id < 576; id += 4) {
        char name[128];
        ASSERT_GT(PelluxLoadString(id, name, sizeof name), 0) << id;
        EXPECT_TRUE(catalogueNames.count(name)) << id << " " << name;
    }

    run = RunTool({"--catalogue", "--csv"});
    const auto table = CsvTable(run.out);
    ASSERT_EQ(table.size(), 139u + 82u + answers.size());
    const auto& firstAnswer = table[139 + 82];
    EXPECT_EQ(firstAnswer.at("entry"), "answer");
    EXPECT_EQ(firstAnswer.at("codes"), "1");
    EXPECT_EQ(firstAnswer.at("name"), "Plain text (ASCII)");
    EXPECT_EQ(firstAnswer.at("catalogue_name"), "ASCII (PC) / ASCII (MAC) / ASCII (Windows) / ASCII (UNIX)");

    run = RunTool({"--catalogue"});
    EXPECT_NE(run.out.find("  1/0      Plain text (ASCII) [20 ASCII (PC) / "), std::string::npos);
    EXPECT_NE(run.out.find("  504/0    Portable Network Graphics (PNG)\n"), std::string::npos);
    EXPECT_NE(run.out.find(" 5216  006,007,048,707  WordPerfect\n"), std::string::npos);
}

TEST(Help, ExplainsEveryOptionAndTheManualPageToo) {
    const RunResult run = RunTool({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(RunTool({"-h"}).out, run.out);
    // Every option line of the help is followed, before the next one, by
    // an example: an indented line that runs pellux.
    std::set<std::string> options;
    const std::regex option("(^|[ ,])(--[a-z-]+|-[A-Za-z0])");
    std::string pending;  // the option line still waiting for its example
    for (const std::string& line : Lines(run.out)) {
        const bool isOption = line.rfind("  -", 0) == 0 || line.rfind("      --", 0) == 0;
        const bool isExample = line.rfind(std::string(26, ' '), 0) == 0 && line.find("pellux ") != std::string::npos;
        if (isOption || line.empty()) {
            EXPECT_EQ(pending, "") << "no example";
            pending.clear();
        }
        if (isOption) {
            pending = line;
            for (std::sregex_iterator m(line.begin(), line.end(), option), end; m != end; ++m) options.insert((*m)[2]);
        }
        if (isExample) pending.clear();
    }
    EXPECT_EQ(pending, "") << "no example";
    for (const char* expected : {"-b", "--brief", "-i", "--mime", "-r", "--raw", "-s", "--special-files", "--puid",
                                 "--json", "--csv",
                                 "--summary", "-L", "--dereference",
                                 "--files-from", "-0", "--null", "--block", "--hint", "-j", "--jobs", "--catalogue",
                                 "-h", "--help", "-V", "--version"}) {
        EXPECT_TRUE(options.count(expected)) << expected;
    }

    // The manual page documents the same options (groff writes - as \-).
    std::string manual = ReadFile(PELLUX_SOURCE_DIR "/doc/pellux.1");
    manual = std::regex_replace(manual, std::regex(R"(\\-)"), "-");
    for (const std::string& o : options) EXPECT_NE(manual.find(o), std::string::npos) << o << " not in pellux.1";

    // The tool's version and the run-time version of the library it loaded,
    // both the project's version here.
    const RunResult version = RunTool({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "pellux " PELLUX_VERSION_STRING "\nlibrary " PELLUX_VERSION_STRING "\n");
    EXPECT_NE(manual.find("\"pellux " PELLUX_VERSION_STRING "\""), std::string::npos)
        << "the manual page's title line names another version";
}

// ---- Progress on a terminal ------------------------------------------------

// A pseudo-terminal pair: the tool's standard error is the slave.
struct Terminal {
    // Both stay -1 if a step fails, which the test checks through slave. There is no destructor:
    // RunTool takes over both descriptors and closes them.
    int master = -1, slave = -1;
    Terminal() {
        // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test
        // process.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    }
};

// A scan that takes more than a second: the tool reads a FIFO (-s) that a
// thread opens and fills after 1.5 seconds.
RunResult SlowScan(TempTree& tree, RunOptions options) {
    const std::string first = tree.Write("a.txt", kText);
    const std::string fifo = tree.Path("slow.fifo");
    mkfifo(fifo.c_str(), 0644);
    const std::string last = tree.Write("z.gif", SampleBytes("gif.gif"));
    std::thread writer([fifo] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // Without a reader a non-blocking open fails: a tool that never got
        // to the FIFO cannot hang the test.
        int fd = -1;
        for (int tries = 0; fd < 0 && tries < 200; ++tries) {
            fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (fd >= 0) {
            const ssize_t ignored = write(fd, kText.data(), kText.size());
            (void)ignored;
            close(fd);
        }
    });
    RunResult run = RunTool({"-s", first, fifo, last}, options);
    writer.join();
    return run;
}

TEST(Progress, ShownOnAterminalOnlyAndNeverInTheResults) {
    TempTree tree;
    Terminal terminal;
    ASSERT_GE(terminal.slave, 0);
    std::string shown;
    RunOptions onTerminal;
    // The three terminal options belong together: the child gets the slave, and RunTool reads the
    // master into shown.
    onTerminal.stderrTerminal = terminal.slave;
    onTerminal.terminalMaster = terminal.master;
    onTerminal.terminalOutput = &shown;
    const RunResult run = SlowScan(tree, onTerminal);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(shown.find("pellux: 2 files,"), std::string::npos) << shown;
    EXPECT_NE(shown.find("files/s, in " + tree.root()), std::string::npos) << shown;
    // The line is erased at the end.
    EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K");
    EXPECT_EQ(Lines(run.out).size(), 3u);
    EXPECT_EQ(run.out.find("files/s"), std::string::npos);

    // Standard error that is not a terminal gets no progress.
    TempTree quiet;
    // Default options send standard error into a pipe. The scan is just as slow as before, so the
    // silence is not due to a run too short to show progress.
    const RunResult piped = SlowScan(quiet, {});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
}

// ---- Modern files the machine has --------------------------------------------

// A file on this machine whose first bytes are those given, or "" when there
// is none: the first regular file under dir, in directory order, within a
// few hundred entries.
std::string FirstFileStartingWith(const std::string& dir, const std::string& start) {
    std::error_code error;
    int looked = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(
             dir, std::filesystem::directory_options::skip_permission_denied, error);
         !error && it != std::filesystem::recursive_directory_iterator() && looked < 500; it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        ++looked;
        std::ifstream in(it->path(), std::ios::binary);
        std::string head(start.size(), '\0');
        if (in.read(head.data(), static_cast<std::streamsize>(head.size())) && head == start) return it->path().string();
    }
    return "";
}

void ExpectNotRecognised(const std::string& path) {
    const RunResult run = RunTool({path});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, path + ": not recognised (code 0)\n");
}

TEST(ForeignFiles, AnElfBinaryIsNotRecognised) {
    ExpectNotRecognised(PELLUX_TOOL);
    std::error_code error;
    const std::filesystem::path shell = std::filesystem::canonical("/bin/sh", error);
    if (error) GTEST_SKIP() << "no /bin/sh";
    if (ReadFile(shell.string()).rfind("\x7F" "ELF", 0) != 0) GTEST_SKIP() << shell << " is not an ELF binary";
    ExpectNotRecognised(shell.string());
}

TEST(ForeignFiles, AGzipFileIsNotRecognised) {
    const std::string gzip = FirstFileStartingWith("/usr/share/doc", "\x1F\x8B\x08");
    if (gzip.empty()) GTEST_SKIP() << "no gzip file under /usr/share/doc";
    ExpectNotRecognised(gzip);
}

TEST(ForeignFiles, ATimezoneFileIsNotRecognised) {
    const std::string zone = FirstFileStartingWith("/usr/share/zoneinfo", "TZif");
    if (zone.empty()) GTEST_SKIP() << "no timezone file under /usr/share/zoneinfo";
    ExpectNotRecognised(zone);
}

}  // namespace
}  // namespace plx::test
