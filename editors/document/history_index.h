#pragma once
// The line history searched in memory: every estimate line that can be
// found (not print-only, with its estimate), with its estimate's number,
// date and names and its planned supplier, read once per session and kept
// current through the change stamps the database keeps (rireki_stamps in
// data/schema/search_indexes.h): before each search one small query asks
// whether any estimate, line or supplier changed since the index last read
// them, and only the estimates and suppliers that changed are read again.
// Changes of every workstation are seen at the next search, deleted
// estimates and lines included.
//
// A search gives the rows of history::BuildQuery in its order: the same
// LIKE and "=" tests (case and width as typed, the three width variants, the
// typed "%" "_" and "\\" taken literally, trailing blanks ignored by "=" but
// not by LIKE), the same joins, NULLs first and text compared by code point.

#include "editors/document/history_search.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace fb {
class Connection;
}
namespace ds {
class ClientDataSet;
}

namespace history {

class LineIndex {
public:
    LineIndex();
    ~LineIndex();
    LineIndex(const LineIndex &) = delete;
    LineIndex &operator=(const LineIndex &) = delete;

    // The index of the database the connection is attached to (one per
    // connection and database for the session); empty until Refresh.
    static LineIndex &Of(fb::Connection &c);
    // Whether the database keeps the change stamps (a database the upgrade
    // could not give them to is searched by the query instead).
    static bool Available(fb::Connection &c);

    // Reads the lines at the first call, afterwards what changed since the
    // last call. Run outside the connection's transaction.
    void Refresh(fb::Connection &c);
    bool Built() const { return built_; }

    // The lines found, in the query's order (indexes for Fill); nothing when
    // both the item name and its 規格 are blank.
    std::optional<std::vector<int>> Find(const SearchTexts &texts, Match match,
                                         const QString &sortField = QString()) const;
    // Opens `out` (with its persistent fields) in memory with the lines
    // found, every field as the query gives it; the rows count as read.
    void Fill(ds::ClientDataSet &out, const std::vector<int> &found) const;

    // Lines of estimates read again that are dropped before the columns are
    // written anew without them (when they are also half of all lines).
    static inline int CompactAfter = 20000;

    // Lines held (live), estimates and full reads (for the tests).
    int LineCount() const;
    int EstimateCount() const { return static_cast<int>(estimates_.size()); }
    int Builds() const { return builds_; }
    int EstimateReads() const { return estimateReads_; }

    struct Columns;

private:
    struct Estimate {
        QVariant M_NO, M_DATE, KOJI_NAME, CUST_NAME;
        std::vector<int> lines;
    };
    struct Supplier {
        QVariant HATTYUSAKI_CD, HATTYUSAKI_NAME;
    };

    void build(fb::Connection &c);
    // Every stamp, by kind and id ("M" or "H" and the id without trailing blanks).
    QHash<QString, int64_t> readStamps(fb::Connection &c) const;
    void readSuppliers(fb::Connection &c);
    // Reads one estimate and its lines again (or drops them when it is gone).
    void readEstimate(fb::Connection &c, const QString &key);
    void dropLines(int slot);
    void compactIfSparse();

    std::unique_ptr<Columns> cols_;
    std::vector<Estimate> slots_;         // the estimates; a free slot is empty
    std::vector<int> free_;
    QHash<QString, int> estimates_;       // slot by M_ID without trailing blanks
    QHash<QString, Supplier> suppliers_;  // by HATTYUSAKI_ID without trailing blanks
    QHash<QString, int64_t> stamps_;
    // The number and sum of the stamps read: any change of the database's
    // stamps changes one of them (a stamp only ever grows, none is removed).
    std::pair<int64_t, int64_t> summary_{-1, -1};
    bool built_ = false;
    int builds_ = 0;
    int estimateReads_ = 0;
};

// Text order and equality of the database's UTF8 texts: by code point,
// the shorter text padded with blanks.
int ComparePadded(QStringView a, QStringView b);
bool EqualPadded(QStringView a, QStringView b);

}  // namespace history
