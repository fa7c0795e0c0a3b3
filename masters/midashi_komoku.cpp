/*
 * Builds the SQL, settings and dialogs for picking and editing heading-item texts. The list's
 * FIELD_NAME steers most of it: the lambdas made in listSpec read it whenever rows are fetched or
 * the record dialog opens, so the opener sets FIELD_NAME and CALL before the list is shown. Master
 * rows are selected with the column name as a bound value, while the history needs it spliced into
 * the SQL, which is why kHeaders decides first whether the pair is allowed. A pair that fails this
 * check gives no history statement, and the list warns about it on its first show.
 */
#include "masters/midashi_komoku.h"

#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/ui/message_box.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace masters {

TF_midashi_komoku_sub *F_midashi_komoku_sub = nullptr;
TF_midashi_komoku_list *F_midashi_komoku_list = nullptr;

namespace {

// The one width handed to LikeTest, LikeParam and the list's keyWidth, so changing it here keeps
// the three equal.
constexpr int kNameWidth = 800;
const QString kBusy = QStringLiteral("すでに項目登録画面が開かれています。");

struct Header {
    const char *call;
    const char *table;
    QChar prefix;
};

// The column check and the table lookup both loop over these rows, so a further kind of document
// is added here and nowhere else in them. The call names are read as UTF-8, the table names as
// Latin-1.
const Header kHeaders[] = {
    {"見積", "T_MITSUMORI", u'M'},
    {"請求", "T_SEIKYU", u'S'},
    {"予算", "T_MITSUMORI_Y", u'Y'},
    {"注文", "T_TYUMON", u'T'},
};

grid::GridColumn column(const char *field, const QString &title)
{
    grid::GridColumn c;
    c.fieldName = QLatin1String(field);
    c.title = title;
    c.width = 240;
    return c;
}

}  // namespace

bool IsMidashiKomokuField(const QString &fieldName)
{
    // Compares against 4 x 6 = 24 names, exactly and with regard to case: "M_KOMOKU1" passes,
    // "M_KOMOKU7" and "m_komoku1" do not.
    for (const Header &h : kHeaders)
        for (int n = 1; n <= 6; ++n)
            if (fieldName == QStringLiteral("%1_KOMOKU%2").arg(h.prefix).arg(n))
                return true;
    return false;
}

QString MidashiKomokuTable(const QString &call, const QString &fieldName)
{
    if (!IsMidashiKomokuField(fieldName))
        return {};
    // After the check above the name is not empty and its first letter alone tells the kind. "請求"
    // with "S_KOMOKU2" gives T_SEIKYU; "請求" with "M_KOMOKU2" gives an empty string, as does an
    // unknown call.
    for (const Header &h : kHeaders)
        if (call == QString::fromUtf8(h.call))
            return fieldName.front() == h.prefix ? QLatin1String(h.table) : QString();
    return {};
}

SearchStatement MidashiKomokuMasterStatement(const QString &fieldName, const QString &search)
{
    SearchStatement st;
    // The text ends in a space because AND or ORDER BY is appended directly. An unlisted column is
    // bound as a typed null, and equality with null holds for no row, so the statement stays
    // valid.
    st.sql = QStringLiteral("SELECT * FROM T_MIDASHI_KOMOKU WHERE FIELD_NAME = :FIELD_NAME ");
    // A column off the list finds no row.
    st.params.insert(QStringLiteral("FIELD_NAME"),
                     IsMidashiKomokuField(fieldName) ? QVariant(fieldName) : QVariant(QMetaType(QMetaType::QString)));
    // A search of blanks only adds no condition and lists every row of the column.
    const QString w = search.trimmed();
    if (!w.isEmpty()) {
        st.sql += QStringLiteral("AND  ") + LikeTest(QStringLiteral("MIDASHI_KOMOKU_NAME"), QStringLiteral("PARAM"), kNameWidth);
        st.params.insert(QStringLiteral("PARAM"), LikeParam(w, kNameWidth));
    }
    st.sql += QStringLiteral("ORDER BY MIDASHI_KOMOKU_ID");
    return st;
}

std::optional<SearchStatement> MidashiKomokuHistoryStatement(const QString &call, const QString &fieldName,
                                                             const QString &search, const QString &order)
{
    const QString table = MidashiKomokuTable(call, fieldName);
    if (table.isEmpty())
        return std::nullopt;
    // The column comes from the fixed list above, never from elsewhere.
    const QString &f = fieldName;
    SearchStatement st;
    // Both arguments are filled in by one arg call, so %1 becomes the column at each of its
    // places. Nulls and empty texts are left out, so SU counts only documents that really use the
    // text.
    st.sql = QStringLiteral("SELECT  C. %1 AS KOMOKU,  COUNT(C. %1) AS SU FROM  %2 C "
                            "WHERE  C. %1 IS NOT NULL AND  C. %1 <> '' ")
                 .arg(f, table);
    const QString w = search.trimmed();
    if (!w.isEmpty()) {
        st.sql += QStringLiteral("AND  ") + LikeTest(QStringLiteral("C. ") + f, QStringLiteral("PARAM2"), kNameWidth);
        st.params.insert(QStringLiteral("PARAM2"), LikeParam(w, kNameWidth));
    }
    // The numbers are result columns: 1 is the text, 2 its count. With A used 3 times, B 5 times
    // and C 3 times, kOrderAsc gives A, B, C; any other order gives B, A, C, the most used first
    // and ties by text.
    st.sql += QStringLiteral("GROUP BY  C. %1 ORDER BY ").arg(f) +
              (order == kOrderAsc ? QStringLiteral(" 1, 2") : QStringLiteral(" 2 DESC, 1 ASC"));
    return st;
}

