#include "pages/common/lost_line.h"

#include "engine/modem_link.h"
#include "protocol/messages.h"

namespace {

const char* stepName(StepId id) {
    switch (id) {
    case StepId::Idle: return "Idle";
    case StepId::Attention: return "Attention";
    case StepId::AttentionWait: return "AttentionWait";
    case StepId::ListingAsk: return "ListingAsk";
    case StepId::ListingWait: return "ListingWait";
    case StepId::AddressPause: return "AddressPause";
    case StepId::AddressAsk: return "AddressAsk";
    case StepId::AddressWait: return "AddressWait";
    case StepId::Closing: return "Closing";
    case StepId::WalkStart: return "WalkStart";
    case StepId::QuietPause: return "QuietPause";
    case StepId::SaveEntry: return "SaveEntry";
    case StepId::EntryPause: return "EntryPause";
    case StepId::OkWait: return "OkWait";
    case StepId::FinalPause: return "FinalPause";
    case StepId::InquiryPause: return "InquiryPause";
    case StepId::InquiryWait: return "InquiryWait";
    case StepId::CancelSearch: return "CancelSearch";
    case StepId::CheckAsk: return "CheckAsk";
    case StepId::CheckWait: return "CheckWait";
    case StepId::WatchLink: return "WatchLink";
    }
    return "?";
}

} // namespace

QString endLostLine(ModemLink& link, const QString& portName, const QString& side) {
    const Walk* walk = link.walk();
    const Step* step = link.step();
    link.lineLost();
    QString text = side.isEmpty() ? QString::fromLatin1(msg::kLineLost).arg(portName)
                                  : QString::fromLatin1(msg::kSideLineLost).arg(side, portName);
    // The terminal's walk has no steps: a line sent is not a walk that stopped.
    if (walk != nullptr && step != nullptr) {
        text += QLatin1Char('\n') +
                QString::fromLatin1(msg::kLostAtStep)
                    .arg(QString::fromUtf8(walk->name.data(), static_cast<int>(walk->name.size())),
                         QString::fromLatin1(stepName(step->id)))
                    .arg(step->number);
    }
    return text;
}
