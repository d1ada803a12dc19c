#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QTest>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "codecdialogs/CVideoDecoderMain.h"
#include "codecdialogs/CVideoEncoderMain.h"
#include "jobform/CMM_MainView.h"
#include "jobform/RefreshClock.h"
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

// A refresh clock for a job window, moved on by hand: every reading adds `step`
// milliseconds, so with the form's 40 ms a step of 40 refreshes the form at every picture
// and a step of 0 never during a run. The form reads it once between pictures and once
// before each run of an encoder campaign: reading 0 comes before the campaign's first run,
// reading n + 1 before its picture n. A reading is where a test looks at the form during a
// run, or hands the window input (PostInput) that the refresh then delivers.
class HandClock {
public:
    explicit HandClock(int64_t step) : step_(step) {}

    RefreshClock Clock() {
        return [this] {
            if (onReading) {
                onReading(readings_);
            }
            ++readings_;
            return now_ += step_;
        };
    }
    int readings() const { return readings_; }

    // Called with the number of each reading, from 0, before the form may refresh.
    std::function<void(int reading)> onReading;

private:
    int64_t step_;
    int64_t now_ = 0;
    int readings_ = 0;
};

// Hands action to the event loop, as the window's pending input: a run delivers it at its
// next refresh.
inline void PostInput(std::function<void()> action) {
    QMetaObject::invokeMethod(qApp, std::move(action), Qt::QueuedConnection);
}
