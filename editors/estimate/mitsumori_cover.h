#pragma once
// The estimate editor's cover sheet (表紙): the header's edits in the order
// the printed cover reads them — number, date, customer with honorific and
// addressee, the address as one text with its button, telephone and fax,
// work name and site, title, status, staff, project and report format each
// with its name beside the code, the ten free items under their titles, the
// tax printing, the memo, the totals and the folder the estimate lies in.

#include "editors/window/code_field.h"

#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QObject;
class QWidget;
class TF_mitsumori_sub;

namespace mitsumori_cover {

struct Cover {
    QLineEdit *custName = nullptr;  // DBE_CUST_NAME
    QLineEdit *taxRitsu = nullptr;  // DBE_TAX_RITSU3
    QLabel *folder = nullptr;       // DBText4, the folder name (a click shows the properties)
    QList<QObject *> bindings;      // the bindings of the editable fields
};

// Builds the sheet `sheet` of the editor `w` (a QFormLayout is set on it).
Cover Build(TF_mitsumori_sub &w, QWidget *sheet);

// The cover's address line.
using window::AddressText;


}  // namespace mitsumori_cover
