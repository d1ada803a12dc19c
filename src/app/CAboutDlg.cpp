/*
 * Lays out the icon, version line and OK button in one row when constructed; Qt's parent links
 * free them with the dialog.
 */
#include "app/CAboutDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/ToolbarIcons.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About Tavelin");
    auto* icon = new QLabel(this);
    icon->setPixmap(ToolbarIcons::Application().pixmap(32, 32));
    // TAVELIN_VERSION must expand to a string literal, since it is joined by literal
    // concatenation.
    auto* line = new QLabel("Tavelin   ---  Version " TAVELIN_VERSION, this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addSpacing(12);
    row->addWidget(line, 1);
    row->addWidget(buttons, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    // Comes last, because the size hint depends on the filled layout.
    setFixedSize(sizeHint());
}
