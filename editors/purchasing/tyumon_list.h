#pragma once
// The purchase orders of one estimate ("注文書リスト"): the estimate's way
// into the order editor (new, copy, edit), deleting an order and the list
// as a workbook. The budget view opens it modally and reloads when
// REFRESH_FLG says an order was saved or deleted here.

#include <QDialog>
#include <QHash>
#include <QString>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class TDM_db_m;
class TDM_db_list;
namespace grid {
class TMultiTitleJvDBGrid;
}
namespace ds {
class ClientDataSet;
}

class TF_tyumon_list : public QDialog {
    Q_OBJECT
public:
    static const QString FormName;        // "F_tyumon_list"
    static const QString DeleteQuestion;  // the delete question
    static const QString DeleteFailText;  // "削除に失敗しました。"
    static const QString LockedText;      // "この注文書はロックされています。"

    TF_tyumon_list(TDM_db_m &m, TDM_db_list &list, QWidget *owner = nullptr);
    ~TF_tyumon_list() override;

    // Set by the opener; the others are read from the estimate at loading.
    QString OPEN_M_ID;
    QString OPEN_M_NO;
    QString OPEN_KOJI_NAME;
    QString OPEN_KOJI_BASYO;
    // An order was saved from an editor opened here, or deleted here.
    bool REFRESH_FLG = false;

    // Shows the list of estimate `mId` over `owner`; true when an order
    // changed (REFRESH_FLG).
    static bool RunModal(QWidget *owner, const QString &mId);
    // Called with every list RunModal created, before it is shown.
    static inline std::function<void(TF_tyumon_list &)> OnCreated;

    QAction *Action(const QString &name) const { return actions_.value(name); }
    ds::ClientDataSet &List() const;

    // The commands.
    void A_DATA_OPENExecute();
    void A_INSERTExecute();
    void A_INS_COPYExecute();
    void A_LOADExecute();
    void A_DELETEExecute();
    void A_EXCELExecute();
    // Title click: ascending by the column, ties by order id.
    void SortBy(const QString &field);

    grid::TMultiTitleJvDBGrid *RxDBGrid1 = nullptr;
    QLabel *L_KOJI_NAME = nullptr;
    QLabel *SB_PANEL0 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QMenu *PopupMenu1 = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void Record_Count();
    void RecordCountCheck();
    bool listReady() const;
    QString selected(const char *field) const;
    // Opens the order editor for a new (reserved) or copied order and
    // follows a save.
    void openNew(const QString &mId, const QString &mNo, const QString &copyOf);

    TDM_db_m &m_;
    TDM_db_list &list_;
    QHash<QString, QAction *> actions_;
    bool shown_ = false;
};

namespace tyumon {
// False (with "この注文書はロックされています。" shown) when the lock settings
// forbid deleting locked documents and the order is locked.
bool OrderDeleteAllowed(TDM_db_m &m, const QString &tId, QWidget *owner);
}  // namespace tyumon
