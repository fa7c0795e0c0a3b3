/*
 * Lets the user choose a customer and copies the chosen row into a document's header. PickCustomer
 * touches the header only after a choice was made, so a cancelled list leaves the document as it
 * was. The values go straight into the dataset, which is why the bindings on the window are
 * refreshed afterwards.
 */
#include "editors/window/customer_pick.h"

#include "app/settings/main_settings.h"
#include "data/modules/pick_lists.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace window {

const QString KojiBasyoQuestionText = QStringLiteral("工事場所に顧客の住所を転記しますか？");

std::vector<CustomerField> CustomerFields(const char *addresseeField)
{
    return {{"CUST_NAME", "CUST_NAME"}, {"KEISYO", "KEISYO"},     {addresseeField, "M_SAKI"}, {"YUBIN", "YUBIN"},
            {"ADDRESS1", "ADDRESS1"},   {"ADDRESS2", "ADDRESS2"}, {"ADDRESS3", "ADDRESS3"},   {"ADDRESS4", "ADDRESS4"},
            {"ADDRESS5", "ADDRESS5"},   {"TEL", "TEL"},           {"FAX", "FAX"}};
}

bool PickCustomer(QWidget &window, ds::ClientDataSet &header, const std::vector<CustomerField> &fields,
                  bool keepHonorific)
{
    if (!PickLists)
        return false;
    PickRequest request;
    request.locate = header.FieldByName(QStringLiteral("CUST_NAME")).AsString();
    const std::optional<PickResult> picked = PickLists->Pick(PickKind::Cust, request, &window);
    window.update();
    if (!picked)
        return false;
    // An edit or insert already under way goes on; otherwise one is started before the first field
    // is set. Nothing is posted here.
    if (header.State() != ds::DataSetState::Edit && header.State() != ds::DataSetState::Insert)
        header.Edit();
    for (const CustomerField &c : fields) {
        const QVariant v = picked->row.value(QString::fromLatin1(c.customer));
        // Only an empty honorific is skipped; another field the customer has no value for is
        // cleared, so the previous customer's text does not stay behind.
        if (keepHonorific && qstrcmp(c.header, "KEISYO") == 0 && v.toString().isEmpty())
            continue;
        ds::Field &f = header.FieldByName(QString::fromLatin1(c.header));
        if (v.isNull() || !v.isValid())
            f.Clear();
        else
            f.SetValue(v);
    }
    // The parts are joined without separators, and when all five are empty no question is asked.
    QString address;
    for (int i = 1; i <= 5; ++i)
        address += picked->row.value(QStringLiteral("ADDRESS%1").arg(i)).toString();
    if (settings::Current().KOJI_BASYO_TENKI_FLG == QStringLiteral("True") && !address.isEmpty() &&
        MessageBox::confirm(KojiBasyoQuestionText, MessageBox::Buttons::YesNo, MessageBox::Result::Yes, &window) ==
            MessageBox::Result::Yes)
        header.FieldByName(QStringLiteral("KOJI_BASYO")).SetAsString(address);
    for (ds::FieldBinding *binding : window.findChildren<ds::FieldBinding *>())
        if (binding->dataSet() == &header)
            binding->refresh();
    if (auto *e = window.findChild<QLineEdit *>(QStringLiteral("DBE_CUST_NAME"))) {
        e->end(false);
        if (QApplication::focusWidget() == e) {
            // Sent as a key press, so the focus moves on as if the user had pressed Tab.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(e, &tab);
        }
    }
    return true;
}

}  // namespace window
