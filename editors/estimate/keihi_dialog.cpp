#include "editors/estimate/keihi_dialog.h"

const QString TF_mitsumori_keihi::RitsuZeroText = QStringLiteral("諸経費率に0%は設定できません。");

const window::KeihiDialogKind &EstimateKeihiDialog()
{
    static const window::KeihiDialogKind kind{QStringLiteral("mitsumori"), QStringLiteral("見積"), true,
                                              TF_mitsumori_keihi::RitsuZeroText, 335};
    return kind;
}

TF_mitsumori_keihi::TF_mitsumori_keihi(QWidget *owner) : TKeihiDialog(EstimateKeihiDialog(), owner) {}
