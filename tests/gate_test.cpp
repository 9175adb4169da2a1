// SPDX-License-Identifier: BSD-2-Clause
// Gates: the least a header must hold before a recogniser can answer, which
// the recogniser tests first and the dispatcher reads to pass over it
// without a call. Passing over is exact only while a shut gate means the
// answer 0 with the version slot left alone, so that is tested for every
// gate, with headers that carry the rest of a lead behind a wrong first
// byte, a whole lead one byte too short, a mark with a byte wrong or a byte
// off its offset, and the like; and the dispatcher's
// answers are compared with those of every row run in turn. (Whether a gate
// is as wide as its format is a matter for each format's own tests and the
// answer checker: a recogniser tests its gate first, so a gate too narrow
// or too wide agrees with itself here.)
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "frame/dispatch_tables.h"
#include "frame/dispatcher.h"
#include "recognisers/foreign_signatures.h"
#include "support/corpus.h"
#include "support/recognise.h"

namespace plx {
namespace {

using test::Bytes;
using test::kUntouched;
using test::Result;
using test::RunCheck;

// A small fixed-seed generator, so a failure names a header that comes back.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint8_t byte() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint8_t>(state_ >> 56);
    }

private:
    std::uint64_t state_;
};

std::vector<std::string_view> LeadsOf(const Gate& gate) {
    std::vector<std::string_view> leads;
    for (const std::string_view lead : gate.leads) {
        if (!lead.empty()) leads.push_back(lead);
    }
    return leads;
}

// Headers around a gate's edges: each lead at and below the least length,
// each lead behind every other first byte, and plain fills.
std::vector<Bytes> HeadersAround(const Gate& gate, Random& random) {
    std::vector<Bytes> headers;
    const auto least = static_cast<std::size_t>(gate.minLength);  // at least 1 in every gate
    const std::size_t lengths[] = {0, 1, 2, least - 1, least, 600, 4096};
    for (const std::string_view lead : LeadsOf(gate)) {
        for (const std::size_t length : lengths) {
            for (int b = 0; b < 256; ++b) {
                Bytes h;
                for (std::size_t i = 0; i < length; ++i) h.byte(i, random.byte());
                h.raw(0, lead.data(), lead.size()).resized(length);
                if (length > 0) h.byte(0, static_cast<std::uint8_t>(b));
                headers.push_back(h);
            }
            // The whole lead, cut to the length.
            headers.push_back(Bytes().raw(0, lead.data(), lead.size()).padded(length, 0x20).resized(length));
        }
    }
    // A mark: whole at its offset, behind each lead (or none), at and above
    // the least length; then each of its bytes wrong in turn, and the whole
    // mark a byte early or late.
    if (!gate.mark.bytes.empty()) {
        const Mark& mark = gate.mark;
        std::vector<std::string_view> leads = LeadsOf(gate);
        if (leads.empty()) leads.push_back({});
        for (const std::string_view lead : leads) {
            for (const std::size_t length : {least - 1, least, std::size_t{600}, std::size_t{4096}}) {
                const auto withMarkAt = [&](std::int32_t offset) {
                    Bytes h;
                    for (std::size_t i = 0; i < length; ++i) h.byte(i, random.byte());
                    h.raw(0, lead.data(), lead.size()).raw(offset, mark.bytes.data(), mark.bytes.size());
                    return h.resized(length);
                };
                const Bytes whole = withMarkAt(mark.offset);
                headers.push_back(whole);
                for (std::size_t k = 0; k < mark.bytes.size(); ++k) {
                    const std::size_t at = static_cast<std::size_t>(mark.offset) + k;
                    if (at < length) headers.push_back(Bytes(whole).byte(at, whole.data()[at] ^ 0x01));
                }
                headers.push_back(withMarkAt(mark.offset - 1));
                headers.push_back(withMarkAt(mark.offset + 1));
            }
        }
    }
    for (const std::uint8_t fill : {0x00, 0x20, 0xFF}) headers.push_back(Bytes().padded(4096, fill));
    return headers;
}

