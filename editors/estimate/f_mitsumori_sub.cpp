#include "editors/estimate/f_mitsumori_sub.h"

#include "app/common/main_helpers.h"
#include "app/grid/multi_title_grid.h"
#include "app/main/f_main.h"
#include "app/settings/main_settings.h"
#include "data/dm_db_lookup.h"
#include "data/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

const QString TF_mitsumori_sub::ChangeQuestionText = QStringLiteral("変更を保存しますか？");
const QString TF_mitsumori_sub::CancelQuestionText =
    QStringLiteral("中止してよろしいですか？\r\n\r\n※現在編集中の内容は破棄されます。");

TF_mitsumori_sub::TF_mitsumori_sub(TDM_db_m &m, TDM_db_lookup &lookup, QWidget *owner)
    : QDialog(owner), doc_(m, lookup), m_(m)
{
    setObjectName(QStringLiteral("F_mitsumori_sub"));
    setWindowTitle(QStringLiteral("見積書"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    P_KUBUN = new QLabel(this);
    P_KUBUN->setObjectName(QStringLiteral("P_KUBUN"));
    top->addWidget(P_KUBUN);
    top->addStretch();
    layout->addLayout(top);

    Pages = new QStackedWidget(this);
    auto *cover = new QWidget(Pages);
    cover->setObjectName(QStringLiteral("P_HYOSHI"));
    auto *breakdown = new QWidget(Pages);
    breakdown->setObjectName(QStringLiteral("P_UCHIWAKE"));
    Pages->addWidget(cover);
    Pages->addWidget(breakdown);
    layout->addWidget(Pages);

    auto *bl = new QVBoxLayout(breakdown);
    L_KOMOKU_NAME = new QLabel(breakdown);
    L_KOMOKU_NAME->setObjectName(QStringLiteral("L_KOMOKU_NAME"));
    QFont bold = L_KOMOKU_NAME->font();
    bold.setBold(true);
    L_KOMOKU_NAME->setFont(bold);
    bl->addWidget(L_KOMOKU_NAME);
    auto *split = new QSplitter(breakdown);
    VST = new QTreeWidget(split);
    VST->setObjectName(QStringLiteral("VST"));
    VST->setHeaderHidden(true);
    DBGrid1 = new TMultiTitleJvDBGrid(split);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid2 = new TMultiTitleJvDBGrid(split);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    bl->addWidget(split);
    connect(VST, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { onTreeFocus(item); });

    auto action = [this](QAction *&slot, const char *name, const QString &caption) {
        slot = new QAction(caption, this);
        slot->setObjectName(QString::fromLatin1(name));
        addAction(slot);
        return slot;
    };
    connect(action(A_COMMIT_ACTION, "A_COMMIT", QStringLiteral("登録")), &QAction::triggered, this, [this] { A_COMMIT(); });
    connect(action(A_CANCEL_ACTION, "A_CANCEL", QStringLiteral("中止")), &QAction::triggered, this, [this] { A_CANCEL(); });
    connect(action(A_CLOSE_ACTION, "A_CLOSE", QStringLiteral("閉じる")), &QAction::triggered, this, [this] { close(); });
    A_CLOSE_ACTION->setToolTip(QStringLiteral("見積書の編集を終了します。"));
    connect(action(A_SAVE_ACTION, "A_SAVE", QStringLiteral("保存")), &QAction::triggered, this, [this] { A_SAVE(); });
    A_SAVE_ACTION->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    connect(action(A_PAGE_CHANGE, "A_PAGE_CHANGE", QStringLiteral("頁切替(&P)")), &QAction::triggered, this,
            [this] { A_PAGE_CHANGEExecute(); });
    action(A_AUTO_SAVE, "A_AUTO_SAVE", QStringLiteral("自動保存"));
    A_AUTO_SAVE->setToolTip(QStringLiteral("自動保存機能を有効にします。"));
    A_AUTO_SAVE->setCheckable(true);
    T_AUTO_SAVE = new QTimer(this);
    connect(A_AUTO_SAVE, &QAction::toggled, this, [this](bool on) {
        if (on)
            T_AUTO_SAVE->start();
        else
            T_AUTO_SAVE->stop();
    });
    connect(T_AUTO_SAVE, &QTimer::timeout, this, [this] { T_AUTO_SAVETimer(); });

    doc_.OnPageChanged = [this] { L_KOMOKU_NAME->setText(doc_.L_KOMOKU_NAME); };
    SetKubun(false);
}

TF_mitsumori_sub::~TF_mitsumori_sub()
{
    DBGrid1->setDataSet(nullptr);
    DBGrid2->setDataSet(nullptr);
    doc_.Close();  // deletes the opening snapshot
    if (F_main && !STAND_ALONE && parentWidget())
        parentWidget()->setVisible(true);
}

void TF_mitsumori_sub::SetKubun(bool isNew)
{
    doc_.IS_NEW = isNew;
    P_KUBUN->setText(isNew ? QStringLiteral("新規") : QStringLiteral("修正"));
    P_KUBUN->setStyleSheet(isNew ? QStringLiteral("color: green") : QStringLiteral("color: red"));
}

QString TF_mitsumori_sub::KubunCaption() const { return P_KUBUN->text(); }

void TF_mitsumori_sub::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        if (!FormShow()) {
            CLOSE_FLG = false;
            QTimer::singleShot(0, this, [this] { close(); });
        }
    }
}

