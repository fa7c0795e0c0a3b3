/*
 * Adapts an open estimate document to the shared welfare-cost dialog. The callbacks hold the
 * document by reference and ask it afresh on each call, so the document must outlive the dialog.
 */
#include "editors/estimate/fukurihi_dialog.h"

#include "editors/document/document_core.h"

namespace {

const QString kOrderYM = QStringLiteral("実行→見積");

window::WelfareHost estimateHost(TMitsumoriDocument &doc)
{
    window::WelfareHost h;
    h.header = [&doc]() -> ds::ClientDataSet & { return doc.Header(); };
    h.locked = [&doc] { return doc.LockCheck(false); };
    h.setCalc = [&doc](bool on) { doc.SetWelfareCalc(on); };
    h.setMethod = [&doc](const QString &method) { doc.SetLabourMethod(method); };
    // With "実行→見積" the execution side is on the left.
    h.column = [&doc](int column) -> std::pair<QString, QString> {
        const bool swap = doc.M_Y_INPUT_ORDER() == kOrderYM;
        // The inequality flips the side when the order is swapped: column 0 gives "M_" normally,
        // but (true != true) is false under "実行→見積", so it gives "Y_" and column 1 gives "M_".
        const bool estimateSide = (column == 0) != swap;
        return {estimateSide ? QStringLiteral("M_") : QStringLiteral("Y_"),
                estimateSide ? QStringLiteral("見積金額\n保険料") : QStringLiteral("実行金額\n保険料")};
    };
    return h;
}

}  // namespace

TF_mitsumori_h_fukurihi::TF_mitsumori_h_fukurihi(TMitsumoriDocument &doc, ds::ClientDataSet &company,
                                                 QWidget *owner)
    : TWelfareDialog({QStringLiteral("F_mitsumori_h_fukurihi"), {QStringLiteral("M_"), QStringLiteral("Y_")}, true,
                      false},
                     estimateHost(doc), company, owner)
{
}
