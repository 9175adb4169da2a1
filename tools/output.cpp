#include "output.h"

#include <cctype>
#include <vector>

#include "puid_table.h"
#include "text_escape.h"

namespace plx::cli {
namespace {

const char* StatusName(Status status) {
    switch (status) {
        case Status::Identified: return "identified";
        case Status::Unrecognised: return "unrecognised";
        case Status::Empty: return "empty";
        case Status::Special: return "special";
        case Status::Error: return "error";
    }
    return "error";
}

std::vector<std::string> PuidsOfResult(const Identification& result) {
    if (result.status != Status::Identified) return {};
    return PuidsOf(result.code, result.version);
}

std::string Join(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (const std::string& item : items) {
        if (!out.empty()) out += separator;
        out += item;
    }
    return out;
}

std::string JsonPuidArray(const std::vector<std::string>& puids) {
    std::string out = "[";
    for (const std::string& puid : puids) {
        if (out.size() > 1) out += ",";
        out += JsonString(puid);
    }
    return out + "]";
}

class HumanWriter : public ResultWriter {
public:
    HumanWriter(const Options& options, const Catalogue& catalogue, std::FILE* out)
        : catalogue_(catalogue),
          out_(out),
          bare_(options.bare),
          raw_(options.raw),
          showPuid_(options.showPuid) {}

    bool Writes(const Identification& result) const override { return result.status != Status::Error; }

