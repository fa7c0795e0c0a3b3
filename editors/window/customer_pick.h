#pragma once
// The customer pick of a document's cover, for every kind: the program's
// customer list opens on the customer's name; the chosen customer's texts
// go into the header (the record id stays), the site may take the
// customer's address after a question, the cover's boxes show the new
// values and the name box moves on.

#include <QString>

#include <vector>

class QWidget;
namespace ds {
class ClientDataSet;
}

namespace window {

// A header field and the customer list's field it takes.
struct CustomerField {
    const char *header;
    const char *customer;
};

// The fields every document takes from a customer (the addressee's field
// of the kind first: "M_SAKI", "S_SAKI").
std::vector<CustomerField> CustomerFields(const char *addresseeField);

// Runs the pick over `window` after the document's checks passed (the
// caller checked open, connection and lock). `keepHonorific`: a customer
// without an honorific leaves the document's. False when nothing was taken
// (no pick lists, the list cancelled).
bool PickCustomer(QWidget &window, ds::ClientDataSet &header, const std::vector<CustomerField> &fields,
                  bool keepHonorific);

extern const QString KojiBasyoQuestionText;

}  // namespace window
