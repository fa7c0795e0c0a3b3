#pragma once
// Row helpers of the line commands of every kind (line_operations_impl.h)
// and the estimate's bulk commands: the content of a row,
// a clone over every row with each row's place by its line id, new ids drawn
// in one short transaction, the lines unfiltered during bulk writes, and
// finding a line's node by its link id. Internal to qv_document.

#include "data/modules/dm_db_m.h"
#include "data/rules/estimate/mitsumori_editor.h"
#include "editors/document/open_document.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

#include <vector>

namespace doc {
extern const DocumentKind EstimateKind;
}

namespace linerows {

inline ds::Field &F(ds::ClientDataSet &d, const char *name) { return d.FieldByName(QString::fromLatin1(name)); }

// The content of a row: every stored field but the document and line ids.
inline std::vector<ds::Field *> contentFields(ds::ClientDataSet &d, const doc::DocumentKind &k = doc::EstimateKind)
{
    std::vector<ds::Field *> fs;
    for (ds::Field *f : d.Fields())
        if (f->Kind() == ds::FieldKind::Data && f->FieldName() != QLatin1String(k.idField) &&
            f->FieldName() != QLatin1String(k.lineIdField))
            fs.push_back(f);
    return fs;
}

using Content = std::vector<QVariant>;

inline Content readContent(const std::vector<ds::Field *> &fs)
{
    Content c;
    c.reserve(fs.size());
    for (ds::Field *f : fs)
        c.push_back(f->Value());
    return c;
}

// Writes a content into the row being edited; `keep` names fields left alone.
inline void writeContent(const std::vector<ds::Field *> &fs, const Content &c, const QSet<QString> &keep = {})
{
    for (std::size_t i = 0; i < fs.size(); ++i) {
        if (keep.contains(fs[i]->FieldName()))
            continue;
        if (fs[i]->Value() != c[i] || fs[i]->IsNull() != c[i].isNull())
            fs[i]->SetValue(c[i]);
    }
}

// The node of the next line of a copied branch, `level` deep, after the last
// one placed (`placed`, `placedLevel`, both moved on): a child when it lies
// deeper, else the sibling after the ancestor of its depth.
template <class Tree>
tree::NodeId placeNext(Tree &tree, tree::NodeId &placed, int &placedLevel, int level)
{
    tree::NodeId n;
    if (level > placedLevel) {
        n = tree.AddChild(placed);
    } else {
        tree::NodeId up = placed;
        for (int k = level; k < placedLevel; ++k)
            up = tree.Parent(up);
        n = tree.InsertAfter(up);
    }
    placed = n;
    placedLevel = level;
    return n;
}

// A clone over every row of the lines with the place of each row by its
// line id. Places stay valid while rows are only appended.
struct Rows {
    ds::ClientDataSet c;
    QHash<QString, int> place;
    std::vector<ds::Field *> content;
    const doc::DocumentKind &kind;

    explicit Rows(ds::ClientDataSet &lines, const doc::DocumentKind &k = doc::EstimateKind) : kind(k)
    {
        c.CloneCursor(lines, true);
        ds::Field &id = c.FieldByName(QLatin1String(kind.lineIdField));
        place.reserve(c.RecordCount());
        int n = 0;
        for (c.First(); !c.Eof(); c.Next())
            place.insert(id.AsString(), ++n);
        content = contentFields(c, kind);
    }
    bool go(const QString &subId)
    {
        const auto it = place.constFind(subId);
        if (it == place.constEnd())
            return false;
        c.SetRecNo(*it);
        return true;
    }
    QString append(TDM_db_m &m)
    {
        c.Append();
        (m.*kind.newLine)(c);
        const QString id = c.FieldByName(QLatin1String(kind.lineIdField)).AsString();
        place.insert(id, c.RecordCount() + 1);
        return id;
    }
};

// New line and link ids drawn in bulk share one short transaction: each id
// of its own would end in a commit of its own. Ids come from generators, so
// they stay drawn whatever becomes of the transaction.
class IdDraws {
public:
    explicit IdDraws(TDM_db_m &m) : c_(m.SQLC_DB), own_(!c_.inTransaction())
    {
        if (!own_)
            return;
        try {
            c_.startTransaction(1);
        } catch (const fb::Error &e) {
            m.StopIfLost(e);  // a line gone: told, and the command stops
            throw;
        }
    }
    ~IdDraws()
    {
        if (!own_)
            return;
        try {
            c_.commit();
        } catch (...) {
            c_.rollback();
        }
    }
    IdDraws(const IdDraws &) = delete;
    IdDraws &operator=(const IdDraws &) = delete;

private:
    fb::Connection &c_;
    bool own_;
};

// The lines shown unfiltered while rows are written in bulk through a clone:
// a filtered view would be worked out again after every deleted row.
class Unfiltered {
public:
    explicit Unfiltered(ds::ClientDataSet &d) : d_(d), was_(d.Filtered())
    {
        if (was_)
            d_.SetFiltered(false);
    }
    ~Unfiltered()
    {
        if (was_)
            d_.SetFiltered(true);
    }
    Unfiltered(const Unfiltered &) = delete;
    Unfiltered &operator=(const Unfiltered &) = delete;

private:
    ds::ClientDataSet &d_;
    bool was_;
};

// The first node (tree order) whose line has the link id (`rLink` the
// record's link member).
template <class Data>
tree::NodeId nodeOfLink(const tree::Tree<Data> &t, const QString &link, QString Data::*rLink)
{
    for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n))
        if (t.Data(n).*rLink == link)
            return n;
    return tree::NoNode;
}

// Whether `n` or (with `self` false) only its ancestors stand for the link id.
template <class Data>
bool underLink(const tree::Tree<Data> &t, tree::NodeId n, const QString &link, QString Data::*rLink, bool self)
{
    for (tree::NodeId p = self ? n : t.Parent(n); p != tree::NoNode; p = t.Parent(p))
        if (t.Data(p).*rLink == link)
            return true;
    return false;
}

}  // namespace linerows