TF_midashi_komoku_sub::TF_midashi_komoku_sub(QWidget *owner)
    : TRecordDialog({.formName = QStringLiteral("F_midashi_komoku_sub"),
                     .caption = QStringLiteral("項目登録"),
                     .dataSet = [] { return DM_db_m ? DM_db_m->CDS_MIDASHI_KOMOKU : nullptr; },
                     .keyParam = QStringLiteral("MIDASHI_KOMOKU_ID"),
                     .sortTable = {},  // no order column
                     .required = {{QStringLiteral("MIDASHI_KOMOKU_NAME"), QStringLiteral("項目を入力してください。")}}},
                    owner)
{
    DBE_MIDASHI_KOMOKU_NAME =
        AddTextEdit(QStringLiteral("DBE_MIDASHI_KOMOKU_NAME"), QStringLiteral("MIDASHI_KOMOKU_NAME"),
                    QStringLiteral("項目"), QStringLiteral("項目を入力します。"));
    resize(295, 95);
}

QVariantMap TF_midashi_komoku_sub::StartValues() const
{
    // FIELD_NAME ties the new row to its header column; without it the master statement would not
    // find the row again.
    return {{QStringLiteral("FIELD_NAME"), FIELD_NAME}, {QStringLiteral("MIDASHI_KOMOKU_NAME"), INS_MIDASHI_KOMOKU_NAME}};
}

namespace {

// Runs while the base class of `self` is still to be constructed, so `self` may only be captured
// here. Its members, FIELD_NAME among them, can be read only later, inside the lambdas.
PickListSpec listSpec(TF_midashi_komoku_list *self)
{
    PickListSpec s;
    s.formName = QStringLiteral("F_midashi_komoku_list");
    s.caption = QStringLiteral("項目リスト");
    s.clientSize = {262, 343};
    s.minimumSize = {262, 100};
    s.masterDataSet = [] { return DM_db_list ? DM_db_list->CDS_MIDASHI_KOMOKU_LIST : nullptr; };
    s.masterTable = QStringLiteral("T_MIDASHI_KOMOKU");
    s.keyField = QStringLiteral("MIDASHI_KOMOKU_NAME");
    s.keyWidth = kNameWidth;
    s.idField = QStringLiteral("MIDASHI_KOMOKU_ID");
    // Rows in the order of their creation; a move exchanges their texts.
    s.orderField = QStringLiteral("MIDASHI_KOMOKU_ID");
    s.moveKind = MoveKind::ExchangeTexts;
    s.masterColumns = {column("MIDASHI_KOMOKU_NAME", kPageMaster)};
    s.masterStatement = [self](const QString &search) { return MidashiKomokuMasterStatement(self->FIELD_NAME, search); };
    s.historyDataSet = [] { return DM_db_list ? DM_db_list->CDS_MIDASHI_KOMOKU_RIREKI : nullptr; };
    s.historyColumns = {column("KOMOKU", kPageHistory)};
    s.historyResultField = QStringLiteral("KOMOKU");
    // The filter text and the order are taken from the list at each call, so a new statement
    // reflects what the user has chosen by then.
    s.historyStatement = [self](const TPickList &p) {
        return MidashiKomokuHistoryStatement(p.CALL, self->FIELD_NAME, p.CB_FILTER->currentText(), p.RIREKI_ORDER);
    };
    s.historyTitleClickAsc = false;
    s.historyAutoCompleteOff = false;
    s.masterFocusOutDisables = false;
    s.fromHistoryNeedsRow = false;
    s.recordDialog = [self](TPickList &p, const RecordRequest &rq) -> std::optional<QString> {
        return RunPickRecordDialog<TF_midashi_komoku_sub>(
            F_midashi_komoku_sub, &p, kBusy, rq, QStringLiteral("MIDASHI_KOMOKU_ID"), [&](TF_midashi_komoku_sub &d) {
                // A new row takes over the list's current column. The start text is passed on only
                // for a request from the history, so a plain insert begins with an empty text.
                d.FIELD_NAME = self->FIELD_NAME;
                if (rq.kind == RecordRequest::FromHistory)
                    d.INS_MIDASHI_KOMOKU_NAME = rq.start;
            });
    };
    s.insertHint = QStringLiteral("項目を新規登録します。");
    s.loadHint = QStringLiteral("選択している項目を編集します。");
    s.deleteHint = QStringLiteral("選択している項目を削除します。");
    s.deleteQuestion =
        QStringLiteral("選択している項目を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。");
    return s;
}

}  // namespace

TF_midashi_komoku_list::TF_midashi_komoku_list(QWidget *owner) : TPickList(listSpec(this), owner)
{
    // The history has the one filter box.
    E_P_KOMOKU->hide();
}

QString TF_midashi_komoku_list::WordValuePrefix(const QComboBox *box) const
{
    // Each header column keeps its own two word lists.
    if (!IsMidashiKomokuField(FIELD_NAME))
        return {};
    // For M_KOMOKU1 the E_ID box uses "M_KOMOKU1" and any other box "M_KOMOKU1R". The two cannot
    // collide with another column's, since column names end in a digit.
    return box == E_ID ? FIELD_NAME : FIELD_NAME + u'R';
}

void TF_midashi_komoku_list::showEvent(QShowEvent *event)
{
    TPickList::showEvent(event);
    // Checked on the first show and not in the constructor, where CALL and FIELD_NAME are not yet
    // set. The flag is set whatever the result, so showing the list again does not repeat the
    // warning.
    if (!checked_ && MidashiKomokuTable(CALL, FIELD_NAME).isEmpty())
        MessageBox::warning(QStringLiteral("項目欄「%1」（%2）の項目リストはありません。").arg(FIELD_NAME, CALL), this);
    checked_ = true;
}

}  // namespace masters
