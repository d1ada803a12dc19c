// Plays a 4CIF sequence in a shown view on the real 100 ms timer and reports the picture
// rate it kept and how the process's resident memory moved while it played.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <string>

#include "settings/ProfileStore.h"
#include "viewer/CSequenceDoc.h"
#include "viewer/CSequenceView.h"
#include "workbench/UserMessages.h"

namespace {

constexpr int kWidth = 704;
constexpr int kHeight = 576;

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
    bool Open(const QString& path) {
        return SetFormat({SequenceFormat::kYuv420, kWidth, kHeight, 0}) && AttachFile(path) &&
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

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const int frames = argc > 1 ? std::stoi(argv[1]) : 60;
    QTemporaryDir folder;
    const QString path = folder.filePath("4cif.yuv");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            return 1;
        }
        QByteArray frame(kWidth * kHeight * 3 / 2, '\0');
        for (int k = 0; k < frames; ++k) {
            for (qsizetype i = 0; i < frame.size(); ++i) {
                frame[i] = static_cast<char>((i + 3 * k) & 0xFF);
            }
            file.write(frame);
        }
    }
    ProfileStore profile(folder.filePath("profile.json").toStdString());
    PrintedMessages messages;
    SequenceUnderTest document(profile, messages);
    if (!document.Open(path)) {
        std::printf("cannot open the sequence\n");
        return 1;
    }
    CSequenceView view(&document, nullptr);
    view.resize(kWidth, kHeight);
    view.show();

    int shown = 0;
    long residentAfterFirst = 0;
    long residentAfterTenth = 0;
    QElapsedTimer clock;
    qint64 lastPictureNs = 0;
    QObject::connect(&document, &CSequenceDoc::AllViewsUpdated, [&] {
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

    // From the first picture to the last one shown; the tick that ends playback shows none.
    const double seconds = static_cast<double>(lastPictureNs) / 1e9;
    const double rate = shown > 1 ? (shown - 1) / seconds : 0.0;
    std::printf(
        "4CIF playback: %d pictures after the first in %.2f s = %.2f pictures/s "
        "(target 10)\n",
        shown - 1, seconds, rate);
    std::printf(
        "resident memory: %ld KiB after the first picture, %ld KiB after the tenth, "
        "%ld KiB after the last\n",
        residentAfterFirst, residentAfterTenth, ResidentKiB());
    return shown == frames - 1 ? 0 : 1;
}
