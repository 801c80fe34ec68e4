#pragma once
// One line of the AT transcript: what went over a port's wire, in either direction, and how
// it is shown: control characters as <CR>, <LF> or <0x07>, or every byte in hexadecimal.

#include "engine/step_state.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct TranscriptLine {
    qint64 ms = 0; // since its port opened
    QString port;
    StepState::Direction direction = StepState::Direction::Sent;
    QByteArray bytes; // line ends included
};

// UTF-8 text as text; control characters, and bytes that are not UTF-8, as <..>.
QString visibleText(const QByteArray& bytes);
// "41 54 0D"
QString hexText(const QByteArray& bytes);
// The line as the transcript shows it: "     12 ms  COM5   > AT<CR>".
QString formatTranscriptLine(const TranscriptLine& line, bool hex);
