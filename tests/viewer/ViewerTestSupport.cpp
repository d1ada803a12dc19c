/*
 * Builds small 4:2:0 sequence files whose frames are each one flat grey, and tells from a
 * document's picture which of those frames is shown. Writer and lookup share FrameLuma, so a
 * change to its mapping reaches the files and the expected pixels together. The remaining helpers
 * stand in for a user and the event loop: they find a view's playback timer, deliver its ticks by
 * hand and answer the modal dimensions dialog.
 */
#include "ViewerTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTimerEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <memory>

#include "viewer/CSeqResolutionFrm.h"
#include "viewer/CSequenceDoc.h"
#include "viewer/CSequenceView.h"

std::vector<int> PlaybackTimers(QObject& view) {
    std::vector<int> timers;
    const auto* dispatcher = QAbstractEventDispatcher::instance(view.thread());
    for (const auto& timer : dispatcher->registeredTimers(&view)) {
        // Period and timer type together pick out the playback timer, so other timers the view may
        // hold are left out.
        if (timer.interval == CSequenceView::kPlaybackPeriodMs &&
            timer.timerType == Qt::PreciseTimer) {
            timers.push_back(timer.timerId);
        }
    }
    return timers;
}

void TickPlayback(QObject& view) {
    const std::vector<int> timers = PlaybackTimers(view);
    // A failed assertion returns from this function only; the calling test goes on unless it
    // checks for the failure itself.
    ASSERT_EQ(timers.size(), 1u) << "playback timers of the view";
    QTimerEvent tick(timers.front());
    QCoreApplication::sendEvent(&view, &tick);
}

uint8_t FrameLuma(int frame) {
    // Frames 0 to 11 give 16 to 236. Frame 12 would reach 256 and wrap to 0, which converts to the
    // same black as frame 0.
    return static_cast<uint8_t>(16 + 20 * frame);
}

QString WriteSequence(const QTemporaryDir& folder, const QString& name, int width, int height,
                      int frames, int trailingBytes) {
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return QString();
    }
    const qsizetype luma = qsizetype{width} * height;
    for (int frame = 0; frame < frames; ++frame) {
        QByteArray bytes(luma, static_cast<char>(FrameLuma(frame)));
        // Both quarter-size chroma planes in one go: together they take half as many bytes as the
        // luma plane.
        bytes.append(QByteArray(luma / 2, static_cast<char>(128)));
        file.write(bytes);
    }
    file.write(QByteArray(trailingBytes, static_cast<char>(0xFF)));
    return path;
}

QString WriteY4mSequence(const QTemporaryDir& folder, const QString& name, int width, int height,
                         int frames, const QByteArray& header) {
    // The raw file stays in the folder beside the .y4m one, so a count of the folder's files sees
    // both.
    const QString raw = WriteSequence(folder, name + ".raw", width, height, frames);
    QFile rawFile(raw);
    if (!rawFile.open(QIODevice::ReadOnly)) {
        return QString();
    }
    const QByteArray pictures = rawFile.readAll();
    const qsizetype picture = qsizetype{width} * height * 3 / 2;
    QByteArray bytes = header;
    for (qsizetype at = 0; at + picture <= pictures.size(); at += picture) {
        bytes += "FRAME\n" + pictures.mid(at, picture);
    }
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return QString();
    }
    return path;
}

uint16_t ReferencePixel(int luma, int cb, int cr) {
    const double y = 76309.0 * (luma - 16);
    const auto component = [](double scaled) {
        // Rounding down before the clamp matches a 16-bit arithmetic right shift, also for
        // negative values. Luma 36 with neutral chroma gives 76309 * 20 / 65536 = 23.29, so 23 in
        // each component and the pixel (2 << 11) | (5 << 5) | 2 = 4258.
        const double value = std::floor(scaled / 65536.0);
        return static_cast<unsigned>(std::clamp(value, 0.0, 255.0));
    };
    const unsigned red = component(y + 104597.0 * (cr - 128));
    const unsigned green = component(y - 25675.0 * (cb - 128) - 53279.0 * (cr - 128));
    const unsigned blue = component(y + 132201.0 * (cb - 128));
    return static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

int ShownFrame(const CSequenceDoc& document) {
    const std::vector<uint16_t>& picture = document.displayPicture();
    if (picture.empty()) {
        return -1;
    }
    // Twelve is as far as FrameLuma goes without wrapping; the twelve greys stay distinct in
    // 5:6:5.
    for (int frame = 0; frame < 12; ++frame) {
        const uint16_t expected = ReferencePixel(FrameLuma(frame), 128, 128);
        if (std::all_of(picture.begin(), picture.end(),
                        [expected](uint16_t pixel) { return pixel == expected; })) {
            return frame;
        }
    }
    return -1;
}

void AnswerDimensionsDialog(const QString& preset, int times) {
    WhenModalAppears(
        [preset](QWidget* modal) {
            auto* dialog = qobject_cast<CSeqResolutionFrm*>(modal);
            if (dialog == nullptr) {
                ADD_FAILURE() << "another dialog came up: " << modal->metaObject()->className();
                // The unexpected dialog is closed as well as reported, so that its modal loop does
                // not keep the test waiting.
                modal->close();
                return;
            }
            SelectEntry(dialog->presetBox(), preset);
            dialog->accept();
        },
        times);
}