bool TF_mitsumori_sub::FormShow()
{
    const TMainSettings &s = settings::Current();
    const int interval = s.AUTO_SAVE_INTERVAL * 1000;
    T_AUTO_SAVE->setInterval(interval > 0 ? interval : 10000);
    CLOSE_FLG = true;
    COMMIT_FLG = false;
    if (!doc_.Open()) {
        MessageBox::error(doc_.ErrorText, this);
        return false;
    }
    opened_ = true;
    DBGrid1->setDataSet(&doc_.Lines());
    DBGrid2->setDataSet(&doc_.Lines());
    A_MAKE_VST();
    Pages->setCurrentIndex(0);
    if (!doc_.LOCATE_M_SUB_ID.isEmpty()) {
        A_PAGE_CHANGEExecute();
        const PVirtualNode n = doc_.VST().Find(doc_.LOCATE_M_SUB_ID);
        if (n != tree::NoNode && n < static_cast<int>(items_.size()))
            VST->setCurrentItem(items_[static_cast<size_t>(n)]);
    }
    if (!doc_.WriteSnapshot(MainHelpers::GetAppDataFolderPath()))
        MessageBox::error(doc_.ErrorText, this);
    if (s.AUTO_SAVE_FLG == QStringLiteral("する"))
        A_AUTO_SAVE->setChecked(true);
    return true;
}

void TF_mitsumori_sub::A_MAKE_VST()
{
    VST->clear();
    items_.clear();
    TMitsumoriTree &t = doc_.VST();
    for (PVirtualNode n = t.First(); n != tree::NoNode; n = t.Next(n)) {
        if (static_cast<size_t>(n) >= items_.size())
            items_.resize(static_cast<size_t>(n) + 1, nullptr);
        const PVirtualNode p = t.Parent(n);
        auto *item = p == tree::NoNode ? new QTreeWidgetItem(VST) : new QTreeWidgetItem(items_[static_cast<size_t>(p)]);
        item->setText(0, TMitsumoriDocument::GetKomokuName(t.Data(n)));
        item->setData(0, Qt::UserRole, n);
        items_[static_cast<size_t>(n)] = item;
    }
    L_KOMOKU_NAME->setText(doc_.L_KOMOKU_NAME);
}

void TF_mitsumori_sub::onTreeFocus(QTreeWidgetItem *item)
{
    if (!item || !opened_)
        return;
    doc_.FocusLine(item->data(0, Qt::UserRole).toInt());
    L_KOMOKU_NAME->setText(doc_.L_KOMOKU_NAME);
}

void TF_mitsumori_sub::A_PAGE_CHANGEExecute()
{
    if (Pages->currentIndex() == 0) {
        if (doc_.Header().Active() && (doc_.Header().State() != ds::DataSetState::Browse))
            doc_.Header().Post();
        Pages->setCurrentIndex(1);
        doc_.M_KAI_P_ROW_SET();
        DBGrid1->setFocus();
    } else {
        Pages->setCurrentIndex(0);
    }
}

