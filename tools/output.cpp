// SPDX-License-Identifier: BSD-2-Clause
#include "output.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "answers.h"
#include "text_escape.h"

namespace plx::cli {
namespace {

// Turns identification results into text records, as human lines, JSON Lines or CSV, and prints
// the catalogue in the same three formats. MakeResultWriter picks a writer; its caller runs Begin
// once and then Write for each result. Write asks DescribeIdentified for the details of an
// identified file and uses an empty Answer for any other status, so those fields come out empty or
// null. It builds the whole line in a string and hands it over in one fputs. Writers keep only
// references to the catalogue and the stream, so both must outlive them. WriteCatalogue works
// without a writer and draws on the catalogue and the answer table.
const char* StatusName(Status status) {
    switch (status) {
        case Status::Identified: return "identified";
        case Status::Unrecognised: return "unrecognised";
        case Status::Empty: return "empty";
        case Status::Special: return "special";
        case Status::Error: return "error";
    }
    // Reached only by a value outside the listed ones. The switch has no default label, which lets
    // compilers warn when a new Status lacks a case.
    return "error";
}

// The separator goes in front of an item only once out holds text, so no items give an empty
// string and a single item is returned as it is.
std::string Join(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (const std::string& item : items) {
        if (!out.empty()) out += separator;
        out += item;
    }
    return out;
}

// A size above 1 means that something already follows the bracket. This works because a JSON
// string has at least its two quotes, so even an empty item makes out grow. An empty list gives
// [].
std::string JsonArray(const std::vector<std::string>& items) {
    std::string out = "[";
    for (const std::string& item : items) {
        if (out.size() > 1) out += ",";
        out += JsonString(item);
    }
    return out + "]";
}

// The MIME type of any result: the format's for an identified one, and the
// conventions of other identifiers for an empty or unrecognised file and a
// special file that was not read.
std::string MimeOf(const Identification& result, const Answer& answer) {
    // Rows are matched by the exact text of Identification::error, so a change in the wording of a
    // kind has to be made here too; otherwise the lookup finds nothing and the type comes back
    // empty.
    struct SpecialMime {
        const char* kind;  // the kind Identification::error names
        const char* mime;
    };
    static constexpr SpecialMime kSpecialMimes[] = {
        {"fifo (named pipe)", "inode/fifo"},
        {"character special", "inode/chardevice"},
        {"block special", "inode/blockdevice"},
        {"socket", "inode/socket"},
    };
    // Only the Identified case reads answer, so callers may pass an empty one for the others. An
    // empty return means that there is no type to give, as for a file that couldn't be read;
    // JsonWriter turns that into null.
    switch (result.status) {
        case Status::Identified: return answer.mime;
        case Status::Empty: return "inode/x-empty";
        case Status::Unrecognised: return "application/octet-stream";
        case Status::Special:
            for (const SpecialMime& special : kSpecialMimes) {
                if (result.error == special.kind) return special.mime;
            }
            return "";
        case Status::Error: break;
    }
    return "";
}

// The step is written for every basis and the other keys only where they apply, so a reader has to
// expect them to be absent. A probe-order basis, for instance, carries step, name and position,
// while a sibling basis carries step and identifier.
std::string JsonBasis(const PelluxResult& basis) {
    std::string out = "{\"step\":" + JsonString(BasisStep(basis));
    if (basis.basis == PELLUX_BASIS_HINT || basis.basis == PELLUX_BASIS_PROBE_ORDER ||
        basis.basis == PELLUX_BASIS_COMPOUND || basis.basis == PELLUX_BASIS_FOREIGN) {
        out += ",\"name\":" + JsonString(basis.basisName);
    }
    if (basis.basis == PELLUX_BASIS_PROBE_ORDER) out += ",\"position\":" + std::to_string(basis.position);
    // The refinement is optional even for a compound basis: an empty C string means none, and the
    // key is then left out.
    if (basis.basis == PELLUX_BASIS_COMPOUND && basis.refinement[0] != '\0') {
        out += ",\"refinement\":" + JsonString(basis.refinement);
    }
    if (basis.basis == PELLUX_BASIS_SIBLING) out += ",\"identifier\":" + std::to_string(basis.sibling);
    return out + "}";
}

// Copies the flags it needs, so the Options object may go away after construction, unlike the
// catalogue and the stream.
class HumanWriter : public ResultWriter {
public:
    HumanWriter(const Options& options, const Catalogue& catalogue, std::FILE* out)
        : catalogue_(catalogue),
          out_(out),
          bare_(options.bare),
          raw_(options.raw),
          showPuid_(options.showPuid),
          mime_(options.mime) {}

