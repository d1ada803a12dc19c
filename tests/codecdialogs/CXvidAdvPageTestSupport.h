#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <string>
#include <string_view>

#include "DialogTestSupport.h"
#include "codecdialogs/CXvidAdvPage.h"
#include "codecdialogs/CXvidAdvanceOpt.h"
#include "codecdialogs/CXvidFeatureGroup.h"
#include "workbench/ProfileKeys.h"

// What the codec options section holds under key when nothing is stored there.
inline constexpr int32_t kAbsent = DialogWorld::kAbsent;
inline constexpr std::string_view kAbsentText = "(absent)";

// The text the codec options section holds under key, kAbsentText when there is none.
inline std::string StoredText(const DialogWorld& world, std::string_view key) {
    return world.profile.GetProfileString(profile_keys::kAdvanceSection, key, kAbsentText);
}
inline void StoreText(DialogWorld& world, std::string_view key, std::string_view text) {
    world.profile.WriteProfileString(profile_keys::kAdvanceSection, key, text);
}

// A control of a page by its number, failing the test when there is none of that type.
template <typename Widget>
Widget* PageControl(const CXvidAdvPage& page, int number) {
    Widget* control = page.controls().Get<Widget>(number);
    EXPECT_NE(control, nullptr) << "control " << number;
    return control;
}

// Clicks a button where a user does: near its left edge, on the indicator of a check box or
// radio button, whose width beyond its text takes no clicks.
inline void ClickButton(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Clicks the button of that number on a page.
inline void ClickOn(const CXvidAdvPage& page, int number) {
    ClickButton(PageControl<QAbstractButton>(page, number));
}

// Clicks the tab of a page of the advanced dialog, and answers that page.
inline CXvidAdvPage& ClickTab(const CXvidAdvanceOpt& dialog, int index) {
    CXvidFeatureGroup* tabs = dialog.features();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    return *tabs->page(index);
}

// Shows a window and makes it the active one, so that it takes the keyboard focus.
inline testing::AssertionResult ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window) ? testing::AssertionSuccess()
                                                : testing::AssertionFailure() << "not active";
}

// Types text over what a field shows, as a user who selects it all first.
inline void TypeOver(QLineEdit* field, const QString& text) {
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// What a person would find wrong in a page or dialog laid out from a table: a control a
// screen reader cannot name, a text cut off, controls covering each other, a control
// reaching outside its window or across the frame of a group box.
inline void ExpectTidyLayout(const QWidget& container) {
    const QList<QWidget*> children = container.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QList<QWidget*> groups;
    QList<QWidget*> controls;
    for (QWidget* child : children) {
        // Pages lie over the area under the tabs of their tab control, each tidy on its own.
        if (qobject_cast<CXvidAdvPage*>(child) != nullptr) {
            continue;
        }
        (qobject_cast<QGroupBox*>(child) != nullptr ? groups : controls).push_back(child);
    }
    const auto nameOf = [](const QWidget* widget) {
        return widget->accessibleName().isEmpty() ? std::string(widget->metaObject()->className())
                                                  : widget->accessibleName().toStdString();
    };
    for (const QWidget* control : controls) {
        EXPECT_TRUE(container.rect().contains(control->geometry())) << nameOf(control);
        if (qobject_cast<const QLabel*>(control) == nullptr) {
            EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
        }
        if (const auto* button = qobject_cast<const QPushButton*>(control)) {
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 8, button->width())
                << nameOf(control);
        } else if (qobject_cast<const QLabel*>(control) != nullptr ||
                   qobject_cast<const QCheckBox*>(control) != nullptr ||
                   qobject_cast<const QRadioButton*>(control) != nullptr) {
            EXPECT_LE(control->sizeHint().width(), control->width()) << nameOf(control);
        }
        for (const QWidget* group : groups) {
            const bool inside = group->geometry().contains(control->geometry());
            const bool apart = !group->geometry().intersects(control->geometry());
            EXPECT_TRUE(inside || apart)
                << nameOf(control) << " crosses the frame of "
                << qobject_cast<const QGroupBox*>(group)->title().toStdString();
        }
    }
    for (qsizetype i = 0; i < controls.size(); ++i) {
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << nameOf(controls[i]) << " covers " << nameOf(controls[j]);
        }
    }
}
