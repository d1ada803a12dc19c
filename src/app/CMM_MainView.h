#pragma once

#include <QScrollArea>
#include <map>

#include "media/SourceHandover.h"
#include "viewer/ICommandTarget.h"

class CMM_MainDoc;
class CHScrollListBox;
class CTextProgressCtrl;

// The processing job's form: source and destination, the chosen algorithms and work mode,
// the run progress and the log. The job takes its own share of the source handed over
// when it was opened, so closing the source window leaves it intact.
class CMM_MainView : public QScrollArea, public ICommandTarget {
    Q_OBJECT

public:
    // Form size in dialog units.
    static constexpr int kFormWidthUnits = 275;
    static constexpr int kFormHeightUnits = 385;

    CMM_MainView(CMM_MainDoc* document, SourceHandover source, QWidget* parent = nullptr);
    ~CMM_MainView() override;

    // A control of the form by its number, or null.
    QWidget* Control(int number) const;
    CHScrollListBox* logList() const { return logList_; }
    CTextProgressCtrl* progressBar() const { return progressBar_; }
    const SourceHandover& source() const { return source_; }

    bool OnCommand(int command, bool execute) override;

private:
    void BuildForm(QWidget* form);

    CMM_MainDoc* document_;
    SourceHandover source_;
    std::map<int, QWidget*> controls_;
    CHScrollListBox* logList_ = nullptr;
    CTextProgressCtrl* progressBar_ = nullptr;
};
