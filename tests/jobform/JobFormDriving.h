#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "codecdialogs/CVideoDecoderMain.h"
#include "codecdialogs/CVideoEncoderMain.h"
#include "jobform/CMM_MainView.h"
#include "support/QtTestSupport.h"
#include "widgets/CHScrollListBox.h"
#include "widgets/CTextProgressCtrl.h"

// Driving a job window as a user does: its texts, its log, its buttons and its dialogs.

inline QString Text(const CMM_MainView& view, int number) {
    if (auto* label = qobject_cast<QLabel*>(view.Control(number))) {
        return label->text();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(view.Control(number))) {
        return edit->text();
    }
    return "(no text control " + QString::number(number) + ")";
}

inline void Click(const CMM_MainView& view, int number) {
    QTest::mouseClick(view.Control(number), Qt::LeftButton);
}

inline std::vector<std::string> Log(const CMM_MainView& view) {
    std::vector<std::string> lines;
    for (int i = 0; i < view.logList()->count(); ++i) {
        lines.push_back(view.logList()->item(i)->text().toStdString());
    }
    return lines;
}
inline bool Logged(const CMM_MainView& view, const std::string& line) {
    const auto lines = Log(view);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}
inline int CountLines(const CMM_MainView& view, const std::string& prefix) {
    int count = 0;
    for (const std::string& line : Log(view)) {
        count += line.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return count;
}

// Presses "Setting..." and answers the selection dialog with its first codec; with
// configure, "Config ..." first, whose dialog configure fills before its OK.
inline void ChooseFirstCodec(const CMM_MainView& view, int codecList,
                             const std::function<void(QDialog*)>& configure = {}) {
    WhenModalAppears([codecList, configure](QWidget* modal) {
        auto* selection = qobject_cast<CCodecSelectionDlg*>(modal);
        ASSERT_NE(selection, nullptr) << modal->metaObject()->className();
        selection->Control<CHScrollListBox>(codecList)->setCurrentRow(0);
        if (configure) {
            WhenModalAppears(
                [configure](QWidget* dialog) { configure(qobject_cast<QDialog*>(dialog)); });
            QTest::mouseClick(
                selection->Control<QAbstractButton>(CCodecSelectionDlg::kConfigButton),
                Qt::LeftButton);
        }
        QTest::mouseClick(selection->Control<QAbstractButton>(1), Qt::LeftButton);
    });
    Click(view, 1003);
}

// Calls action from the event loop while a run goes on, every few milliseconds until it
// answers true.
inline QTimer* DuringTheRun(std::function<bool()> action) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
        if (action()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return timer;
}
