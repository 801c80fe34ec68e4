/*
 * Keeps one entry per open link and puts a trace callback on the link while the log category or a
 * listener wants its lines. Each traced line comes back through that callback, gets its time since
 * the attach, and goes to the log, the signal or both.
 */
#include "pages/common/transcript_hub.h"

#include "engine/modem_link.h"
#include "protocol/text.h"

#include <QElapsedTimer>
#include <algorithm>
#include <memory>

Q_LOGGING_CATEGORY(lcAt, "vantorell.at", QtWarningMsg)

namespace {

std::string_view withoutLineEnds(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    return line;
}

} // namespace

TranscriptHub::TranscriptHub() {
    setClock({});
}

TranscriptHub& TranscriptHub::instance() {
    static TranscriptHub hub;
    return hub;
}

// Entries already attached keep an openedAt taken from the previous clock, so a new clock belongs
// before the first attach.
void TranscriptHub::setClock(Clock clock) {
    if (!clock) {
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        clock = [started] {
            return started->elapsed();
        };
    }
    clock_ = std::move(clock);
}

void TranscriptHub::attach(ModemLink& link, const QString& portName) {
    // Without this a link attached twice would have two entries; for a link not in the list it
    // does nothing.
    detach(link);
    links_.push_back({&link, portName, clock_()});
    install(links_.back());
}

void TranscriptHub::detach(ModemLink& link) {
    const auto found = std::find_if(links_.begin(), links_.end(),
                                    [&](const Traced& traced) { return traced.link == &link; });
    if (found != links_.end()) {
        link.setWireTrace(nullptr);
        links_.erase(found);
    }
}

void TranscriptHub::setListening(bool listening) {
    if (listening_ == listening) {
        return;
    }
    listening_ = listening;
    for (const Traced& traced : links_) {
        install(traced);
    }
}

void TranscriptHub::install(const Traced& traced) {
    // The category is checked only here, so switching it on later reaches a link at its next
    // attach or change of listening.
    if (!listening_ && !lcAt().isDebugEnabled()) {
        traced.link->setWireTrace(nullptr);
        return;
    }
    // The entry is captured by value, since links_ may move its elements when it grows or loses
    // one.
    traced.link->setWireTrace(
        [this, traced](StepState::Direction direction, std::string_view wire) {
            this->traced(traced, direction, wire);
        });
}

void TranscriptHub::traced(const Traced& traced, StepState::Direction direction,
                           std::string_view wire) {
    ++formatted_;
    const qint64 ms = clock_() - traced.openedAt;
    if (lcAt().isDebugEnabled()) {
        const char* arrow = direction == StepState::Direction::Sent ? ">" : "<";
        qCDebug(lcAt).noquote() << QStringLiteral("%1 %2 ms %3 %4")
                                       .arg(traced.port)
                                       .arg(ms, 6)
                                       .arg(QLatin1String(arrow))
                                       .arg(QString::fromStdWString(
                                           fromBytes(withoutLineEnds(wire))));
    }
    // The listener gets a copy of the bytes with their line ends, which the log drops.
    if (listening_) {
        emit lineTraced({ms, traced.port, direction,
                         QByteArray(wire.data(), static_cast<qsizetype>(wire.size()))});
    }
}