TEST(Gates, AShutGateMeansZeroWithTheVersionSlotLeftAlone) {
    Random random(0x67617465ull);
    for (const ProbeRow& row : ProbeOrder) {
        if (!row.gate.isGate()) continue;
        for (const Bytes& h : HeadersAround(row.gate, random)) {
            const HeaderView view(h.data(), static_cast<std::int32_t>(h.size()));
            const Result got = RunCheck(row.check, h);
            if (!row.gate.admits(view)) {
                ASSERT_EQ(got, (Result{0, kUntouched})) << row.name << " on " << h.size() << " bytes from "
                                                        << int{h.size() > 0 ? h.data()[0] : -1};
            }
            // The dispatcher passes over a row on the first byte, the length
            // and the mark: that must never shut out a header the gate admits.
            if (h.size() > 0 && row.gate.admits(view)) {
                ASSERT_TRUE(row.gate.leadsWith(h.data()[0])) << row.name;
                ASSERT_GE(static_cast<std::int32_t>(h.size()), row.gate.minLength) << row.name;
                ASSERT_TRUE(row.gate.mark.bytes.empty() || row.gate.mark.at(view)) << row.name;
            }
        }
    }
}

// An answer with the probe-order row that gave it (0: none).
struct Answer {
    Result result;
    std::int32_t position;
    bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Answer& a) {
    return out << a.result << " from row " << a.position;
}

// The probe order with every row called, gate or not.
Answer EveryRowInTurn(const Bytes& h) {
    std::vector<std::uint8_t> buffer(h.data(), h.data() + h.size());
    const RecognitionContext saved = recognitionContext;
    recognitionContext = {buffer.data(), static_cast<std::int32_t>(buffer.size()), kUntouched, 0};
    ResetHeaderSummary();
    Answer answer{{0, kUntouched}, 0};
    if (MatchForeignSignature(Header()) != nullptr) {
        answer.result = {0, 0};
    } else {
        for (std::size_t row = 0; row < std::size(ProbeOrder); ++row) {
            answer.result.code = ProbeOrder[row].check();
            if (answer.result.code != 0) {
                answer.position = static_cast<std::int32_t>(row) + 1;
                break;
            }
        }
        answer.result.version = recognitionContext.version;
    }
    recognitionContext = saved;
    return answer;
}

Answer Dispatched(const Bytes& h) {
    std::vector<std::uint8_t> buffer(h.data(), h.data() + h.size());
    const RecognitionContext saved = recognitionContext;
    recognitionContext = {buffer.data(), static_cast<std::int32_t>(buffer.size()), kUntouched, 0};
    ClearBasis();
    const std::int32_t code = RunRecognisers(0);
    const std::int32_t position = callBasis.kind == BasisKind::ProbeOrder ? callBasis.position : 0;
    const Answer answer{{code, recognitionContext.version}, position};
    recognitionContext = saved;
    return answer;
}

std::vector<Bytes> SampleHeaders() {
    std::vector<Bytes> headers;
    const std::string dir = PELLUX_SOURCE_DIR "/samples";
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return headers;
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        if (auto bytes = test::ReadFile(dir + "/" + e->d_name, test::kFileHeader)) headers.push_back(*bytes);
    }
    closedir(d);
    return headers;
}

TEST(Gates, TheDispatcherAnswersAsEveryRowInTurnWould) {
    Random random(0x6F726465ull);
    std::vector<Bytes> headers = SampleHeaders();
    ASSERT_FALSE(headers.empty()) << "no samples read";
    for (const ProbeRow& row : ProbeOrder) {
        if (!row.gate.isGate()) continue;
        for (Bytes& h : HeadersAround(row.gate, random)) headers.push_back(std::move(h));
    }
    for (const Bytes& h : headers) {
        ASSERT_EQ(Dispatched(h), EveryRowInTurn(h)) << h.size() << " bytes from "
                                                    << int{h.size() > 0 ? h.data()[0] : -1};
    }
}

}  // namespace
}  // namespace plx
