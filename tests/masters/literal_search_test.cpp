// The pick lists' search boxes take the typed word as characters: "%", "_"
// and "\" find the rows that hold them and nothing else, in the master key
// search, the item / specification / remark histories (the line's own item
// name included), the summary-name history, the heading items and the
// postal-code search.

#include "masters/midashi_komoku.h"
#include "masters/phrase_lists.h"
#include "masters/syukei_name.h"
#include "masters/zip_search.h"
#include "platform/dataset/field.h"
#include "tests/masters/masters_fixture.h"

#include <QComboBox>
#include <QLineEdit>

using namespace masters;

namespace {

// Texts that a wildcard would mix up with one another.
const QStringList kTexts = {QStringLiteral("A_B"),       QStringLiteral("AxB"), QStringLiteral("100%塗装"),
                            QStringLiteral("100円塗装"), QStringLiteral("C\\D"), QStringLiteral("CD")};

struct Word {
    const char *word;
    QStringList found;
};
const Word kWords[] = {
    {"_", {"A_B"}},
    {"A_B", {"A_B"}},
    {"%", {"100%塗装"}},
    {"100%", {"100%塗装"}},
    {"100%塗装", {"100%塗装"}},
    {"\\", {"C\\D"}},
    {"C\\D", {"C\\D"}},
    {"%_", {}},
    {"\\%", {}},
    {"B", {"A_B", "AxB"}},  // a plain word still finds every text that holds it
};

class LiteralSearchTest : public MastersFixture {
protected:
    void SetUp() override
    {
        MastersFixture::SetUp();
        exec(QStringLiteral("DELETE FROM T_KOMOKU"));
        exec(QStringLiteral("DELETE FROM T_MIDASHI_KOMOKU"));
        fb::Statement(dm.SQLC_ZIP, QStringLiteral("DELETE FROM T_ZIP")).execute();
        int n = 0;
        for (const QString &t : kTexts) {
            ++n;
            const QString id = QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0'));
            bind(QStringLiteral("INSERT INTO T_KOMOKU (KOMOKU_NAME, SORT_ID) VALUES (:T, :N)"), t, n);
            // A line per text: its item name, specification, remark and
            // summary name are the text; a second line "別" with the same
            // specification and remark under another item name.
            bind(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, KOMOKU_NAME, SHIYO, TEKIYO, SYUKEI_NAME) "
                                "VALUES (:ID, '0000000001', :T, :T, :T, :T)"),
                 t, n, id);
            bind(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, KOMOKU_NAME, SHIYO, TEKIYO) "
                                "VALUES (:ID, '0000000002', '別', :T, :T)"),
                 t, n, QStringLiteral("%1").arg(100 + n, 10, 10, QLatin1Char('0')));
            bind(QStringLiteral("INSERT INTO T_MIDASHI_KOMOKU VALUES (:ID, 'M_KOMOKU1', :T)"), t, n, id);
            bind(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_KOMOKU1) VALUES (:ID, :T)"), t, n, id);
            fb::Statement z(dm.SQLC_ZIP, QStringLiteral("INSERT INTO T_ZIP VALUES (:Z, '東京都', '千代田区', :T)"));
            z.set(QStringLiteral("Z"), QStringLiteral("100-%1").arg(n, 4, 10, QLatin1Char('0')));
            z.set(QStringLiteral("T"), t);
            z.execute();
        }
    }
    void bind(const QString &sql, const QString &text, int n, const QString &id = {})
    {
        fb::Statement s(dm.SQLC_DB, sql);
        s.set(QStringLiteral("T"), text);
        if (s.hasParam(QStringLiteral("N")))
            s.set(QStringLiteral("N"), n);
        if (s.hasParam(QStringLiteral("ID")))
            s.set(QStringLiteral("ID"), id);
        s.execute();
    }
    // A column (the first one unless named) of every row of a statement, sorted.
    QStringList rows(const SearchStatement &st, const QString &field = {})
    {
        fb::Statement s(dm.SQLC_DB, st.sql);
        for (auto it = st.params.begin(); it != st.params.end(); ++it)
            s.set(it.key(), it.value());
        s.open();
        const int c = field.isEmpty() ? 0 : s.columnIndex(field);
        QStringList r;
        while (s.fetch())
            r << s.asString(c);
        r.sort();
        return r;
    }
    static QStringList column(ds::ClientDataSet &d, const char *field)
    {
        QStringList r;
        if (!d.Active())
            return r;
        for (d.First(); !d.Eof(); d.Next())
            r << d.FieldByName(QLatin1String(field)).AsString();
        r.sort();
        return r;
    }
};

