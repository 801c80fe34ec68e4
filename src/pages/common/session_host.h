#pragma once
// One page side's line to its modem: the serial port, the modem session on it (in the window's
// own pacing), the 10 ms sequence timer, and the relays between them: bytes in the port's ring
// go to the session, a lost line to the page, the timer to the session's tick. Port Open runs
// through it: the probe (off the window's thread), then the open at the speed the modem
// answered at. Every page, and each side of the pairing page, has one.

#include "engine/modem_session.h"
#include "protocol/modem_port.h"
#include "protocol/modem_probe.h"

#include <QBasicTimer>
#include <QObject>
#include <QString>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

// What the port settings group collected for Port Open.
struct PortChoice {
    std::wstring portName;
    uint8_t portNumber = 0;
    uint32_t baudRate = 0;
    uint8_t stopBitsCode = 0; // 0 one, 2 two
    uint8_t parityCode = 0;   // 0 none, 1 odd, 2 even
};

// How Port Open ended.
struct OpenOutcome {
    enum class Kind { Opened, NotFound, ProbeRefused, OpenFailed, Abandoned };
    Kind kind = Kind::Opened;
    // The baud list index the modem answered at, when not the one asked for.
    std::optional<uint8_t> foundAtBaudIndex;
    PortError error;
};

class SessionHost : public QObject, public PortListener {
    Q_OBJECT
public:
    SessionHost(QObject* owner, std::unique_ptr<ModemPort> port, ModemProbe& probe,
                LinkConfig config);
    ~SessionHost() override;

    ModemSession& session() { return session_; }
    ModemLink& link() { return session_.link(); }
    const ModemLink& link() const { return session_.link(); }
    ModemPort& port() { return *port_; }
    void setObserver(SessionObserver* observer) { session_.setObserver(observer); }
    // Where the port's notices go once it is open: the host itself, unless a page with two
    // ports hears both.
    void setListener(PortListener* listener) { listener_ = listener; }
    // The page ends a lost line (closes and says so): the port's notice, or a port gone from
    // the device list.
    std::function<void()> onLineLost;

    // Port Open: probes the choice off the window's thread, opens the port at the speed the
    // modem answered at, and calls `done` on the window's thread.
    void open(const PortChoice& choice, std::function<void(const OpenOutcome&)> done);
    bool probing() const { return probe_.valid(); }
    // Waits for a probe under way and finishes its Port Open now (tests, shutdown).
    void finishProbe();
    // Starts the read-back on the port just opened, with the AT trace named after it.
    void startReadBack(const QString& portName);
    // Closes the port and ends whatever the session runs; the timer stops. A Port Open still
    // probing ends as abandoned.
    void close();
    bool isOpen() const { return port_->isOpen(); }
    // The lost line's text ("Master role" names a side, or empty); the session's walk ends
    // where it stood.
    QString endLostLine(const QString& portName, const QString& side = {});

    void tick() { session_.tick(); }
    // Tests drive tick() themselves: the timer stops and stays stopped.
    void stopTimer();
    bool idle() const { return session_.link().idle(); }

    void portDataArrived() override { session_.dataArrived(); }
    void portLineLost(ModemPort& /*port*/) override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void probeEnded(const PortChoice& choice, ProbeResult probed);
    void startTicking();

    std::unique_ptr<ModemPort> port_;
    ModemProbe& prober_;
    ModemSession session_;
    QBasicTimer timer_;
    bool manualTicks_ = false;
    PortListener* listener_ = this;
    std::future<ProbeResult> probe_;
    PortChoice probing_;
    std::function<void(const OpenOutcome&)> openDone_;
};
