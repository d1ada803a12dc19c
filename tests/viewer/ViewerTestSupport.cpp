#include "ViewerTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <memory>

#include "viewer/CSeqResolutionFrm.h"
#include "viewer/CSequenceDoc.h"

namespace {

// Widgets need one application object for the whole test program.
class QtApplicationEnvironment : public testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "tavelin-test";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { application_.reset(); }

private:
    std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] testing::Environment* const kQtEnvironment =
    testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace

uint8_t FrameLuma(int frame) {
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
        bytes.append(QByteArray(luma / 2, static_cast<char>(128)));
        file.write(bytes);
    }
    file.write(QByteArray(trailingBytes, static_cast<char>(0xFF)));
    return path;
}

uint16_t ReferencePixel(int luma, int cb, int cr) {
    const double y = 76309.0 * (luma - 16);
    const auto component = [](double scaled) {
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
    for (int frame = 0; frame < 12; ++frame) {
        const uint16_t expected = ReferencePixel(FrameLuma(frame), 128, 128);
        if (std::all_of(picture.begin(), picture.end(),
                        [expected](uint16_t pixel) { return pixel == expected; })) {
            return frame;
        }
    }
    return -1;
}

QTimer* WhenModalAppears(std::function<void(QWidget*)> action, int times) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, left = times, action = std::move(action)]() mutable {
                         QWidget* modal = QApplication::activeModalWidget();
                         // A dialog on its way out stays modal until its loop returns.
                         if (modal == nullptr || modal->property("answered").toBool()) {
                             return;
                         }
                         modal->setProperty("answered", true);
                         if (--left == 0) {
                             poll->stop();
                             poll->deleteLater();
                         }
                         action(modal);
                     });
    poll->start();
    return poll;
}

void SelectEntry(QComboBox* box, const QString& text) {
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box->setCurrentIndex(index);
}

void AnswerDimensionsDialog(const QString& preset, int times) {
    WhenModalAppears(
        [preset](QWidget* modal) {
            auto* dialog = qobject_cast<CSeqResolutionFrm*>(modal);
            if (dialog == nullptr) {
                ADD_FAILURE() << "another dialog came up: " << modal->metaObject()->className();
                modal->close();
                return;
            }
            SelectEntry(dialog->presetBox(), preset);
            dialog->accept();
        },
        times);
}
