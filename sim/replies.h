#pragma once
// The texts the simulated modem sends: its settings listing, its address line and the lines
// of a device search. Every line ends with CR LF.

#include "sim/modem_state.h"

#include <string>
#include <string_view>
#include <vector>

namespace sim {

inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::string_view kOk = "OK\r\n";
inline constexpr std::string_view kError = "ERROR\r\n";
inline constexpr std::string_view kInquiryStart = "Inquiry Results:\r\n";
inline constexpr std::string_view kInquiryEnd = "Inquiry End.\r\n";

// Answer to "ATI1": two header lines, one item per setting in letter order, "ATX=" last, and a
// closing "Ready." line. `linked` is the "S" item: 1 while a link is up.
std::vector<std::string> settingsListing(const ModemState& state, bool linked);

// Answer to "ATB?".
std::string addressLine(const ModemState& state);

// One device found by a search. `acceptsLink` is the final flag: 'S' for a device that offers
// the serial link (a slave-role modem), 'N' for one that does not.
std::string inquiryLine(int number, std::string_view name, std::string_view address,
                        bool acceptsLink);

} // namespace sim
