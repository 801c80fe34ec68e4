#include "pages/common/session_host.h"

#include "pages/common/transcript_hub.h"
#include "protocol/baud.h"
#include "protocol/messages.h"
#include "protocol/text.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTimerEvent>
#include <mutex>

namespace {

constexpr int kTickMs = 10;
constexpr uint8_t kDataBits = 8;

QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

SessionHost::SessionHost(QObject* owner, std::unique_ptr<ModemPort> port, ModemProbe& probe,
                         LinkConfig config)
    : QObject(owner), port_(std::move(port)), prober_(probe),
      session_(*port_, SessionOptions{.link = config}) {}

SessionHost::~SessionHost() {
    openDone_ = nullptr; // the page is going: nobody to tell
    finishProbe();
    TranscriptHub::instance().detach(session_.link());
    if (port_->isOpen()) {
        port_->close();
    }
}

// The probe opens, asks and closes the port at each speed in turn, up to about two seconds
// when nothing answers: the window goes on meanwhile, with the wait cursor showing why.
void SessionHost::open(const PortChoice& choice, std::function<void(const OpenOutcome&)> done) {
    finishProbe();
    probing_ = choice;
    openDone_ = std::move(done);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    probe_ = std::async(std::launch::async, [this, choice] {
        // The pairing page's sides share one probe: one side probes at a time.
        static std::mutex oneAtATime;
        const std::lock_guard lock(oneAtATime);
        ProbeResult result = prober_.probe(toUtf8(choice.portName), choice.baudRate, kDataBits,
                                           choice.stopBitsCode, choice.parityCode);
        QMetaObject::invokeMethod(this, &SessionHost::finishProbe, Qt::QueuedConnection);
        return result;
    });
}

void SessionHost::finishProbe() {
    if (!probe_.valid()) {
        return;
    }
    ProbeResult probed = probe_.get();
    QGuiApplication::restoreOverrideCursor();
    probeEnded(probing_, std::move(probed));
}

void SessionHost::probeEnded(const PortChoice& choice, ProbeResult probed) {
    OpenOutcome outcome;
    uint32_t rate = choice.baudRate;
    if (!openDone_) {
        outcome.kind = OpenOutcome::Kind::Abandoned;
    } else if (probed.code == ModemProbe::kNotFound) {
        outcome.kind = OpenOutcome::Kind::NotFound;
    } else if (probed.code == ModemProbe::kCannotOpen) {
        outcome.kind = OpenOutcome::Kind::ProbeRefused;
        outcome.error = std::move(probed.error);
    } else if (probed.code < 0) {
        outcome.kind = OpenOutcome::Kind::Abandoned;
    } else {
        if (probed.code > 0) {
            // The modem answered at another speed; its baud code is corrected by the read-back.
            outcome.foundAtBaudIndex = static_cast<uint8_t>(baudIndexForProbeResult(probed.code));
            rate = kBaudList[*outcome.foundAtBaudIndex].rate;
        }
        port_->setParameters(choice.portNumber, rate, kDataBits, choice.stopBitsCode,
                             choice.parityCode);
        outcome.error = port_->prepare();
        if (outcome.error.ok()) {
            outcome.error = port_->open();
        }
        if (outcome.error.ok()) {
            port_->setOwner(listener_);
        } else {
            outcome.kind = OpenOutcome::Kind::OpenFailed;
        }
    }
    if (auto done = std::exchange(openDone_, nullptr)) {
        done(outcome);
    }
}

void SessionHost::startReadBack(const QString& portName) {
    TranscriptHub::instance().attach(session_.link(), portName);
    session_.readBack();
    startTicking();
}

void SessionHost::close() {
    // A Port Open under way is given up at once; its probe's answer, when it comes, opens nothing.
    if (auto done = std::exchange(openDone_, nullptr)) {
        OpenOutcome abandoned;
        abandoned.kind = OpenOutcome::Kind::Abandoned;
        done(abandoned);
    }
    if (port_->isOpen()) {
        port_->close();
    }
    TranscriptHub::instance().detach(session_.link());
    session_.stop();
    timer_.stop();
}

QString SessionHost::endLostLine(const QString& portName, const QString& side) {
    const auto where = session_.stopPoint();
    session_.lineLost();
    QString text = side.isEmpty() ? QString::fromLatin1(msg::kLineLost).arg(portName)
                                  : QString::fromLatin1(msg::kSideLineLost).arg(side, portName);
    // The terminal's walk has no steps: a line sent is not a walk that stopped.
    if (where) {
        text += QLatin1Char('\n') + QString::fromLatin1(msg::kLostAtStep)
                                        .arg(latin1(where->walk), latin1(where->step))
                                        .arg(where->number);
    }
    return text;
}

void SessionHost::portLineLost(ModemPort& /*port*/) {
    if (onLineLost) {
        onLineLost();
    }
}

void SessionHost::stopTimer() {
    manualTicks_ = true;
    timer_.stop();
}

// The timer runs only while the port is open: an idle page wakes nobody up.
void SessionHost::startTicking() {
    if (!manualTicks_ && !timer_.isActive()) {
        timer_.start(kTickMs, this);
    }
}

void SessionHost::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timer_.timerId()) {
        tick();
    } else {
        QObject::timerEvent(event);
    }
}
