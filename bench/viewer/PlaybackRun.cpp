// Plays sequences in a shown view on the real 100 ms timer and reports the picture rate it
// kept, and how long one picture takes to be read, converted and drawn, as a ratio to the
// 100 ms that 10 pictures a second leave it: a 4CIF sequence (with the process's resident
// memory along the way), then 1080p at 100 %, at 400 % and at 800 % zoom (where the sample
// grid and values are drawn), and 1080p shown as the difference to another sequence.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegion>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "settings/ProfileStore.h"
#include "viewer/CSequenceDoc.h"
#include "viewer/CSequenceView.h"
#include "viewer/SequenceCanvas.h"
#include "workbench/UserMessages.h"

namespace {

constexpr double kPlaybackPeriodMs = CSequenceView::kPlaybackPeriodMs;

class PrintedMessages : public IUserMessages {
public:
    void ShowMessage(const std::string& text) override {
        std::printf("message: %s\n", text.c_str());
    }
};

// The subclass opens the file with the dimensions set directly instead of asking.
class SequenceUnderTest : public CSequenceDoc {
public:
    using CSequenceDoc::CSequenceDoc;
    bool Open(const QString& path, int width, int height) {
        return SetFormat({SequenceFormat::kYuv420, width, height, 0}) && AttachFile(path) &&
               SeekFirstFrame();
    }
};

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

bool WriteSequence(const QString& path, int width, int height, int frames, int shift) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray frame(qsizetype{width} * height * 3 / 2, '\0');
    for (int k = 0; k < frames; ++k) {
        for (qsizetype i = 0; i < frame.size(); ++i) {
            frame[i] = static_cast<char>((i + 3 * k + shift) & 0xFF);
        }
        file.write(frame);
    }
    return true;
}

struct Scenario {
    const char* name;
    int width;
    int height;
    double zoom;
    bool difference;
    // Whether the resident memory is reported along the way.
    bool memory;
};

// Plays the whole sequence on the view's timer; answers whether every picture was shown.
bool PlayOnTheTimer(QApplication& application, const Scenario& scenario, CSequenceDoc& document,
                    CSequenceView& view, int frames) {
    int shown = 0;
    long residentAfterFirst = 0;
    long residentAfterTenth = 0;
    QElapsedTimer clock;
    qint64 lastPictureNs = 0;
    const auto connection = QObject::connect(&document, &CSequenceDoc::AllViewsUpdated, [&] {
        // The picture is drawn before the next one is read.
        view.repaint();
        lastPictureNs = clock.isValid() ? clock.nsecsElapsed() : 0;
        if (++shown == 1) {
            residentAfterFirst = ResidentKiB();
            clock.start();
        } else if (shown == 10) {
            residentAfterTenth = ResidentKiB();
        }
    });
    QTimer finished;
    QObject::connect(&finished, &QTimer::timeout, [&] {
        if (!view.IsPlaying()) {
            application.quit();
        }
    });
    finished.start(20);
    view.OnPlay();
    application.exec();
    QObject::disconnect(connection);

    // From the first picture to the last one shown; the tick that ends playback shows none.
    const double seconds = static_cast<double>(lastPictureNs) / 1e9;
    const double rate = shown > 1 ? (shown - 1) / seconds : 0.0;
    std::printf(
        "%s playback: %d pictures after the first in %.2f s = %.2f pictures/s "
        "(target 10, kept_ratio %.3f)\n",
        scenario.name, shown - 1, seconds, rate, rate / (1000.0 / kPlaybackPeriodMs));
    if (scenario.memory) {
        std::printf(
            "resident memory: %ld KiB after the first picture, %ld KiB after the tenth, "
            "%ld KiB after the last\n",
            residentAfterFirst, residentAfterTenth, ResidentKiB());
    }
    return shown == frames - 1;
}

// Steps through the sequence as fast as it goes, each picture read, converted and the
// window's visible part of it drawn before the next, and prints the time per picture
// against the playback period.
void TimeEachPicture(const Scenario& scenario, CSequenceDoc& document, CSequenceView& view,
                     int frames) {
    document.RewindToFirstFrame();
    SequenceCanvas& canvas = *view.canvas();
    QImage window(view.scroller()->viewport()->size(), QImage::Format_RGB32);
    const QRegion visible(QRect(-canvas.pos(), window.size()));
    QElapsedTimer clock;
    clock.start();
    for (int k = 1; k < frames; ++k) {
        document.JogForward();
        canvas.render(&window, QPoint(), visible);
    }
    const double perPictureMs = static_cast<double>(clock.nsecsElapsed()) / 1e6 / (frames - 1);
    std::printf(
        "%s per picture: %.2f ms read, converted and drawn (budget_ratio %.3f of the "
        "%.0f ms a picture has)\n",
        scenario.name, perPictureMs, perPictureMs / kPlaybackPeriodMs, kPlaybackPeriodMs);
}

bool Run(QApplication& application, const QTemporaryDir& folder, const Scenario& scenario,
         int frames) {
    const QString path =
        folder.filePath(QString("%1x%2.yuv").arg(scenario.width).arg(scenario.height));
    const QString referencePath = folder.filePath("reference.yuv");
    if (!WriteSequence(path, scenario.width, scenario.height, frames, 0) ||
        (scenario.difference &&
         !WriteSequence(referencePath, scenario.width, scenario.height, frames, 1))) {
        std::printf("cannot write the sequences\n");
        return false;
    }
    ProfileStore profile(folder.filePath("profile.json").toStdString());
    PrintedMessages messages;
    SequenceUnderTest document(profile, messages);
    SequenceUnderTest reference(profile, messages);
    if (!document.Open(path, scenario.width, scenario.height) ||
        (scenario.difference && !reference.Open(referencePath, scenario.width, scenario.height))) {
        std::printf("cannot open the sequence\n");
        return false;
    }
    CSequenceView view(&document, nullptr);
    view.resize(scenario.width, scenario.height);
    view.show();
    view.SetZoom(scenario.zoom);
    if (scenario.difference && !view.SetReference(&reference)) {
        return false;
    }
    const bool kept = PlayOnTheTimer(application, scenario, document, view, frames);
    TimeEachPicture(scenario, document, view, frames);
    return kept;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const int frames = argc > 1 ? std::stoi(argv[1]) : 60;
    const Scenario scenarios[] = {
        {"4CIF", 704, 576, 100, false, true},
        {"1080p at 100 %", 1920, 1080, 100, false, false},
        {"1080p at 400 %", 1920, 1080, 400, false, false},
        {"1080p at 800 % (sample grid and values)", 1920, 1080, 800, false, false},
        {"1080p difference", 1920, 1080, 100, true, false},
    };
    bool allKept = true;
    for (const Scenario& scenario : scenarios) {
        QTemporaryDir folder;
        allKept = Run(application, folder, scenario, frames) && allKept;
    }
    return allKept ? 0 : 1;
}
