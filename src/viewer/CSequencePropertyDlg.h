#pragma once

#include <QDialog>
#include <string>
#include <utility>
#include <vector>

// "Property": a sequence's facts, one row each (see SequenceProperties), and OK.
class CSequencePropertyDlg : public QDialog {
    Q_OBJECT

public:
    CSequencePropertyDlg(const QString& title,
                         const std::vector<std::pair<std::string, std::string>>& rows,
                         QWidget* parent = nullptr);
};
