#pragma once
// The invoice editor's cover sheet (表紙): the header of the invoice in the
// order the printed cover reads it — number and date, customer with
// honorific and addressee, the address with its button, telephone and fax,
// work name and site, title, status, staff, project and report format each
// as code with its name beside it, the ten free items under their titles,
// the tax printing and rate, the amounts, the memo and the folder.

#include "editors/window/code_field.h"

#include <QList>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QObject;
class QWidget;
namespace ds {
class ClientDataSet;
}
namespace fb {
class Connection;
}

namespace seikyu_cover {

struct Cover {
    QLineEdit *custName = nullptr;  // DBE_CUST_NAME
    QLineEdit *sDate = nullptr;     // DBE_S_DATE
    QLineEdit *taxRitsu = nullptr;  // DBE_TAX_RITSU3
    QLabel *folder = nullptr;       // DBText5, the folder name (a click shows the properties)
    QList<QObject *> bindings;      // the bindings of the editable fields
};

// Runs a command of the editor by its action name (nothing for an unknown one).
using RunCommand = std::function<void(const char *action)>;

// Builds the sheet on `sheet` (a QFormLayout is set on it) over the invoice
// header `h`; `db` finds the project's name.
Cover Build(ds::ClientDataSet &h, fb::Connection &db, QWidget *sheet, RunCommand run);

// The cover's address line.
using window::AddressText;

}  // namespace seikyu_cover
