/*
 * Finds the colour stored for a displayed text and turns it into a QColor. StatusColour and
 * SyukeiColour choose the dataset and key column, LookupFontColor answers from a ColourMap
 * attached to that dataset, or from the dataset itself while its controls are disabled, and
 * StoredFontColor decodes the number. Two kinds of "nothing" travel along this path: nullopt for
 * no row, a null QVariant for a row without a colour. They must stay distinct, because
 * SyukeiColour gives them different colours.
 */
#include "data/modules/lookup_colours.h"

#include "data/modules/dm_db_lookup.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QGuiApplication>
#include <QPalette>
#include <QHash>

namespace {

const QString kFontColor = QStringLiteral("FONT_COLOR");

// The text → stored colour map of one lookup dataset, kept as its child and
// marked stale by every change of its rows.
class ColourMap : public QObject {
public:
    // As a child of the dataset the map is deleted with it, so d_ is never used after the dataset
    // is gone.
    ColourMap(ds::ClientDataSet &d, const QString &keyField) : QObject(&d), d_(d), key_(keyField)
    {
        setObjectName(nameFor(keyField));
        // The signals only set a flag, so a burst of row changes costs one rebuild, at the next
        // find().
        auto stale = [this] { dirty_ = true; };
        connect(&d, &ds::ClientDataSet::dataSetChanged, this, stale);
        connect(&d, &ds::ClientDataSet::stateChanged, this, stale);
        connect(&d, &ds::ClientDataSet::rowChanged, this, stale);
        connect(&d, &ds::ClientDataSet::rowInserted, this, stale);
        connect(&d, &ds::ClientDataSet::rowRemoved, this, stale);
    }

    // The key column is part of the name, so one dataset can carry a separate map for each key
    // column.
    static QString nameFor(const QString &keyField) { return QStringLiteral("FontColours:") + keyField; }

    std::optional<QVariant> find(const QString &text)
    {
        if (dirty_)
            rebuild();
        const auto it = colours_.constFind(text);
        if (it == colours_.cend())
            return std::nullopt;
        return *it;
    }

private:
    void rebuild()
    {
        colours_.clear();
        // Cleared before the early returns: a closed dataset or a missing key column leaves an
        // empty map, not rebuilt until the next signal.
        dirty_ = false;
        if (!d_.Active())
            return;
        const ds::Field *key = d_.FindField(key_);
        // Without a FONT_COLOR column the texts are still entered, with a null QVariant, and so
        // count as rows without a colour.
        const ds::Field *color = d_.FindField(kFontColor);
        if (!key)
            return;
        for (int r = 0, n = d_.VisibleRowCount(); r < n; ++r) {
            const QString text = d_.VisibleValue(r, key->Index()).toString();
            // The first row of a text counts, as a lookup finds it.
            if (!colours_.contains(text))
                colours_.insert(text, color ? d_.VisibleValue(r, color->Index()) : QVariant());
        }
    }

    ds::ClientDataSet &d_;
    QString key_;
    QHash<QString, QVariant> colours_;
    bool dirty_ = true;
};

QColor windowText() { return QGuiApplication::palette().color(QPalette::WindowText); }

}  // namespace

QColor StoredFontColor(const QVariant &stored, const QColor &unreadable)
{
    if (stored.isNull())
        return Qt::black;
    bool ok = false;
    const qlonglong v = stored.toLongLong(&ok);
    if (!ok)
        return unreadable;
    // Red is the lowest byte: 255 (0x0000FF) gives QColor(255, 0, 0), 16711680 (0xFF0000) gives
    // pure blue. Bits above the lower 24 are dropped.
    const int c = static_cast<int>(v & 0xFFFFFF);  // $00BBGGRR
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

std::optional<QVariant> LookupFontColor(ds::ClientDataSet *table, const QString &keyField, const QString &text)
{
    if (!table || !table->Active() || text.isEmpty())
        return std::nullopt;
    try {
        // While its views are held back the rows may change unseen: asked
        // directly then.
        if (table->ControlsDisabled()) {
            // The key is looked up first, since a null FONT_COLOR alone could not tell a missing
            // row from a row without a colour.
            if (table->Lookup(keyField, text, keyField).isNull())
                return std::nullopt;
            return table->Lookup(keyField, text, kFontColor);
        }
        // ColourMap has no Q_OBJECT, so findChild cannot search for its type; the cast relies on
        // the name belonging to no other direct child.
        auto *map = static_cast<ColourMap *>(
            table->findChild<QObject *>(ColourMap::nameFor(keyField), Qt::FindDirectChildrenOnly));
        if (!map)
            map = new ColourMap(*table, keyField);
        return map->find(text);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QColor StatusColour(const QString &text, TDM_db_lookup *lookup)
{
    const std::optional<QVariant> v =
        LookupFontColor(lookup ? lookup->CDS_T_JYOKYO_FLG : nullptr, QStringLiteral("JYOKYO_FLG"), text);
    // A null colour must be caught here, as StoredFontColor would make it black.
    if (!v || v->isNull())
        return windowText();
    return StoredFontColor(*v, windowText());
}

QColor StatusColour(const QString &text) { return StatusColour(text, DM_db_lookup); }

QColor SyukeiColour(const QString &name, TDM_db_lookup *lookup)
{
    const std::optional<QVariant> v =
        LookupFontColor(lookup ? lookup->CDS_T_SYUKEI_NAME : nullptr, QStringLiteral("SYUKEI_NAME"), name);
    // Only a missing row is caught; a null colour goes on to StoredFontColor and comes out black.
    if (!v)
        return windowText();
    return StoredFontColor(*v, windowText());
}

QColor SyukeiColour(const QString &name) { return SyukeiColour(name, DM_db_lookup); }
