#pragma once
// Which material columns reach which line columns when a material is
// written into a document line: the thirteen transfer switches of the
// materials list and the column mapping of the estimate, invoice and order
// lines.

#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

namespace ds {
class ClientDataSet;
}

namespace masters {

// The transfer switches ("転記の設定") and the quantity dialog switch.
struct TBuzaiTransferFlags {
    bool DIALOG_FLG = true;
    bool KOMOKU_NAME_W_FLG = true;
    bool SHIYO_W_FLG = true;
    bool M_SU_W_FLG = true;
    bool Y_SU_W_FLG = true;
    bool TANI_W_FLG = true;
    bool TEIKA_W_FLG = true;
    bool NEBIKI_RITSU_W_FLG = true;
    bool SHIKIRI_RITSU_W_FLG = true;
    bool M_TANKA_W_FLG = true;
    bool Y_TANKA_W_FLG = true;
    bool TEKIYO_W_FLG = true;
    bool HATTYUSAKI_ID_W_FLG = true;
    bool SYUKEI_NAME_W_FLG = true;

    // The switch of a material column ("KOMOKU_NAME" → KOMOKU_NAME_W_FLG);
    // null for "DIALOG_FLG" is DIALOG_FLG itself; null for an unknown name.
    bool *Flag(const QString &name);
    // The material columns whose switch is on.
    QSet<QString> Transfer() const;
};

// The thirteen material columns with a switch, in the dialog's order.
const QStringList &TransferColumns();

// One column written: the line column and the material column it takes
// (the transfer quantity in continuous writing), under the switch of `flag`.
struct LineTransfer {
    QString line;
    QString material;
    QString flag;
};

// The columns a line of `kind` ("見積", "請求", "注文") receives, in the
// order they are written: item name and specification, then (`heads` false)
// the others. `continuous` takes TENKI_M_SU / TENKI_Y_SU for the quantities.
QList<LineTransfer> LineTransfers(const QString &kind, bool continuous);

// Writes `material` into the current line of `lines` (put into edit state)
// by the switches in `transfer`: item name and specification always, the
// other columns only when the line has no child lines (orders do not look).
void WriteMaterialLine(ds::ClientDataSet &lines, const QVariantMap &material, const QSet<QString> &transfer,
                       const QString &kind, bool continuous);

}  // namespace masters