TEST_F(LiteralSearchTest, EverySearchBoxTakesPercentUnderscoreAndBackslashAsCharacters)
{
    const QString m = QStringLiteral("見積");
    TF_komoku_list pick(nullptr);
    pick.CALL = m;
    TF_zip zip(nullptr);
    for (const Word &w : kWords) {
        const QString word = QString::fromUtf8(w.word);
        SCOPED_TRACE(w.word);
        QStringList found = w.found;
        found.sort();

        // The master pick list's key search.
        pick.E_ID->setEditText(word);
        pick.A_DATASET_OPENExecute();
        EXPECT_EQ(column(*pick.MasterDataSet(), "KOMOKU_NAME"), found) << "item master";

        // The histories' search words.
        for (PhraseKind kind : {PhraseKind::Komoku, PhraseKind::Shiyo, PhraseKind::Tekiyo})
            EXPECT_EQ(rows(*PhraseHistoryStatement(kind, m, {}, word, kOrderAsc)), found)
                << PhraseColumn(kind).toStdString();
        EXPECT_EQ(rows(*SyukeiHistoryStatement(m, {}, word, kOrderAsc)), found) << "summary names";
        EXPECT_EQ(rows(MidashiKomokuMasterStatement(QStringLiteral("M_KOMOKU1"), word),
                       QStringLiteral("MIDASHI_KOMOKU_NAME")),
                  found)
            << "heading master";
        EXPECT_EQ(rows(*MidashiKomokuHistoryStatement(m, QStringLiteral("M_KOMOKU1"), word, kOrderAsc)), found)
            << "heading history";

        // The line's own item name limits 仕様, 摘要
        // and the summary names to the lines of that name (never "別").
        for (PhraseKind kind : {PhraseKind::Shiyo, PhraseKind::Tekiyo})
            EXPECT_EQ(rows(*PhraseHistoryStatement(kind, m, word, {}, kOrderAsc)), found)
                << "restricted " << PhraseColumn(kind).toStdString();
        EXPECT_EQ(rows(*SyukeiHistoryStatement(m, word, {}, kOrderAsc)), found) << "restricted summary names";

        // The postal-code search's town box.
        shown.clear();
        zip.E_AZA->setText(word);
        zip.SearchExecute();
        EXPECT_EQ(column(*TF_zip::DataSet(), "TYOUIKI"), found) << "postal codes";
        EXPECT_EQ(shown.size(), found.isEmpty() ? 1 : 0) << shown.join(u'|').toStdString();
    }
}

// A word as long as a search takes (its width less the two "%"), made of
// "_", "%" and "\\" mostly, doubles in length when escaped: each history's
// pattern holds it whole, and the word finds its own text, not the one
// that differs by a character in the place of a "_".
TEST_F(LiteralSearchTest, AWordAsLongAsTheSearchTakesFullOfWildcardsFindsItsOwnTextOnly)
{
    auto word = [](int length) {
        QString w = QStringLiteral("長");
        while (w.size() < length)
            w += QStringLiteral("_%\\").at(w.size() % 3);
        return w;
    };
    // The text with its last "_" as "x": what an unescaped "_" would also find.
    auto nearMiss = [](QString w) { return w.replace(w.lastIndexOf(u'_'), 1, u'x'); };
    const QString name = word(198), shiyo = word(398), tekiyo = word(198), syukei = word(18),
                  heading = word(798);
    int n = 200;
    for (const bool miss : {false, true}) {
        auto t = [&](const QString &w) { return miss ? nearMiss(w) : w; };
        const QString id = QStringLiteral("%1").arg(++n, 10, 10, QLatin1Char('0'));
        fb::Statement line(dm.SQLC_DB, QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, KOMOKU_NAME, "
                                                      "SHIYO, TEKIYO, SYUKEI_NAME) VALUES (:ID, '0000000003', :K, "
                                                      ":S, :T, :Y)"));
        line.set(QStringLiteral("ID"), id);
        line.set(QStringLiteral("K"), t(name));
        line.set(QStringLiteral("S"), t(shiyo));
        line.set(QStringLiteral("T"), t(tekiyo));
        line.set(QStringLiteral("Y"), t(syukei));
        line.execute();
        fb::Statement doc(dm.SQLC_DB, QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_KOMOKU1) VALUES (:ID, :T)"));
        doc.set(QStringLiteral("ID"), id);
        doc.set(QStringLiteral("T"), t(heading));
        doc.execute();
    }
    const QString m = QStringLiteral("見積");
    struct Case {
        const char *what;
        std::optional<SearchStatement> st;
        QString found;
    };
    const Case cases[] = {
        {"item names", PhraseHistoryStatement(PhraseKind::Komoku, m, {}, name, kOrderAsc), name},
        {"specifications", PhraseHistoryStatement(PhraseKind::Shiyo, m, {}, shiyo, kOrderAsc), shiyo},
        {"remarks", PhraseHistoryStatement(PhraseKind::Tekiyo, m, {}, tekiyo, kOrderAsc), tekiyo},
        {"specifications of the item", PhraseHistoryStatement(PhraseKind::Shiyo, m, name, {}, kOrderAsc), shiyo},
        {"summary names", SyukeiHistoryStatement(m, {}, syukei, kOrderAsc), syukei},
        {"summary names of the item", SyukeiHistoryStatement(m, name, {}, kOrderAsc), syukei},
        {"heading items", MidashiKomokuHistoryStatement(m, QStringLiteral("M_KOMOKU1"), heading, kOrderAsc), heading},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.st.has_value());
        QStringList found;
        EXPECT_NO_THROW(found = rows(*c.st));
        EXPECT_EQ(found, QStringList{c.found});
    }
}

}  // namespace