    bool Writes(const Identification& result) const override { return result.status != Status::Error; }

    void Write(const std::string& path, const Identification& result) override {
        // Asking Writes here keeps the two methods in agreement: a result that Writes denies
        // leaves no trace on the output, even if the caller didn't ask first.
        if (!Writes(result)) return;
        // Bare wins over raw, since without a path there is nothing to escape. Otherwise the path
        // goes out either byte for byte or through DisplayPath, followed by a colon and a space.
        std::string line = bare_ ? std::string() : (raw_ ? path : DisplayPath(path)) + ": ";
        const Answer answer = result.status == Status::Identified ? DescribeIdentified(result) : Answer{};
        // An unrecognised DRAFT.DOC reads "DRAFT.DOC: not recognised (code 0)" by default and
        // "DRAFT.DOC: application/octet-stream" with --mime.
        line += mime_ ? MimeOf(result, answer) : DescribeResult(result, catalogue_);
        // Added after either form of the description, but only for identified files. An empty list
        // is spelled out as [no PUID], so the reader can tell it from a run without --puid.
        if (showPuid_ && result.status == Status::Identified) {
            line += answer.puids.empty() ? " [no PUID]" : " [" + Join(answer.puids, ", ") + "]";
        }
        line += '\n';
        std::fputs(line.c_str(), out_);
    }

private:
    const Catalogue& catalogue_;
    std::FILE* out_;
    bool bare_;
    bool raw_;
    bool showPuid_;
    bool mime_;
};

// Writes a record for every result, failures included. Each key is present in each record, with
// null or an empty array where there is nothing to say, except error, which appears only for the
// Error and Special statuses.
class JsonWriter : public ResultWriter {
public:
    JsonWriter(const Catalogue& catalogue, std::FILE* out) : catalogue_(catalogue), out_(out) {}

    bool Writes(const Identification&) const override { return true; }

    void Write(const std::string& path, const Identification& result) override {
        const bool identified = result.status == Status::Identified;
        const Answer answer = identified ? DescribeIdentified(result) : Answer{};
        // The path skips DisplayPath, whose escapes are for human lines; JsonString does the
        // quoting that JSON needs.
        std::string line = "{\"path\":" + JsonString(path);
        // A special file that was not read has no result of the library.
        line += ",\"code\":";
        line += result.status == Status::Special ? "null" : std::to_string(result.code);
        line += ",\"version\":";
        // A negative code has no version, and neither has a failed read, whatever its code. An
        // unrecognised file with code 0 still gets its version number.
        line += result.code >= 0 && result.status != Status::Error ? std::to_string(result.version) : "null";
        line += ",\"name\":";
        line += identified ? JsonString(answer.name) : "null";
        line += ",\"family\":";
        // The family is looked up by code for identified files only, and even then the catalogue
        // may have none, hence the optional.
        const std::optional<std::string> family =
            identified ? catalogue_.Family(result.code) : std::nullopt;
        line += family ? JsonString(*family) : "null";
        line += ",\"catalogue_name\":";
        line += identified && !answer.catalogueName.empty() ? JsonString(answer.catalogueName) : "null";
        line += ",\"kind\":";
        line += identified ? JsonString(answer.kind) : "null";
        const std::string mime = MimeOf(result, answer);
        line += ",\"mime\":";
        // JSON tells an absent type from an empty string, so the empty return of MimeOf becomes
        // null here; the CSV writer leaves its field empty.
        line += mime.empty() ? "null" : JsonString(mime);
        line += ",\"extensions\":" + JsonArray(answer.extensions);
        line += ",\"puid\":" + JsonArray(answer.puids);
        line += ",\"basis\":" + JsonBasis(result.basis);
        line += ",\"evidence\":" + JsonString(EvidenceName(result.basis));
        line += ",\"warnings\":" + JsonArray(WarningsFor(path, result, answer));
        line += ",\"status\":" + JsonString(StatusName(result.status));
        if (result.status == Status::Error || result.status == Status::Special) {
            line += ",\"error\":" + JsonString(result.error);
        }
        line += "}\n";
        std::fputs(line.c_str(), out_);
    }

private:
    const Catalogue& catalogue_;
    std::FILE* out_;
};

// Carries the same facts as JsonWriter in fixed columns. CSV has no null, so a missing value is an
// empty field, and lists are joined with semicolons inside one field.
class CsvWriter : public ResultWriter {
public:
    CsvWriter(const Catalogue& catalogue, std::FILE* out) : catalogue_(catalogue), out_(out) {}