// A save that is running may show dialogs; the wait keeps the events going.
void TF_mitsumori_sub::waitForSave()
{
    while (doc_.ON_SAVE_FLG) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
}

bool TF_mitsumori_sub::A_COMMIT()
{
    waitForSave();
    if (!Error_Chk())
        return false;
    if (!doc_.Commit()) {
        QString text = TMitsumoriDocument::SaveErrorText;
        if (!doc_.ErrorText.isEmpty())
            text += QStringLiteral("\r\n\r\n") + doc_.ErrorText;
        MessageBox::error(text, this);
        return false;
    }
    COMMIT_FLG = true;
    CLOSE_FLG = false;
    close();
    return true;
}

bool TF_mitsumori_sub::A_SAVE()
{
    if (!isActiveWindow() && !QGuiApplication::platformName().contains(QLatin1String("offscreen")))
        return false;
    waitForSave();
    bool refused = false;
    if (doc_.A_SAVE(&refused)) {
        COMMIT_FLG = true;
        SetKubun(false);
        return true;
    }
    if (!refused && !doc_.LockCheck(false)) {
        QString text = TMitsumoriDocument::SaveErrorText;
        if (!doc_.ErrorText.isEmpty())
            text += QStringLiteral("\r\n\r\n") + doc_.ErrorText;
        MessageBox::error(text, this);
    }
    return false;
}

void TF_mitsumori_sub::T_AUTO_SAVETimer()
{
    if (!isActiveWindow() || doc_.LockCheck(false) || !doc_.DATA_CHANGE_CHECK() || doc_.ON_SAVE_FLG)
        return;
    A_SAVE();
}

bool TF_mitsumori_sub::Cancel_Chk()
{
    if (!doc_.IS_NEW && !doc_.DATA_CHANGE_CHECK())
        return true;
    return MessageBox::confirm(CancelQuestionText, MessageBox::Buttons::YesNo, MessageBox::Result::No, this) ==
           MessageBox::Result::Yes;
}

void TF_mitsumori_sub::CANCEL_SUB()
{
    const bool wasNew = doc_.IS_NEW;
    if (!doc_.CancelDocument() && wasNew)
        MessageBox::error(TMitsumoriDocument::DeleteErrorText, this);
    CLOSE_FLG = false;
    COMMIT_FLG = COMMIT_FLG && !wasNew ? COMMIT_FLG : false;
    close();
}

void TF_mitsumori_sub::A_CANCEL()
{
    if (Cancel_Chk())
        CANCEL_SUB();
}

bool TF_mitsumori_sub::FormCloseQuery()
{
    if (!opened_ || doc_.LockCheck(false))
        return true;
    if (CLOSE_FLG && doc_.DATA_CHANGE_CHECK()) {
        if (!A_AUTO_SAVE->isChecked()) {
            const auto r = MessageBox::confirm(ChangeQuestionText, MessageBox::Buttons::YesNoCancel,
                                               MessageBox::Result::Yes, this);
            if (r == MessageBox::Result::Cancel)
                return false;
            if (r == MessageBox::Result::No) {
                CANCEL_SUB();
                return true;
            }
        }
        if (!Error_Chk() || !m_.DB_CONNECT_CHK())
            return false;
        switch (doc_.SAVE_TIME_CHECK(true)) {
        case doc::Answer::Cancel:
            return false;
        case doc::Answer::No:
            return true;
        case doc::Answer::Yes:
            // A save that fails keeps the window open with the edits.
            return A_COMMIT();
        }
    }
    return true;
}

void TF_mitsumori_sub::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    T_AUTO_SAVE->stop();
    event->accept();
    QDialog::closeEvent(event);
    if (STAND_ALONE)
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void TF_mitsumori_sub::RegisterCommandLineStart()
{
    TF_main::OpenCommandLineEditor = [](TF_main &main) {
        if (!DM_db_m || !DM_db_lookup)
            return false;
        auto *w = new TF_mitsumori_sub(*DM_db_m, *DM_db_lookup);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->STAND_ALONE = true;
        w->SetOpenId(main.Arguments().value(0));
        w->Document().LOCATE_M_SUB_ID = main.Arguments().value(5);
        w->SetKubun(false);
        w->show();
        return true;
    };
}
