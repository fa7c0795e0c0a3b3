#include "editors/purchasing/syukei_name_print.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "editors/purchasing/f_yosan_sub.h"
#include "editors/purchasing/syukei_name_syukei.h"
#include "editors/window/output_commands.h"
#include "output/print/category_print.h"
#include "output/workbook/xls_m.h"
#include "platform/office/office.h"
#include "platform/ui/file_prompt.h"
#include "platform/prompt/message_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <stdexcept>

const QString TF_syukei_name_print::FromTop = QStringLiteral("先頭から");
const QString TF_syukei_name_print::ByLevel = QStringLiteral("階層ごと");
const QString TF_syukei_name_print::SaveErrorText = QStringLiteral("登録エラーが発生しました。");

namespace {
const QString kMaru = QStringLiteral("○");
}

TF_syukei_name_print::TF_syukei_name_print(TDM_db_m &dm, QWidget *owner) : QDialog(owner), dm_(dm)
{
    setObjectName(QStringLiteral("F_syukei_name_print"));
    setWindowTitle(QStringLiteral("出力設定"));
    setModal(true);
    RB_LIST = new QRadioButton(QStringLiteral("先頭から順番に出力する(&L)"), this);
    RB_NODE = new QRadioButton(QStringLiteral("階層ごとに出力する(&N)"), this);
    CB_DTL_NOT_KAIPAGE_FLG = new QCheckBox(QStringLiteral("内訳ごとに改ページする(&P)"), this);
    B_OK = new QPushButton(QStringLiteral("OK"), this);
    B_CANCEL = new QPushButton(QStringLiteral("キャンセル"), this);
    B_OK->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RB_LIST);
    layout->addWidget(RB_NODE);
    auto *indent = new QHBoxLayout;
    indent->addSpacing(16);
    indent->addWidget(CB_DTL_NOT_KAIPAGE_FLG);
    layout->addLayout(indent);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(B_OK);
    buttons->addWidget(B_CANCEL);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(RB_LIST, &QRadioButton::clicked, this, [this] {
        CB_DTL_NOT_KAIPAGE_FLG->setChecked(false);
        CB_DTL_NOT_KAIPAGE_FLG->setEnabled(false);
    });
    connect(RB_NODE, &QRadioButton::clicked, this, [this] { CB_DTL_NOT_KAIPAGE_FLG->setEnabled(true); });
    connect(B_OK, &QPushButton::clicked, this, &TF_syukei_name_print::B_OKClick);
    connect(B_CANCEL, &QPushButton::clicked, this, [this] {
        OK_FLG = false;
        reject();
    });
    MainHelpers::InstallDialogKeys(this);

    // The stored row, read again: a change never applied is dropped here.
    QString out, page;
    if (ds::ClientDataSet *d = dm_.CDS_SYUKEI_NAME_PRINT) {
        try {
            d->Close();
            d->Open(dm_.SQLC_DB);
            if (!d->IsEmpty()) {
                d->First();
                out = d->FieldByName(QStringLiteral("DF_OUT")).AsString();
                page = d->FieldByName(QStringLiteral("DF_KAI_PAGE_FLG")).AsString();
            }
        } catch (const std::exception &e) {
            MessageBox::error(QString::fromUtf8(e.what()), this);
        }
    }
    const bool fromTop = out == FromTop;
    RB_LIST->setChecked(fromTop);
    RB_NODE->setChecked(!fromTop);
    CB_DTL_NOT_KAIPAGE_FLG->setEnabled(!fromTop);
    CB_DTL_NOT_KAIPAGE_FLG->setChecked(page == kMaru);
}

void TF_syukei_name_print::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    OK_FLG = false;
}

QString TF_syukei_name_print::StoredOrder()
{
    ds::ClientDataSet *d = DM_db_lookup ? DM_db_lookup->CDS_T_SYUKEI_NAME_PRINT : nullptr;
    if (!d || !d->Active() || d->IsEmpty())
        return {};
    d->First();
    return d->FieldByName(QStringLiteral("DF_OUT")).AsString();
}

void TF_syukei_name_print::B_OKClick()
{
    ds::ClientDataSet *d = dm_.CDS_SYUKEI_NAME_PRINT;
    if (!d)
        return;
    try {
        if (!d->Active())
            d->Open(dm_.SQLC_DB);
        if (d->IsEmpty())
            d->Append();
        else {
            d->First();
            d->Edit();
        }
        ds::Field &out = d->FieldByName(QStringLiteral("DF_OUT"));
        ds::Field &page = d->FieldByName(QStringLiteral("DF_KAI_PAGE_FLG"));
        if (RB_NODE->isChecked()) {
            out.SetAsString(ByLevel);
            if (CB_DTL_NOT_KAIPAGE_FLG->isChecked())
                page.SetAsString(kMaru);
            else
                page.Clear();
        } else {
            out.SetAsString(FromTop);
            page.Clear();
        }
        d->Post();
    } catch (const std::exception &) {
        MessageBox::error(SaveErrorText, this);
        return;
    }
    const bool ok = dm_.RunRoutine(
        5, [d](fb::Connection &c) { TDM_db_m::ApplyOrThrow(*d, c); }, [d] { d->MergeChangeLog(); });
    if (!ok) {
        MessageBox::error(dm_.FailureText(SaveErrorText, QStringLiteral("出力設定"), QStringLiteral("登録")), this);
        return;
    }
    if (DM_db_lookup && DM_db_lookup->CDS_T_SYUKEI_NAME_PRINT) {
        try {
            ds::ClientDataSet *l = DM_db_lookup->CDS_T_SYUKEI_NAME_PRINT;
            if (l->Active())
                l->Refresh();
            else
                l->Open(dm_.SQLC_DB);
        } catch (const std::exception &) {
        }
    }
    OK_FLG = true;
    accept();
}

tplprint::CategoryTable SyukeiNameTable(TF_syukei_name_syukei &w)
{
    tplprint::CategoryTable t;
    t.tree = &w.VST();
    t.categories = w.SL_SYUKEI_NAME_LIST();
    t.viewKubun = w.VIEW_KUBUN;
    t.kubunText = w.CB_M_Y ? w.CB_M_Y->currentText() : QString();
    t.kojiName = tplprint::FieldText(w.BudgetView().Model().Header(), "KOJI_NAME");
    return t;
}

bool SyukeiNameExcel(TF_syukei_name_syukei &w, const std::function<bool(QWidget *, const QString &)> &write)
{
    const QString key = QStringLiteral("\\") + TF_syukei_name_syukei::FormName;
    const QString mNo = tplprint::FieldText(w.BudgetView().Model().Header(), "M_NO");
    const QString path = window::AskOutputFile(w, key, QStringLiteral("XlsPath"), &TF_xls_m::SaveDialog1,
                                               QStringLiteral("分類別集計表No") + mNo + QStringLiteral(".xlsx"));
    if (path.isEmpty())
        return false;
    if (!window::WriteOutputFile(key, QStringLiteral("XlsPath"), path, path, [&] { return write(&w, path); }))
        return false;
    if (SyukeiNameOpenFile)
        SyukeiNameOpenFile(path, &w);
    else
        xls_job::OpenBook(path, &w);
    return true;
}
