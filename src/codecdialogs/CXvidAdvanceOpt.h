#pragma once

#include "codecdialogs/DialogServices.h"
#include "widgets/TableDialog.h"

class CXvidFeatureGroup;

// "XVID Advance setting": the encoder options on eight tab pages. Run it modally; the
// pages store what their own buttons say at once, and OK lets every page take leave, which
// the "Debug" page may refuse. Cancel keeps whatever the pages have stored already.
class CXvidAdvanceOpt : public TableDialog {
    Q_OBJECT

public:
    explicit CXvidAdvanceOpt(DialogServices services, QWidget* parent = nullptr);

    CXvidFeatureGroup* features() const { return features_; }

private:
    void OnOK() override;

    CXvidFeatureGroup* features_;
};
