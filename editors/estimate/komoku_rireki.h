#pragma once
// "見積履歴の検索": searches the lines of every estimate for lines like the one
// being written and copies a cell ("セルを転記") or a whole line ("行を転記")
// of a found line into the current line of the open estimate editor; a found
// line's estimate can be opened in a second process of the program
// ("見積書を起動"), positioned on that line.

#include "editors/document/history_search.h"

#include <QDialog>
#include <QRect>
#include <QStringList>

#include <array>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimer;
class QWidget;
class TDM_db_list;
class TF_mitsumori_sub;
namespace ds {
class ClientDataSet;
}
namespace grid {
class TMultiTitleJvDBGrid;
}

// The six words a second process is started with: the estimate's id, the
// main window's top and left edges each plus 30, its width and height, and
// the line's id ("0000000123 130 80 1200 800 0000004567" for a main window
// at top 100, left 50, 1200 × 800).
QStringList EstimateStartArguments(const QString &M_ID, const QRect &mainBounds, const QString &M_SUB_ID);

class TF_komoku_rireki : public QDialog {
    Q_OBJECT
public:
    TF_komoku_rireki(TF_mitsumori_sub &editor, TDM_db_list &list);
    ~TF_komoku_rireki() override;

    static QString RegistryKey();

    // The search fields in the order of the query.
    std::array<QLineEdit *, history::kFieldCount> Edits{};
    QLineEdit *E_KOMOKU_NAME = nullptr;
    QLineEdit *E_SHIYO = nullptr;
    QRadioButton *RB_BUBUN = nullptr;
    QRadioButton *RB_KANZEN = nullptr;
    grid::TMultiTitleJvDBGrid *RxDBGrid1 = nullptr;
    QLabel *SB_COUNT = nullptr;
    QTimer *T_SEARCH = nullptr;  // the delayed search after typing
    QAction *A_TENKI = nullptr;
    QAction *A_TENKI_ALL = nullptr;
    QAction *A_SHELLEXECUTE = nullptr;
    QAction *A_CLOSE = nullptr;
    QAction *A_ID_SETFOCUS = nullptr;
    QAction *A_EXEC_SQL = nullptr;

    ds::ClientDataSet &Result() const { return result_; }
    void A_EXEC_SQLExecute();
    void A_TENKIExecute();
    void A_TENKI_ALLExecute();
    void A_SHELLEXECUTEExecute();
    // Lays the search fields out over the grid's first thirteen columns.
    void LayoutSearchFields();

    // Starts a detached process from a program path and its arguments (never
    // through a shell); tests replace it.
    static inline std::function<bool(const QString &, const QStringList &)> StartDetached;

    static const QString ParentText;
    static const QString KeysText;
    static QString OverwriteQuestion(const QString &title, const QString &current, const QString &found);
    static constexpr int kDelayMs = 250;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildActions();
    void setMatchLook();
    void closeResult();
    bool canTransfer() const;
    // The editor's field a result column writes; empty for the estimate columns.
    static QString targetField(const QString &resultField);
    void writeField(const QString &field, const QVariant &value);
    void showInEditor(const QString &field);
    void readPosition();
    void writePosition() const;
    QLineEdit *searchFieldOfColumn(const QString &field) const;

    TF_mitsumori_sub &editor_;
    ds::ClientDataSet &result_;
    QWidget *searchPanel_ = nullptr;
    QString sortField_;
    // Whether the database keeps the stamps the index in memory needs, and
    // else whether it has the list of item names (each asked once).
    std::optional<bool> inMemory_;
    std::optional<bool> nameList_;
    bool shown_ = false;
};
