#pragma once
// The document pick list: a folder tree at the left, filters above and a
// grid of the matching documents (estimates, invoices or projects). The
// caller sets its properties, shows it modally and, when SELECT_FLG is true
// afterwards, reads the current row of the list dataset before freeing the
// window. The members (TF_mitsumori_list, TF_seikyu_list, TF_koji_list)
// pass a DocPickSpec and add what only they have (caller modes, continuous
// linking, the amount choice).
//
// Every filter text reaches the database as a bound parameter; the sort
// kept in the settings enters the statement only when it names one of the
// list's columns and a direction.

#include "app/grid/multi_title_grid.h"
#include "lists/list_contracts.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QSplitter;
class QTimer;

namespace ds {
class ClientDataSet;
}
namespace ui {
class ButtonEdit;
}

namespace lists {

class TDocPickList;

// Makes the folder tree of a pick list; null (or a factory giving null):
// no tree, every folder listed.
using FolderPaneFactory = std::function<std::unique_ptr<IFolderPane>(TDocPickList &)>;

inline const QString kAll = QStringLiteral("すべて");
inline const QString kCallKojiToroku = QStringLiteral("工事登録");
inline const QString kCallSeikyusyo = QStringLiteral("請求書");
inline const QString kDesc = QStringLiteral(" DESC");

struct DocPickSpec {
    QString formName;  // "F_mitsumori_list", also the settings key
    QString caption;
    QSize clientSize{1008, 345};
    std::function<ds::ClientDataSet *()> dataSet;
    QString table;       // "T_MITSUMORI"
    QString idField;     // "M_ID": the result, the registration order
    QString noField;     // "M_NO": LOCATE_NO; empty: the list locates by id
    QString folderValue; // "M_FOLDER_ID": the settings value of the focused folder
    bool writesFolder = true;  // the focused folder is remembered at destruction
    // The statement with its first condition, ending in a blank; the
    // left-out document (OPEN_ID) is compared by a bound parameter.
    QString selectHead;
    QString excludeCondition;  // "AND  M. M_ID <> :OPEN_ID "; empty: none
    QString dateField;         // "M_DATE"; empty: no date filter
    QString dateLabel;         // "見積日"
    bool projectFilter = true; // E_KOJI_CD
    QList<grid::GridColumn> columns;
    QString gridHint;
    QString defaultOrder;      // "M_NO" when the setting is empty
    // The ORDER BY term of each column's field; a field not here is
    // qualified with the document's alias "M. ".
    QHash<QString, QString> orderTerms;
    // What a click on the employee title sorts by ("G. SYAIN_NAME_KANA");
    // empty: the field name.
    QString employeeSort;
    QString lockedText;        // empty: no lock check
    bool drawLockAndTick = true;  // the "ロック" and "契約" columns are drawn as marks
};

class TDocPickList : public QDialog {
    Q_OBJECT
public:
    TDocPickList(DocPickSpec spec, QWidget *owner, const FolderPaneFactory &folders);
    ~TDocPickList() override;

    const DocPickSpec &Spec() const { return spec_; }
    ds::ClientDataSet *DataSet() const;
    IFolderPane *FolderPane() const { return pane_.get(); }

    // ---- Caller's side ----
    QString CALL;
    QString OPEN_ID;        // the document left out of the list
    QString OPEN_KOJI_ID;   // the caller's project: its code goes into the project filter
    QString LOCATE_NO;      // the number the grid is positioned on after each query
    QString LOCATE_ID;      // the id the grid is positioned on (projects, first query only)
    QString ORDER_COLUMN;
    QString SORT_DIRECTION;
    bool SELECT_FLG = false;

    // ---- Components ----
    ui::ButtonEdit *E_KOJI_CD = nullptr;
    ui::ButtonEdit *E_CUST_NAME = nullptr;
    ui::ButtonEdit *E_S_DATE = nullptr;
    ui::ButtonEdit *E_E_DATE = nullptr;
    QComboBox *CB_JYOKYO_FLG = nullptr;
    QWidget *FilterPanel = nullptr;
    QSplitter *Splitter1 = nullptr;
    grid::TMultiTitleJvDBGrid *RxDBGrid1 = nullptr;
    QLabel *SB_PANEL1 = nullptr;  // "【税込】" / "【税抜】"
    QLabel *SB_PANEL2 = nullptr;  // "行ダブルクリックで選択"
    QTimer *Timer1 = nullptr;
    QAction *A_SORT_ASC = nullptr;
    QAction *A_SORT_DESC = nullptr;
    QAction *A_ID_SET_FOCUS = nullptr;

    // ---- Operations ----
    // The list query; false when it did not run (connection, a date that
    // is no date: the list is then closed).
    bool A_DATA_OPENExecute();
    // The statement of the present filters; false when a date box holds no
    // date.
    struct Statement {
        QString sql;
        QVariantMap params;
    };
    bool BuildStatement(Statement &out) const;
    // The ORDER BY term of the kept sort: the default column when
    // ORDER_COLUMN names no column of the list, ascending unless the
    // direction is exactly " DESC".
    QString OrderBy() const;
    void A_CB_READExecute();
    void SortByTitle(const QString &field);
    void SortByRegistration(bool descending);
    // Double click or Enter in the grid.
    void Choose();
    // The LIKE parameter of a contains filter with % _ and \ taken literally.
    static QString LiteralLike(const QString &text);

protected:
    // The member's own choice (modes, lock checks); the default chooses.
    virtual void ChooseRow(const QString &id);
    // The member's extra conditions after the status ("AND ...").
    virtual void ExtraConditions(Statement &) const {}
    // Called at show, before the first query.
    virtual void PrepareShow() {}
    void ChooseAndClose();
    // Whether the lock settings count a document with this LOCK_FLG as locked.
    static bool LockSettingOn(const char *flag);
    bool IsLocked(const QString &id) const;  // USE_FLG 1 and LOCK_FLG not NULL
    void RestartTimer();
    QWidget *FilterRow() const { return filterRow_; }

    void showEvent(QShowEvent *event) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildWindow();
    void drawCell(grid::CellDraw &c);
    void openCustomerList();
    void openProjectList();
    void openCalendar(ui::ButtonEdit *box, const QString &caption);
    void locateAfterOpen();
    void writeSettings();
    void startRowDrag();

    DocPickSpec spec_;
    std::unique_ptr<IFolderPane> pane_;
    QWidget *filterRow_ = nullptr;
    bool shown_ = false;
    bool firstQuery_ = true;
    QPoint pressPos_;
    bool pressInRows_ = false;
};

// The settings key of a form ("\F_mitsumori_list").
inline QString PickRegistryKey(const QString &formName) { return u'\\' + formName; }

}  // namespace lists