    void Write(const std::string& path, const Identification& result) override {
        if (!Writes(result)) return;
        std::string line = bare_ ? std::string() : (raw_ ? path : DisplayPath(path)) + ": ";
        line += DescribeResult(result, catalogue_);
        if (showPuid_ && result.status == Status::Identified) {
            const std::vector<std::string> puids = PuidsOfResult(result);
            line += puids.empty() ? " [no PUID]" : " [" + Join(puids, ", ") + "]";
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
};

class JsonWriter : public ResultWriter {
public:
    JsonWriter(const Catalogue& catalogue, std::FILE* out) : catalogue_(catalogue), out_(out) {}

    bool Writes(const Identification&) const override { return true; }

    void Write(const std::string& path, const Identification& result) override {
        const bool identified = result.status == Status::Identified;
        std::string line = "{\"path\":" + JsonString(path);
        // A special file that was not read has no result of the library.
        line += ",\"code\":";
        line += result.status == Status::Special ? "null" : std::to_string(result.code);
        line += ",\"version\":";
        line += result.code >= 0 && result.status != Status::Error ? std::to_string(result.version) : "null";
        line += ",\"name\":";
        line += identified ? JsonString(catalogue_.DisplayName(result.code, result.version)) : "null";
        line += ",\"family\":";
        const std::optional<std::string> family =
            identified ? catalogue_.Family(result.code, result.version) : std::nullopt;
        line += family ? JsonString(*family) : "null";
        line += ",\"puid\":" + JsonPuidArray(PuidsOfResult(result));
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

class CsvWriter : public ResultWriter {
public:
    CsvWriter(const Catalogue& catalogue, std::FILE* out) : catalogue_(catalogue), out_(out) {}

    bool Writes(const Identification&) const override { return true; }

    void Begin() override { std::fputs("path,code,version,name,family,puid,status,error\n", out_); }

    void Write(const std::string& path, const Identification& result) override {
        const bool identified = result.status == Status::Identified;
        const std::optional<std::string> family =
            identified ? catalogue_.Family(result.code, result.version) : std::nullopt;
        std::string line = CsvField(CsvEscapedPath(path));
        line += ",";
        if (result.status != Status::Special) line += std::to_string(result.code);
        line += ",";
        if (result.code >= 0 && result.status != Status::Error) line += std::to_string(result.version);
        line += ",";
        if (identified) line += CsvField(catalogue_.DisplayName(result.code, result.version));
        line += "," + CsvField(family.value_or(""));
        line += "," + CsvField(Join(PuidsOfResult(result), ";"));
        line += std::string(",") + StatusName(result.status);
        line += "," + CsvField(result.error);
        line += "\n";
        std::fputs(line.c_str(), out_);
    }

private:
    const Catalogue& catalogue_;
    std::FILE* out_;
};

// A catalogue version text that is a version index ("0".."6"), not one of
// the ASCII line-end flavours ("0M").
bool IsVersionIndex(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

std::vector<std::string> PuidsOfEntry(const FormatEntry& entry) {
    if (!IsVersionIndex(entry.versionText)) return {};
    return PuidsOf(entry.code, static_cast<std::uint32_t>(std::stoul(entry.versionText)));
}

}  // namespace

std::unique_ptr<ResultWriter> MakeResultWriter(const Options& options, const Catalogue& catalogue,
                                               std::FILE* out) {
    switch (options.format) {
        case OutputFormat::Json: return std::make_unique<JsonWriter>(catalogue, out);
        case OutputFormat::Csv: return std::make_unique<CsvWriter>(catalogue, out);
        case OutputFormat::Human: break;
    }
    return std::make_unique<HumanWriter>(options, catalogue, out);
}

std::string DescribeResult(const Identification& result, const Catalogue& catalogue) {
    switch (result.status) {
        case Status::Identified:
            return catalogue.DisplayName(result.code, result.version) + " (code " + std::to_string(result.code) +
                   ", version " + std::to_string(result.version) + ")";
        case Status::Unrecognised: return "not recognised (code 0)";
        case Status::Empty: return "empty file (code -2)";
        case Status::Special: return result.error.empty() ? "special file" : result.error;
        case Status::Error: return "could not be read";
    }
    return "could not be read";
}

void WriteCatalogue(OutputFormat format, const Catalogue& catalogue, std::FILE* out) {
    if (format == OutputFormat::Json) {
        for (const FormatEntry& e : catalogue.formats()) {
            std::fprintf(out, "{\"entry\":\"format\",\"id\":%u,\"code\":%d,\"version\":%s,\"name\":%s,\"puid\":%s}\n",
                         e.firstId, e.code, JsonString(e.versionText).c_str(), JsonString(e.name).c_str(),
                         JsonPuidArray(PuidsOfEntry(e)).c_str());
        }
        for (const FamilyEntry& f : catalogue.families()) {
            std::string codes = "[";
            for (std::int32_t code : f.codes) codes += (codes.size() > 1 ? "," : "") + std::to_string(code);
            std::fprintf(out, "{\"entry\":\"family\",\"id\":%u,\"codes\":%s],\"name\":%s}\n", f.firstId,
                         codes.c_str(), JsonString(f.name).c_str());
        }
        return;
    }
    if (format == OutputFormat::Csv) {
        std::fputs("entry,id,codes,version,name,puid\n", out);
        for (const FormatEntry& e : catalogue.formats()) {
            std::fprintf(out, "format,%u,%s,%s,%s,%s\n", e.firstId, CsvField(e.codeText).c_str(),
                         CsvField(e.versionText).c_str(), CsvField(e.name).c_str(),
                         CsvField(Join(PuidsOfEntry(e), ";")).c_str());
        }
        for (const FamilyEntry& f : catalogue.families()) {
            std::fprintf(out, "family,%u,%s,,%s,\n", f.firstId, CsvField(f.codesText).c_str(),
                         CsvField(f.name).c_str());
        }
        return;
    }
    std::fprintf(out, "Format entries (%zu): ID, code, version, name\n", catalogue.formats().size());
    for (const FormatEntry& e : catalogue.formats()) {
        std::fprintf(out, "  %5u  %-4s %-3s %s\n", e.firstId, e.codeText.c_str(), e.versionText.c_str(),
                     e.name.c_str());
    }
    std::fprintf(out, "\nFamily entries (%zu): ID, codes, name\n", catalogue.families().size());
    for (const FamilyEntry& f : catalogue.families()) {
        std::fprintf(out, "  %5u  %-16s %s\n", f.firstId, f.codesText.c_str(), f.name.c_str());
    }
}

}  // namespace plx::cli
