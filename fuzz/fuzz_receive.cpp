// Bytes from a modem, whatever they are, through a link in every receive rule: the line
// buffer, the rules, the listing and address parsers and the runner must hold.
#include "engine/modem_link.h"
#include "engine/reply_parsers.h"

#include <cstddef>
#include <cstdint>

namespace {

class NullPipe : public BytePipe {
public:
    int write(const uint8_t*, uint32_t) override { return 1; }
};

const Walk* const kWalks[] = {&walks::kReadBack,  &walks::kSave,    &walks::kProgramMaster,
                              &walks::kCheck,     &walks::kSearch,  &walks::kConnect,
                              &walks::kWatchLink, &walks::kTerminal};

class Counter : public LinkObserver {
public:
    void stepEnded(const StepEvent&) override { ++events; }
    void inquiryLineArrived(InquiryLine, std::string_view line) override { bytes += line.size(); }
    void terminalLineArrived(std::string_view line) override { bytes += line.size(); }
    size_t events = 0;
    size_t bytes = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    NullPipe pipe;
    Counter counter;
    ModemLink link(pipe, {.variant = (data[0] & 1) != 0 ? ListingVariant::MasterSide
                                                        : ListingVariant::Standard,
                          .pacing = (data[0] & 2) != 0 ? Pacing::ReplyDriven : Pacing::Specified});
    link.setObserver(&counter);
    link.start(*kWalks[data[1] % std::size(kWalks)]);
    // Chunks of the input arrive between ticks, as a reader hands them over.
    size_t at = 2;
    while (at < size) {
        const size_t chunk = std::min<size_t>(size - at, 1 + data[at] % 64);
        link.received(data + at, static_cast<uint32_t>(chunk));
        while (link.advance()) {
        }
        at += chunk;
        link.tick();
    }
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    ModemSettings record;
    parseListing(text, ListingVariant::Standard, record);
    parseListing(text, ListingVariant::MasterSide, record);
    record.address = parseAddress(text);
    return 0;
}