    bool Writes(const Identification&) const override { return true; }

    // These 15 names must stay in step with Write, which emits the path and then 14 calls of add
    // in the same order. A column added to one and not to the other would shift the data under the
    // wrong headings.
    void Begin() override {
        std::fputs("path,code,version,name,family,puid,status,error,catalogue_name,kind,mime,extensions,basis,evidence,"
                   "warnings\n",
                   out_);
    }

    void Write(const std::string& path, const Identification& result) override {
        const bool identified = result.status == Status::Identified;
        const Answer answer = identified ? DescribeIdentified(result) : Answer{};
        const std::optional<std::string> family =
            identified ? catalogue_.Family(result.code) : std::nullopt;
        std::string line = CsvField(CsvEscapedPath(path));
        // One field after another, each behind its comma: the columns of
        // earlier releases first, in their places, then the answer's.
        const auto add = [&line](const std::string& field) {
            line += ',';
            line += field;
        };
        add(result.status != Status::Special ? std::to_string(result.code) : std::string());
        add(result.code >= 0 && result.status != Status::Error ? std::to_string(result.version) : std::string());
        add(identified ? CsvField(answer.name) : std::string());
        add(CsvField(family.value_or("")));
        add(CsvField(Join(answer.puids, ";")));
        // Goes in without CsvField because StatusName returns only fixed lower-case words.
        add(StatusName(result.status));
        // Written whatever the status is, while JSON has the key only for errors and special
        // files.
        add(CsvField(result.error));
        add(CsvField(answer.catalogueName));
        add(CsvField(answer.kind));
        add(CsvField(MimeOf(result, answer)));
        add(CsvField(Join(answer.extensions, ";")));
        add(CsvField(BasisText(result.basis)));
        add(EvidenceName(result.basis));
        add(CsvField(Join(WarningsFor(path, result, answer), ";")));
        line += "\n";
        std::fputs(line.c_str(), out_);
    }

private:
    const Catalogue& catalogue_;
    std::FILE* out_;
};

}  // namespace

// The caller owns the writer, but the writer doesn't own the stream and never closes it. Human
// leaves the switch by break, so the last return serves it and any value outside the enum.
std::unique_ptr<ResultWriter> MakeResultWriter(const Options& options, const Catalogue& catalogue,
                                               std::FILE* out) {
    switch (options.format) {
        case OutputFormat::Json: return std::make_unique<JsonWriter>(catalogue, out);
        case OutputFormat::Csv: return std::make_unique<CsvWriter>(catalogue, out);
        case OutputFormat::Human: break;
    }
    return std::make_unique<HumanWriter>(options, catalogue, out);
}

// The codes 0 and -2 are part of the fixed wording here and aren't read from the result. For a
// special file the text is the kind held in error, with a general phrase when that is empty.
std::string DescribeResult(const Identification& result, const Catalogue& catalogue) {
    switch (result.status) {
        case Status::Identified:
            return DescribeIdentified(result).name + " (code " + std::to_string(result.code) +
                   ", version " + std::to_string(result.version) + ")";
        case Status::Unrecognised: return "not recognised (code 0)";
        case Status::Empty: return "empty file (code -2)";
        case Status::Special: return result.error.empty() ? "special file" : result.error;
        case Status::Error: return "could not be read";
    }
    return "could not be read";
}

namespace {

// The PUIDs of a format entry: those of the answers that name it, main ones
// first, each once.
std::vector<std::string> PuidsOfEntry(const FormatEntry& entry, const std::vector<Answer>& answers) {
    std::vector<std::string> puids;
    for (const Answer& a : answers) {
        if (a.code != entry.code) continue;
        bool names = false;
        // A catalogue name may list several entries separated by " / ", and each piece is compared
        // whole, so "Foo" doesn't match "Foobar". With "Foo / Bar" the first piece is 0 to 3, at
        // becomes 6, the second piece is 6 to 9, and at becomes 12, past the size of 9, which ends
        // the loop. The bound matters: compare throws when its start lies beyond the end.
        for (std::size_t at = 0; at <= a.catalogueName.size() && !names;) {
            // For the last piece find returns npos, the largest size_t, and min turns that into
            // the end of the string.
            const std::size_t next = std::min(a.catalogueName.find(" / ", at), a.catalogueName.size());
            names = a.catalogueName.compare(at, next - at, entry.name) == 0;
            // Skips the three characters of the separator.
            at = next + 3;
        }
        if (!names || a.puids.empty()) continue;
        // Takes only the first PUID of an answer, which the test above guarantees to exist. The
        // linear search drops repeats while keeping the order of the answer table, which a set
        // would lose.
        if (std::find(puids.begin(), puids.end(), a.puids.front()) == puids.end()) puids.push_back(a.puids.front());
    }
    return puids;
}

}  // namespace

// The catalogue's format and family entries first, as earlier releases
// listed them, then every row of the answer table.
void WriteCatalogue(OutputFormat format, const Catalogue& catalogue, std::FILE* out) {
    // Fetched once, because the same table serves both the PUID lookup of each format entry and
    // the answer rows at the end.
    const std::vector<Answer> answers = AllAnswers();
    if (format == OutputFormat::Json) {
        // One object per line, with the entry key telling the three kinds of row apart. JsonString
        // brings its own quotes, so the %s in the formats stand without any.
        for (const FormatEntry& e : catalogue.formats()) {
            std::fprintf(out, "{\"entry\":\"format\",\"id\":%u,\"code\":%d,\"version\":%s,\"name\":%s,\"puid\":%s}\n",
                         e.firstId, e.code, JsonString(e.versionText).c_str(), JsonString(e.name).c_str(),
                         JsonArray(PuidsOfEntry(e, answers)).c_str());
        }
        for (const FamilyEntry& f : catalogue.families()) {
            // The closing bracket is in the format string below, not in codes: for codes 3 and 5
            // the string is "[3,5" and the row gets "[3,5]".
            std::string codes = "[";
            for (std::int32_t code : f.codes) {
                if (codes.size() > 1) codes += ',';
                codes += std::to_string(code);
            }
            std::fprintf(out, "{\"entry\":\"family\",\"id\":%u,\"codes\":%s],\"name\":%s}\n", f.firstId,
                         codes.c_str(), JsonString(f.name).c_str());
        }
        for (const Answer& a : answers) {
            std::string line = "{\"entry\":\"answer\",\"code\":" + std::to_string(a.code);
            line += ",\"version\":" + std::to_string(a.version);
            // Zero means none for the sibling and for the catalogue id below, and is written as
            // null so that it can't be taken for a real number.
            line += ",\"sibling\":" + (a.sibling > 0 ? std::to_string(a.sibling) : std::string("null"));
            line += ",\"name\":" + JsonString(a.name);
            line += ",\"catalogue_id\":" + (a.catalogueId > 0 ? std::to_string(a.catalogueId) : std::string("null"));
            line += ",\"catalogue_name\":" + (a.catalogueName.empty() ? std::string("null") : JsonString(a.catalogueName));
            line += ",\"kind\":" + JsonString(a.kind);
            line += ",\"mime\":" + JsonString(a.mime);
            line += ",\"extensions\":" + JsonArray(a.extensions);
            line += ",\"puid\":" + JsonArray(a.puids) + "}\n";
            std::fputs(line.c_str(), out);
        }
        return;
    }
    if (format == OutputFormat::Csv) {
        // The columns of earlier releases first; an answer's code is in
        // "codes".
        std::fputs("entry,id,codes,version,name,puid,sibling,catalogue_id,catalogue_name,kind,mime,extensions\n", out);
        // All three kinds of row must have the 12 columns of the header, so the unused ones are
        // held open by bare commas: a format row fills six fields and leaves six empty, and a
        // family row also skips the version.
        for (const FormatEntry& e : catalogue.formats()) {
            std::fprintf(out, "format,%u,%s,%s,%s,%s,,,,,,\n", e.firstId, CsvField(e.codeText).c_str(),
                         CsvField(e.versionText).c_str(), CsvField(e.name).c_str(),
                         CsvField(Join(PuidsOfEntry(e, answers), ";")).c_str());
        }
        for (const FamilyEntry& f : catalogue.families()) {
            std::fprintf(out, "family,%u,%s,,%s,,,,,,,\n", f.firstId, CsvField(f.codesText).c_str(),
                         CsvField(f.name).c_str());
        }
        for (const Answer& a : answers) {
            // The strings behind these c_str() pointers are temporaries that live until the whole
            // fprintf call has ended. Moving one of the pointers into a variable before the call
            // would leave it dangling.
            std::fprintf(out, "answer,,%d,%u,%s,%s,%s,%s,%s,%s,%s,%s\n", a.code, a.version, CsvField(a.name).c_str(),
                         CsvField(Join(a.puids, ";")).c_str(),
                         a.sibling > 0 ? std::to_string(a.sibling).c_str() : "",
                         a.catalogueId > 0 ? std::to_string(a.catalogueId).c_str() : "",
                         CsvField(a.catalogueName).c_str(), CsvField(a.kind).c_str(), CsvField(a.mime).c_str(),
                         CsvField(Join(a.extensions, ";")).c_str());
        }
        return;
    }
    // The human listing has three headed sections and leaves out PUIDs, kinds, types and
    // extensions, which only JSON and CSV carry. The widths in the formats are minimums: a longer
    // list of codes pushes the name to the right and is not cut.
    std::fprintf(out, "Format entries (%zu): ID, code, version, name\n", catalogue.formats().size());
    for (const FormatEntry& e : catalogue.formats()) {
        std::fprintf(out, "  %5u  %-4s %-3s %s\n", e.firstId, e.codeText.c_str(), e.versionText.c_str(),
                     e.name.c_str());
    }
    std::fprintf(out, "\nFamily entries (%zu): ID, codes, name\n", catalogue.families().size());
    for (const FamilyEntry& f : catalogue.families()) {
        std::fprintf(out, "  %5u  %-16s %s\n", f.firstId, f.codesText.c_str(), f.name.c_str());
    }
    std::fprintf(out, "\nAnswers (%zu): code, version, name [catalogue entry]\n", answers.size());
    for (const Answer& a : answers) {
        std::string line = "  " + std::to_string(a.code) + "/" + std::to_string(a.version);
        // Pads to 11 characters so that the names line up, but always by at least one space. "
        // 7/2" has 5 characters and grows to 11; a prefix of 12 grows to 13 and only breaks the
        // alignment.
        line.resize(std::max<std::size_t>(line.size() + 1, 11), ' ');
        line += a.name;
        if (a.sibling > 0) line += " (sibling identifier " + std::to_string(a.sibling) + ")";
        // The id is printed only together with a name, so an answer without a catalogue entry ends
        // after its own name or sibling note.
        if (!a.catalogueName.empty()) line += " [" + std::to_string(a.catalogueId) + " " + a.catalogueName + "]";
        line += "\n";
        std::fputs(line.c_str(), out);
    }
}

}  // namespace plx::cli
