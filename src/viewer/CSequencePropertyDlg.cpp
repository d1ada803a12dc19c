/*
 * Builds a dialog of name and value pairs, one form row per pair in the order given, and closes it
 * with a single OK button; nothing is read back from it.
 */
#include "viewer/CSequencePropertyDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

CSequencePropertyDlg::CSequencePropertyDlg(
    const QString& title, const std::vector<std::pair<std::string, std::string>>& rows,
    QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title + " - Property");
    auto* fields = new QFormLayout;
    for (const auto& [name, value] : rows) {
        auto* shown = new QLabel(QString::fromStdString(value), this);
        // A label's text cannot be selected by default; this lets a value be marked with the mouse
        // and copied.
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The value is what a screen reader reads; its row's label says what it is.
        shown->setAccessibleDescription(QString::fromStdString(name));
        fields->addRow(QString::fromStdString(name) + ":", shown);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
}
