/*
 * Lets the user find a postal address by parts of its code or names and writes the chosen one into
 * a record. RunZipSearch checks that the table has rows, runs the dialog modally and returns the
 * choice; ApplyZipChoice is the separate step that fills the record. Within the dialog
 * SearchExecute turns the filled boxes into one query, and a double click, Enter on a row or a
 * single hit leads to Choose, which sets SELECT_FLG and accepts. The row itself stays in the data
 * module's dataset, so Chosen has to read it before the destructor closes that dataset.
 */
#include "masters/zip_search.h"

#include "app/common/main_helpers.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_m.h"
#include "masters/phrase_history.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "platform/os/registry.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>

namespace masters {

TF_zip *F_zip = nullptr;

namespace {

const QString kFormName = QStringLiteral("F_zip");
// The characters a search pattern has room for: more than any column holds.
constexpr int kZipPatternWidth = 1000;

// The completer is removed because the one Qt gives an editable box would extend the typed text,
// and SearchExecute takes that text as the condition. NoInsert keeps typed text out of the
// drop-down list.
QComboBox *conditionBox(QWidget *parent, const char *name)
{
    auto *b = new QComboBox(parent);
    b->setObjectName(QLatin1String(name));
    b->setEditable(true);
    b->setInsertPolicy(QComboBox::NoInsert);
    b->setCompleter(nullptr);
    return b;
}

}  // namespace

ds::ClientDataSet *TF_zip::DataSet() { return DM_db_m ? DM_db_m->CDS_Q_ZIP : nullptr; }

TF_zip::TF_zip(QWidget *owner) : QDialog(owner)
{
    setObjectName(kFormName);
    setWindowTitle(QStringLiteral("住所検索"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    E_ZIP = new QLineEdit(this);
    E_ZIP->setObjectName(QStringLiteral("E_ZIP"));
    E_ZIP->setToolTip(QStringLiteral("検索する郵便番号を ***-**** の形式で入力します。"));
    MainHelpers::SetImeMode(E_ZIP, imClose);
    CB_KEN = conditionBox(this, "CB_KEN");
    CB_KEN->setToolTip(QStringLiteral("検索する都道府県を入力します。"));
    MainHelpers::SetImeMode(CB_KEN, imOpen);
    CB_SITYOSON = conditionBox(this, "CB_SITYOSON");
    CB_SITYOSON->setToolTip(QStringLiteral("検索する市区町村を入力します。"));
    MainHelpers::SetImeMode(CB_SITYOSON, imOpen);
    E_AZA = new QLineEdit(this);
    E_AZA->setObjectName(QStringLiteral("E_AZA"));
    E_AZA->setToolTip(QStringLiteral("検索する町域を入力します。"));
    MainHelpers::SetImeMode(E_AZA, imOpen);
    const std::pair<QString, QWidget *> rows[] = {{QStringLiteral("〒"), E_ZIP},
                                                  {QStringLiteral("都道府県"), CB_KEN},
                                                  {QStringLiteral("市区町村"), CB_SITYOSON},
                                                  {QStringLiteral("町域"), E_AZA}};
    for (const auto &[title, w] : rows) {
        auto *panel = new QLabel(title, this);
        MainHelpers::PaintCaptionPanel(panel);
        form->addRow(panel, w);
    }
    outer->addLayout(form);

    BB_SEARCH = MainHelpers::DialogButton(this, QStringLiteral("検索(&E)"), "BB_SEARCH");
    BB_SEARCH->setToolTip(QStringLiteral("住所を検索します。"));
    BB_CLEAR = MainHelpers::DialogButton(this, QStringLiteral("条件クリア(&C)"), "BB_CLEAR");
    BB_CLEAR->setToolTip(QStringLiteral("検索条件をクリアします。"));
    // Click focus takes this button out of the Tab order, so keyboard steps from the fields pass
    // it by.
    BB_CLEAR->setFocusPolicy(Qt::ClickFocus);
    // Push buttons in a QDialog are autoDefault unless told otherwise, and Enter could press one;
    // here Enter steps through the fields or chooses a row.
    BB_SEARCH->setAutoDefault(false);
    BB_CLEAR->setAutoDefault(false);
    outer->addLayout(MainHelpers::ButtonRow({BB_SEARCH, BB_CLEAR}));
    connect(BB_SEARCH, &QPushButton::clicked, this, &TF_zip::SearchExecute);
    connect(BB_CLEAR, &QPushButton::clicked, this, &TF_zip::ClearExecute);

    RxDBGrid1 = new grid::TMultiTitleJvDBGrid(this);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    RxDBGrid1->setReadOnly(true);
    RxDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    RxDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    RxDBGrid1->setToolTip(QStringLiteral("行ダブルクリックで書き込みます。"));
    RxDBGrid1->setDataSet(DataSet());
    RxDBGrid1->setColumns({grid::Column("ZIPCODE", QStringLiteral("〒"), 63, Qt::AlignCenter),
                           grid::Column("TODOUHUKEN", QStringLiteral("都道府県"), 65),
                           grid::Column("SIKUTYOUSON", QStringLiteral("市区町村"), 116),
                           grid::Column("TYOUIKI", QStringLiteral("町域"), 188)});
    const TMainSettings &s = settings::Current();
    RxDBGrid1->TitleBackColor = settings::ToQColor(s.TitleColor);
    RxDBGrid1->TitleBackColorTo = settings::ToQColor(s.TitleColor);
    RxDBGrid1->TitleFontColor = settings::ToQColor(s.TitleFontColor);
    RxDBGrid1->LoadLayout(kFormName);
    outer->addWidget(RxDBGrid1, 1);
    connect(RxDBGrid1, &QAbstractItemView::doubleClicked, this, &TF_zip::Choose);
    connect(RxDBGrid1, &grid::TMultiTitleJvDBGrid::titleClicked, this, [](const QString &field) {
        ds::ClientDataSet *d = DataSet();
        // The code is the second key, so equal names come in code order: a click on TYOUIKI gives
        // "TYOUIKI;ZIPCODE". For ZIPCODE itself it is not added twice.
        if (d && d->Active())
            d->SetIndexFieldNames(field == QStringLiteral("ZIPCODE") ? field : field + QStringLiteral(";ZIPCODE"));
    });

    auto *status = new QHBoxLayout;
    SB_COUNT = new QLabel(this);
    SB_COUNT->setObjectName(QStringLiteral("SB_COUNT"));
    status->addWidget(SB_COUNT, 1);
    status->addWidget(new QLabel(QStringLiteral("行ダブルクリックで書込み"), this), 2);
    outer->addLayout(status);

    setFixedWidth(467);
    setMinimumHeight(250);
    resize(467, 400);
    os::Registry reg;
    if (reg.OpenKey(u'\\' + kFormName, true)) {
        const os::Registry::Bounds b = reg.ReadBounds();
        // A saved place counts only if top, left and height were all read; the width is fixed, so
        // a saved one is ignored. A saved height of 180 becomes 250. Otherwise the window is
        // centred on its owner, if it has one.
        if (b.top && b.left && b.height)
            setGeometry(*b.left, *b.top, 467, std::max(*b.height, 250));
        else if (owner)
            move(owner->geometry().center() - QPoint(width() / 2, height() / 2));
    }
    for (QWidget *w : {static_cast<QWidget *>(E_ZIP), static_cast<QWidget *>(CB_KEN),
                       static_cast<QWidget *>(CB_SITYOSON), static_cast<QWidget *>(E_AZA),
                       static_cast<QWidget *>(RxDBGrid1)})
        w->installEventFilter(this);
}

TF_zip::~TF_zip()
{
    if (ds::ClientDataSet *d = DataSet()) {
        d->Close();
        d->SetIndexFieldNames(QString());
    }
    os::Registry reg;
    if (reg.OpenKey(u'\\' + kFormName, true)) {
        const QRect g = geometry();
        reg.WriteBounds(g.top(), g.left(), g.width(), g.height());
    }
}

void TF_zip::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Without the flag, hiding and showing the window again would wipe the conditions and the
    // results.
    if (shown_)
        return;
    shown_ = true;
    MainHelpers::ApplyHintSwitch(this);
    MainHelpers::InstallFieldBehaviours(this);
    ClearExecute();
    SELECT_FLG = false;
    MainHelpers::FORM_POSITION_CHK(this);
}

// In QDialog accept, reject and the close button all end in done, so the column layout is saved
// however the user leaves the window.
void TF_zip::done(int r)
{
    RxDBGrid1->SaveLayout(kFormName);
    QDialog::done(r);
}

void TF_zip::ClearExecute()
{
    if (ds::ClientDataSet *d = DataSet())
        d->Close();
    SB_COUNT->setText(QStringLiteral("0件"));
    E_ZIP->clear();
    // setEditText empties just the typed text; clear() on a combo box would remove its entries as
    // well.
    CB_KEN->setEditText(QString());
    CB_SITYOSON->setEditText(QString());
    E_AZA->clear();
    E_ZIP->setFocus();
}

// Needs DataSet() and DM_db_m to exist, which SearchExecute tests beforehand, and lets a database
// error through to it. Rows and sort order of the previous search are dropped first, and the
// parameter map is replaced as a whole, so no value of an earlier search stays bound.
void TF_zip::openSearch(const QString &sql, const QVariantMap &params)
{
    ds::ClientDataSet *d = DataSet();
    d->Close();
    d->SetIndexFieldNames(QString());
    d->CommandText = sql;
    d->Params() = params;
    d->Open(DM_db_m->SQLC_ZIP);
}

void TF_zip::SearchExecute()
{
    const std::pair<QString, QString> inputs[] = {{QStringLiteral("ZIPCODE"), E_ZIP->text()},
                                                  {QStringLiteral("TODOUHUKEN"), CB_KEN->currentText()},
                                                  {QStringLiteral("SIKUTYOUSON"), CB_SITYOSON->currentText()},
                                                  {QStringLiteral("TYOUIKI"), E_AZA->text()}};
    QString sql = QStringLiteral("SELECT * FROM T_ZIP ");
    QVariantMap params;
    for (const auto &[column, text] : inputs) {
        if (text.isEmpty())
            continue;
        // The text is a literal part of the column ("%", "_" and "\\" are
        // characters); the pattern gets room of its own, wider than any
        // column, and a text longer than that finds nothing.
        sql += (params.isEmpty() ? QStringLiteral("WHERE ") : QStringLiteral("AND ")) +
               LikeTest(column, column, kZipPatternWidth);
        // Inserted after the SQL piece, because params.isEmpty() above picks WHERE for the first
        // condition and AND for later ones.
        params.insert(column, LikeParam(text, kZipPatternWidth));
    }
    if (params.isEmpty()) {
        MessageBox::information(kZipNoConditionText, this);
        return;
    }
    ds::ClientDataSet *d = DataSet();
    if (!d || !DM_db_m)
        return;
    int rows = 0;
    {
        WaitCursor wait;
        REPAINT_FLG = false;
        // The guard sets REPAINT_FLG again on every way out of the block, the early return after a
        // second failure included.
        auto repaint = qScopeGuard([this] { REPAINT_FLG = true; });
        try {
            openSearch(sql, params);
        } catch (const std::exception &) {
            // A broken postal-code connection is made again once.
            const fb::ConnectParams p = DM_db_m->SQLC_ZIP.params();
            // The connection parameters were copied first, as they are needed after the
            // disconnect. Any std::exception leads here, so a failing statement also costs one
            // reconnect before its message is shown.
            DM_db_m->SQLC_ZIP.disconnect();
            QThread::msleep(500);
            QCoreApplication::processEvents();
            try {
                DM_db_m->SQLC_ZIP.connect(p);
                openSearch(sql, params);
            } catch (const std::exception &e) {
                MessageBox::error(QString::fromUtf8(e.what()), this);
                return;
            }
        }
        rows = d->RecordCount();
    }
    if (rows == 0) {
        MessageBox::information(kZipNothingText, this);
        return;
    }
    if (rows == 1) {
        Choose();
        return;
    }
    SB_COUNT->setText(QString::number(rows) + QStringLiteral("件"));
    RxDBGrid1->setFocus();
    RxDBGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// Keeps no copy of the row: the dataset's current record is the choice, so nothing may move it
// before Chosen reads it. On an empty or closed dataset the call does nothing and the dialog stays
// open.
void TF_zip::Choose()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active() || d->IsEmpty())
        return;
    SELECT_FLG = true;
    accept();
}

std::optional<ZipChoice> TF_zip::Chosen() const
{
    ds::ClientDataSet *d = DataSet();
    // SELECT_FLG is tested besides the rows, because a cancelled dialog can still have an open
    // result.
    if (!SELECT_FLG || !d || !d->Active() || d->IsEmpty())
        return std::nullopt;
    auto text = [d](const char *f) { return d->FieldByName(QLatin1String(f)).AsString(); };
    return ZipChoice{text("ZIPCODE"), text("TODOUHUKEN"), text("SIKUTYOUSON"), text("TYOUIKI")};
}

bool TF_zip::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // KeypadModifier is let in because Enter on the number pad carries it; with Shift, Ctrl or
        // Alt the key goes on to Qt.
        if (k->modifiers() == Qt::NoModifier || k->modifiers() == Qt::KeypadModifier) {
            const bool onGrid = watched == RxDBGrid1;
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                if (onGrid)
                    Choose();
                else
                    focusNextChild();
                return true;
            }
            if (!onGrid && (k->key() == Qt::Key_Down || k->key() == Qt::Key_Up)) {
                auto *box = qobject_cast<QComboBox *>(watched);
                // An open drop-down list needs the arrows to move in it, so they are passed on;
                // otherwise Up and Down change the field.
                if (box && box->view()->isVisible())
                    return false;
                if (k->key() == Qt::Key_Down)
                    focusNextChild();
                else
                    focusPreviousChild();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// True only when the query ran and gave no row. A failed query counts as not empty, so the dialog
// still opens, where a search can renew a broken connection. FIRST 1 stops after one row, whatever
// the size of the table.
bool ZipDictionaryEmpty()
{
    if (!DM_db_m)
        return false;
    try {
        fb::Statement q(DM_db_m->SQLC_ZIP, QStringLiteral("SELECT FIRST 1 ZIPCODE FROM T_ZIP"));
        q.open();
        return !q.fetch();
    } catch (const std::exception &) {
        return false;
    }
}

std::optional<ZipChoice> RunZipSearch(QWidget *owner)
{
    if (ZipDictionaryEmpty()) {
        MessageBox::information(kZipEmptyText, owner);
        return std::nullopt;
    }
    TF_zip zip(owner);
    F_zip = &zip;
    // Declared after the dialog, the guard runs before the dialog is destroyed, so F_zip is not
    // left pointing to a dead window. The return value is built before both, while the dataset is
    // still open.
    auto clear = qScopeGuard([] { F_zip = nullptr; });
    zip.exec();
    return zip.Chosen();
}

void ApplyZipChoice(ds::ClientDataSet &record, const ZipChoice &choice)
{
    // Edit is called only from the Browse state; a record already being inserted or edited keeps
    // its state. Nothing is posted here, so saving is left to the caller.
    if (record.State() == ds::DataSetState::Browse)
        record.Edit();
    // The code's own lookup fills the first town of that code; the chosen
    // town is then written over it.
    record.FieldByName(QStringLiteral("YUBIN")).SetText(choice.ZIPCODE);
    record.FieldByName(QStringLiteral("ADDRESS1")).SetText(choice.TODOUHUKEN);
    record.FieldByName(QStringLiteral("ADDRESS2")).SetText(choice.SIKUTYOUSON);
    record.FieldByName(QStringLiteral("ADDRESS3")).SetText(choice.TYOUIKI);
}

}  // namespace masters
