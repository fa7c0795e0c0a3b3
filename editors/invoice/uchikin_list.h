#pragma once
// "内金一覧": the advance payments of the invoice open in the editor, added,
// corrected and deleted through the payment entry; each change is saved at
// once and the header's UCHIKIN (and so SASHIHIKI) follows the list.

#include <QDialog>
#include <QString>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
class TDM_db_m;
namespace grid {
class TMultiTitleJvDBGrid;
}

class TF_uchikin_list : public QDialog {
    Q_OBJECT
public:
    TF_uchikin_list(TDM_db_m &m, QWidget *owner = nullptr);
    ~TF_uchikin_list() override;

    QString OPEN_S_ID;
    bool SEIKYU_LOCK_FLG = false;

    QLabel *L_KOJI_NAME = nullptr;
    grid::TMultiTitleJvDBGrid *RxDBGrid1 = nullptr;
    QStatusBar *SB_SHITA = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *A_INSERT = nullptr;
    QAction *A_LOAD = nullptr;
    QAction *A_DELETE = nullptr;

    void A_DATA_OPENExecute();
    void A_INSERTExecute();
    void A_LOADExecute();
    void A_DELETEExecute();

    static inline const QString BusyNewText = QStringLiteral("すでに入金員登録画面が開かれています。");
    static inline const QString BusyEditText = QStringLiteral("すでに入金登録画面が開かれています。");
    static inline const QString NoRightText = QStringLiteral("実行する権限がありません。");
    static inline const QString DeleteQuestionText =
        QStringLiteral("選択している入金を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。");

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The list may be changed: connection, the right of the main window's
    // payment command, the lock (silently).
    bool allowed(const QString &busyText);
    void openEntry(bool isNew, const QString &busyText);
    void refreshCount();
    void afterChange(const QString &locateId);

    TDM_db_m &m_;
    bool shown_ = false;
};
