#pragma once

#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/QtTestSupport.h"

class CSequenceDoc;
class QComboBox;
class QObject;
class QWidget;

// The luma value of every sample of frame k in the files WriteSequence makes; chroma is
// neutral, so each frame shows one grey that tells it apart from the others.
uint8_t FrameLuma(int frame);

// Writes frames 0.. frames-1 of the given size, then trailingBytes bytes of 0xFF.
QString WriteSequence(const QTemporaryDir& folder, const QString& name, int width, int height,
                      int frames, int trailingBytes = 0);

// The frames of WriteSequence behind a .y4m header line (its line feed included) and a
// "FRAME" line before each.
QString WriteY4mSequence(const QTemporaryDir& folder, const QString& name, int width, int height,
                         int frames, const QByteArray& header);

// 5:6:5 pixel of one sample computed in floating point from the BT.601 factors, without
// the conversion tables.
uint16_t ReferencePixel(int luma, int cb, int cr);

// Which frame of a WriteSequence file the document shows, or -1 for anything else.
int ShownFrame(const CSequenceDoc& document);

// The identifiers of the 100 ms playback timers a view holds. Tests deliver their ticks by
// hand (TickPlayback) and never turn the event loop while a view plays, so playback goes
// as far as the test says, however fast or loaded the machine.
std::vector<int> PlaybackTimers(QObject& view);
// Delivers one tick of the view's one playback timer, as the event loop would; fails the
// test when the view holds no such timer or several.
void TickPlayback(QObject& view);

// Answers the next dimensions dialogs with a preset ("176 x 144 - QCIF", ...) and OK.
void AnswerDimensionsDialog(const QString& preset, int times = 1);
