#include "masters/colours.h"

#include "data/modules/dm_db_lookup.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/ui/combo_widgets.h"

#include <QVBoxLayout>

namespace masters {

namespace {

const QString kFontColor = QStringLiteral("FONT_COLOR");

}  // namespace

TColourRecordDialog::TColourRecordDialog(RecordDialogSpec spec, QWidget *owner) : TRecordDialog(std::move(spec), owner)
{
}

void TColourRecordDialog::AddColourChoice()
{
    AddTitlePanel(QStringLiteral("文字色"));
    CB_FONT_COLOR = new ui::ColorCombo(this);
    CB_FONT_COLOR->setObjectName(QStringLiteral("CB_FONT_COLOR"));
    CB_FONT_COLOR->setCustomText(QStringLiteral("Custom..."));
    CB_FONT_COLOR->setToolTip(QStringLiteral("一覧で表示する文字色を選択します。"));
    CB_FONT_COLOR->setSelectedColor(0);
    Body()->addWidget(CB_FONT_COLOR);
}

void TColourRecordDialog::DataSetOpened()
{
    if (!CB_FONT_COLOR)
        return;
    int color = 0;
    ds::ClientDataSet *d = DataSet();
    if (ds::Field *f = d && d->Active() ? d->FindField(kFontColor) : nullptr; f && !f->IsNull()) {
        // A value that cannot be read is shown black.
        bool ok = false;
        const qlonglong v = f->Value().toLongLong(&ok);
        if (ok)
            color = static_cast<int>(v & 0xFFFFFF);
    }
    CB_FONT_COLOR->setSelectedColor(color);
}

void TColourRecordDialog::BeforePost(ds::ClientDataSet &d)
{
    ds::Field *f = d.FindField(kFontColor);
    if (!CB_FONT_COLOR || !f)
        return;
    if (d.State() == ds::DataSetState::Browse)
        d.Edit();
    // Always written, also unchanged: a row without a colour gets black (0).
    f->SetAsInteger(CB_FONT_COLOR->selectedColor());
}

void RefreshLookup(ds::ClientDataSet *TDM_db_lookup::*member)
{
    ds::ClientDataSet *d = DM_db_lookup ? DM_db_lookup->*member : nullptr;
    if (!d || !d->Active())
        return;
    try {
        d->Refresh();
    } catch (const std::exception &) {
    }
}

}  // namespace masters
