#pragma once
// Where every line a page's link sends and receives goes: the AT trace on the logging category
// "vantorell.at" (off unless asked for, for example with QT_LOGGING_RULES="vantorell.at.debug=
// true") and the AT transcript window, with milliseconds since the line's port opened.
//
// It costs nothing while nobody looks: a link's trace is installed only while the logging
// category is on or a listener (the transcript window) is there; otherwise the engine does not
// even call out. The hub knows every open link, so a listener that comes later hears the ports
// already open from then on.

#include "pages/common/transcript_line.h"

#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class ModemLink;

Q_DECLARE_LOGGING_CATEGORY(lcAt)

class TranscriptHub : public QObject {
    Q_OBJECT
public:
    // Milliseconds from a fixed start, never going back.
    using Clock = std::function<qint64()>;

    static TranscriptHub& instance();

    // The port just opened on `link`; its clock starts now. Until detach() the hub may install
    // and remove the link's trace at any time.
    void attach(ModemLink& link, const QString& portName);
    // The port closed (or the link is going).
    void detach(ModemLink& link);

    void setListening(bool listening);
    bool listening() const { return listening_; }
    // Lines turned into text for the log or handed to a listener, since the start.
    uint64_t formattedLines() const { return formatted_; }
    // Tests count time in ticks of their own.
    void setClock(Clock clock);

signals:
    void lineTraced(const TranscriptLine& line);

private:
    struct Traced {
        ModemLink* link;
        QString port;
        qint64 openedAt;
    };

    TranscriptHub();
    void install(const Traced& traced);
    void traced(const Traced& traced, StepState::Direction direction, std::string_view wire);

    std::vector<Traced> links_;
    bool listening_ = false;
    uint64_t formatted_ = 0;
    Clock clock_;
};
