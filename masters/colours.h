#pragma once
// The record dialogs whose rows carry a text colour (FONT_COLOR): the
// summary categories and the status values. The colour is chosen in a
// colour drop-down that is not bound to the row: it shows the stored colour
// when the row is opened (black for a new row or one without a colour) and
// is written into the row at every save. A change of the colour alone is
// not a change the close box asks about.

#include "masters/record_dialog.h"

namespace ui {
class ColorCombo;
}

class TDM_db_lookup;

namespace masters {

class TColourRecordDialog : public TRecordDialog {
    Q_OBJECT
public:
    TColourRecordDialog(RecordDialogSpec spec, QWidget *owner);
    ui::ColorCombo *CB_FONT_COLOR = nullptr;

protected:
    // The titled colour drop-down "文字色", below the fields added before.
    void AddColourChoice();
    void DataSetOpened() override;
    void BeforePost(ds::ClientDataSet &d) override;
};

// Reads a lookup dataset of the lookup module again after a change of its
// master, so that other windows show the new colours at once; a failure
// leaves the rows as they were.
void RefreshLookup(ds::ClientDataSet *TDM_db_lookup::*member);

}  // namespace masters
