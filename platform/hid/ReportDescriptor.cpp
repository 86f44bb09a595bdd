/*
 * Computes report lengths by running a HID descriptor through a small state machine. Run cuts the
 * bytes into items and passes each on by type: global items change settings that last, local items
 * gather usages for the next main item, and main items add bits or open and close collections.
 * Bits are summed per report ID and kind while a top-level collection is open and become lengths
 * when it closes. A handler that returns false ends the parse, and collections already closed are
 * still returned.
 */
#include "platform/hid/ReportDescriptor.h"

#include <algorithm>
#include <array>
#include <map>

namespace kestrava {
namespace {

enum ReportKind { kInput, kOutput, kFeature, kKindCount };

struct Globals {
    uint32_t usagePage = 0;
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint8_t reportId = 0;
};

struct Item {
    uint8_t tag;
    uint8_t type;  // 0 main, 1 global, 2 local
    uint32_t value;
};

// Bits per report ID and kind inside one top-level collection.
using ReportBits = std::map<uint8_t, std::array<uint64_t, kKindCount>>;

// Reports are bounded by the 16-bit length fields; anything longer is clamped.
uint16_t LengthOf(const ReportBits& reports, ReportKind kind) {
    uint64_t bits = 0;
    for (const auto& [id, perKind] : reports) bits = std::max(bits, perKind[kind]);
    if (bits == 0) return 0;
    // Rounds up to whole bytes and adds the report ID byte, which counts even when the descriptor
    // sets no ID: 64 bits give 8 + 1 = 9.
    uint64_t bytes = (bits + 7) / 8 + 1;
    return static_cast<uint16_t>(std::min<uint64_t>(bytes, 0xFFFF));
}

class Parser {
  public:
    std::vector<TopLevelCollection> Run(std::span<const uint8_t> d) {
        size_t pos = 0;
        while (pos < d.size()) {
            uint8_t prefix = d[pos];
            if (prefix == 0xFE) {  // long item: size byte, tag byte, data
                if (pos + 2 >= d.size()) break;
                // The size byte counts only the data, so the 3 covers prefix, size and tag. A
                // length reaching past the end simply ends the loop.
                pos += 3 + d[pos + 1];
                continue;
            }
            static constexpr size_t kSizes[4] = {0, 1, 2, 4};
            size_t size = kSizes[prefix & 0x03];
            if (pos + 1 + size > d.size()) break;
            uint32_t value = 0;
            // The data is little-endian and is not sign-extended: bytes 34 12 give 0x1234.
            for (size_t i = 0; i < size; ++i) value |= static_cast<uint32_t>(d[pos + 1 + i]) << (8 * i);
            pos += 1 + size;
            // The prefix packs tag, type and size code into 4, 2 and 2 bits: 0x75 is tag 7, type 1
            // and one data byte, which sets the report size.
            if (!Handle(
                    {static_cast<uint8_t>(prefix >> 4), static_cast<uint8_t>((prefix >> 2) & 0x03), value}))
                break;
        }
        return std::move(done_);
    }

  private:
    bool Handle(const Item& item) {
        switch (item.type) {
            case 0:
                return Main(item);
            case 1:
                return Global(item);
            case 2:
                Local(item);
                return true;
            default:
                return true;  // reserved type: ignored
        }
    }

    bool Main(const Item& item) {
        switch (item.tag) {
            case 0x8:
                AddReport(kInput);
                break;
            case 0x9:
                AddReport(kOutput);
                break;
            case 0xB:
                AddReport(kFeature);
                break;
            case 0xA:
                OpenCollection();
                break;
            case 0xC:
                // An end without a start would take the depth below zero, so it stops the parse.
                if (depth_ == 0) return false;
                if (--depth_ == 0) CloseTopLevel();
                break;
            default:
                break;
        }
        // Local items hold only up to the next main item, whatever its tag; usages kept longer
        // would end up naming a later collection.
        usages_.clear();
        return true;
    }

    bool Global(const Item& item) {
        switch (item.tag) {
            case 0x0:
                globals_.usagePage = item.value;
                break;
            case 0x7:
                globals_.reportSize = item.value;
                break;
            case 0x8:
                globals_.reportId = static_cast<uint8_t>(item.value);
                break;
            case 0x9:
                globals_.reportCount = item.value;
                break;
            case 0xA:
                if (stack_.size() >= kMaxPush) return false;
                stack_.push_back(globals_);
                break;
            case 0xB:
                if (stack_.empty()) return false;
                globals_ = stack_.back();
                stack_.pop_back();
                break;
            default:
                break;
        }
        return true;
    }

    void Local(const Item& item) {
        if (item.tag != 0x0 || usages_.size() >= kMaxUsages) return;
        // A 4-byte usage carries its own page in the high half.
        usages_.push_back(item.value > 0xFFFF ? item.value : (globals_.usagePage << 16) | item.value);
    }

    void AddReport(ReportKind kind) {
        if (depth_ == 0) return;  // a report outside any collection belongs to none
        uint64_t bits = static_cast<uint64_t>(globals_.reportSize) * globals_.reportCount;
        uint64_t& total = reports_[globals_.reportId][kind];
        // Both terms are capped before they are added, so the sum stays within 2^41 and cannot
        // wrap. The cap lies far above the 16-bit byte limit in LengthOf, so it changes no length.
        total = std::min(total + std::min(bits, kMaxBits), kMaxBits);
    }

    void OpenCollection() {
        // Nested collections only raise the depth; their reports count towards the top-level one
        // around them.
        if (depth_++ != 0) return;
        // The first usage names the collection; without one, the current page is taken with usage
        // 0.
        uint32_t usage = usages_.empty() ? globals_.usagePage << 16 : usages_.front();
        current_ = TopLevelCollection{};
        current_.usagePage = static_cast<uint16_t>(usage >> 16);
        current_.usage = static_cast<uint16_t>(usage & 0xFFFF);
        // Totals start afresh for each top-level collection, while the global settings carry over
        // from the one before.
        reports_.clear();
    }

    void CloseTopLevel() {
        current_.inputReportLength = LengthOf(reports_, kInput);
        current_.outputReportLength = LengthOf(reports_, kOutput);
        current_.featureReportLength = LengthOf(reports_, kFeature);
        done_.push_back(current_);
    }

    static constexpr size_t kMaxPush = 16;
    static constexpr size_t kMaxUsages = 1024;
    static constexpr uint64_t kMaxBits = uint64_t{1} << 40;

    Globals globals_;
    std::vector<Globals> stack_;
    std::vector<uint32_t> usages_;
    int depth_ = 0;
    TopLevelCollection current_;
    ReportBits reports_;
    std::vector<TopLevelCollection> done_;
};

}  // namespace

std::vector<TopLevelCollection> ParseReportDescriptor(std::span<const uint8_t> descriptor) {
    return Parser().Run(descriptor);
}

}  // namespace kestrava
